#pragma once
// The font picker: name, size, bold, italic and colour of one card layout
// font, with a live sample. Its caller makes a new one for each choice,
// calls Setup, shows it modally and reads the results when WasAccepted.
#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class wndFontPicker : public QDialog {
    Q_OBJECT

public:
    explicit wndFontPicker(QWidget* parent = nullptr);

    QString SelectedFontName;
    qint64 SelectedFontSize = 0;
    bool SelectedBold = false;
    bool SelectedItalic = false;
    QColor SelectedColor{255, 255, 255};
    bool WasAccepted = false;

    void Setup(const QString& name, qint64 size, bool bold, bool italic, const QColor& color);
    QString StyleText() const;

    // The sizes offered in the size box.
    static const QList<int>& SizeList();

    QLabel* lblFontName = nullptr;
    QLabel* lblFontSize = nullptr;
    QLabel* lblStyle = nullptr;
    QLabel* lblColor = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QComboBox* cbFontName = nullptr;
    QComboBox* cbFontSize = nullptr;
    QCheckBox* chkBold = nullptr;
    QCheckBox* chkItalic = nullptr;
    QPushButton* btnColor = nullptr;
    QLabel* lblColorSample = nullptr;
    QWidget* cnvPreview = nullptr;
    QLabel* lblCoolorSample1 = nullptr;
    QLineEdit* txtHexColor = nullptr;

    void btnOK_Pressed();
    void btnCancel_Pressed();
    void btnColor_Pressed();
    void cbFontName_TextChanged();
    void cbFontSize_TextChanged();
    void chkBold_ValueChanged();
    void chkItalic_ValueChanged();
    void txtHexColor_TextChanged();
    void cnvPreview_Paint(QPainter& g);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override {}

private:
    bool mLoading = false;
    void Event_Opening();
    void PopulateFonts();
    void ShowValues();
    // Fills in the defaults, shows the choice and ends the loading guard.
    void ShowChoice();
    void UpdateColorLabel();
    void ApplyFromControls();
};
