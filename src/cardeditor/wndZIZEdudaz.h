#pragma once
// The card layout editor "ICF Editor": a preview of the card, six command
// buttons, and the tabs Main, Extra and FST with one field per card layout
// value (the "_PAD" widths have none). It edits the program-wide card layout
// and current contact values directly; it keeps no copy of its own.
#include "card/CardCanvas.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QString>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace editorform {
struct Field;
}

class wndZIZEdudaz : public QDialog, public CardCanvasHost {
    Q_OBJECT

public:
    // Builds the window and runs its opening handlers (first preview on the
    // default layout, size and place over the main window).
    explicit wndZIZEdudaz(QWidget* parent = nullptr);
    ~wndZIZEdudaz() override;

    // Controls by name (each the same object for the window's whole life).
    QWidget* control(const QString& name) const;
    QLineEdit* field(const QString& name) const;
    QLabel* label(const QString& name) const;
    QPushButton* button(const QString& name) const;
    int controlCount() const { return int(mControls.size()); }
    // The event connections made while building, by handler name.
    const std::vector<QString>& connections() const { return mConnections; }

    CardCanvas* cCard = nullptr;
    QTabWidget* tpMain = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnLoadImage = nullptr;
    QPushButton* btnLoadICF = nullptr;
    QPushButton* btnSaveICF = nullptr;
    QPushButton* btnSaveSample = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnInfoFont = nullptr;
    QPushButton* btnFST1 = nullptr;
    QPushButton* btnFST2 = nullptr;
    QPushButton* btnFST3 = nullptr;
    QLineEdit* txtImageFile = nullptr;

    // State shared by the editor's operations.
    bool UseCurrentCardData = false;
    QImage mBaseCard;
    QImage mRenderedCard;
    double mDrawLeft = 0;
    double mDrawTop = 0;
    double mDrawWidth = 0;
    double mDrawHeight = 0;
    QString BaseTitle;
    QString CurrentICFPath;
    QString mLoadedICFFile;    // path, empty for none
    QString mCurrentImageFile; // path, empty for none
    // Renders done since the window was built (tests and benchmarks count them).
    int mRenderCount = 0;

    // Fields and values.
    void UpdateUIFromSettings();
    void ReadSettingsFromUI();

    // Preview.
    void RefreshCard();
    void DoRefresh();
    void ForceCanvasRedraw();
    static QColor ParseColor(const QString& text);
    static void ApplyStyleFlags(const QString& style, bool& bold, bool& italic);

    // Canvas.
    void cCard_Opening();
    void cCard_Paint(QPainter& g, int width, int height) override;
    bool cCard_MouseDown(int x, int y) override;
    void cCard_MouseUp() override;
    void btnRefresh_Pressed();

    // Layout files. LoadICFFile throws FileError.
    void LoadICFFile(const QString& path);
    void ApplyICFKeyValue(const QString& key, const QString& value);
    void LoadBaseImageFromICFLine(const QString& value, const QString& folder);
    // True when the file was written (a failed copy of the picture still counts).
    bool SaveICFFile(const QString& path);

    // Live and test editing.
    void StartLiveEdit(const QString& path);
    void InitForTestMode();
    void StartTestEdit() { InitForTestMode(); }
    void InitForLiveRecord();
    void fakereadImageCongfigFile();
    void SetSampleGlobals();

    // Command buttons.
    void btnLoadImage_Pressed();
    void btnLoadICF_Pressed();
    void btnSaveICF_Pressed();
    void btnSaveSample_Pressed();
    void btnClose_Pressed();

    // Keys.
    bool HandleArrowKeys(int key, QLineEdit* x, QLineEdit* y, bool shift);
    void NudgeTextFieldValue(QLineEdit* field, qint64 step, bool shift);
    void NudgeField(QLineEdit* field, qint64 step);
    void NudgeFocusedField(qint64 step, bool shift);
    bool Event_KeyDown(int key, bool shift);

    // Fonts.
    void PickFontForFields(QLineEdit* name, QLineEdit* size, QLineEdit* style, QLineEdit* color);

    // Geometry.
    void Event_Opening();
    void Event_Resized();
    void ClampToMainWindow();
    void LayoutEditorWindow();
    void UpdateTabButtonVisibility();
    void tpMain_PanelChanged();
    void Event_Closing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    // Escape does nothing: the editor closes only by its close box or Close.
    void reject() override {}

private:
    void buildControls();
    void connectControl(QWidget* w, const QString& name);
    void placeControls();
    bool fieldKeyDown(QLineEdit* field, const editorform::Field& spec, int key, bool shift);
    void focusLost();

    QHash<QString, QWidget*> mControls;
    QHash<QObject*, const editorform::Field*> mFieldOf;
    std::vector<QString> mConnections;
    int mResizeDepth = 0;
    bool mInFocusRefresh = false;
    bool mClosed = false;
};
