#pragma once
// The card design picker: a folder's JPEG pictures as thumbnails, three to a
// row, narrowed by a search field; a double-click chooses the design whose
// layout file (same base name, ".icf") lies beside the picture.
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QTableWidget;

class wndCardSelection : public QDialog {
    Q_OBJECT

public:
    explicit wndCardSelection(QWidget* parent = nullptr);

    bool WasSelected = false;
    QString SelectedICFPath;

    QString mDir;           // the folder listed; empty until one is
    QStringList mAllImages; // every picture of mDir (paths), sorted
    QStringList mImages;    // those passing the filter
    const int mCols = 3;
    int mLastRowClicked = -1;
    int mLastColClicked = -1;

    QLabel* lblDoubleClick = nullptr;
    QLineEdit* sfSearch = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnChangeDir = nullptr;
    QTableWidget* lbThumbs = nullptr;
    QLabel* lblDir = nullptr;

    void LoadDirectory(const QString& folder);
    void ApplyFilter(const QString& filter);
    static QString StripExtension(const QString& name);
    // The listing's order: lower-cased file names compared as text.
    static int CompareImageNames(const QString& a, const QString& b);

    void lbThumbs_PaintCellBackground(QPainter& g, const QRect& cell, int row, int column);
    void lbThumbs_CellPressed(int row, int column);
    void lbThumbs_DoublePressed();
    void sfSearch_TextChanged();
    void btnChangeDir_Pressed();
    void btnCancel_Pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Event_Opening();
};
