#pragma once
// The main window's right-hand information panel: the status line of the
// current job, the looked-up station's photo, call sign, address and e-mail,
// the full lookup result, the newest-contact and comment-length lines and the
// update and off-line indicators. Other code writes its labels directly; the
// panel paints itself, places its controls and handles its own clicks.
#include <QImage>
#include <QWidget>
#include <optional>

class QLabel;
class QListWidget;
class QPainter;
class QPushButton;

class ConRightPanel : public QWidget {
    Q_OBJECT

public:
    explicit ConRightPanel(QWidget* parent = nullptr);

    // Controls, in creation order.
    QWidget* QRZPic = nullptr;
    QLabel* lblMailLine2 = nullptr;
    QLabel* lblMailLine1 = nullptr;
    QLabel* lblMailLine3 = nullptr;
    QLabel* lblMailLine4 = nullptr;
    QLabel* lblUserEmail = nullptr;
    QPushButton* btnQRZData = nullptr;
    QListWidget* lbQRZResults = nullptr;
    QLabel* lblMaxComment = nullptr;
    // The process-status label: the record-count line, the progress lines
    // of long jobs and lookup messages; one line, more when its text needs.
    QLabel* lblProcessStatus = nullptr;
    QLabel* lblCheckpoint = nullptr;
    // Never written or placed: the main window's own label carries the flash.
    QLabel* lblFlashStatus = nullptr;
    QLabel* lblCall = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblOffline = nullptr;
    QLabel* lblUpdateAvailable = nullptr;

    // The selected contact has a lookup result; while false the photo
    // canvas shows only its dark background.
    bool mHasQRZData = false;
    // The station photo the photo canvas draws; nullopt is no photo.
    std::optional<QImage> mQRZPhoto;
    // The photo scaled for the canvas, kept while photo and size stay.
    QImage mScaledPhoto;
    qint64 mScaledPhotoKey = 0;
    bool mOfflineMode = false;
    qint64 mLastQRZTooltipRow = -1;

    void SetHasQRZData(bool value);
    void SetQRZPhoto(const std::optional<QImage>& photo);
    void SetOfflineMode(bool value);
    void ShowUpdateAvailable();
    void SetProcessStatus(const QString& text);
    void LayoutPanel();
    void SizeAndCenterLabel(QLabel* label, qint64 top, qint64 maxWidth);
    void SizeAndCenterValueLabel(QLabel* label, qint64 top, qint64 maxWidth);
    void CenterCtl(QWidget* control, qint64 top);
    void StretchAndCenterLabel(QLabel* label, qint64 top, qint64 sideMargin);
    void ClearQRZPhoto();
    // Places every control for the panel's current size.
    void ApplyPanelLayout();
    // The status line's height at the panel's width for its text and font,
    // and the layout pass when the line has another height.
    int StatusLineHeight() const;
    void FitStatusLine();
    void ApplyScaledFonts(double scale);

    // Handlers.
    void QRZPic_Paint(QPainter& g);
    void btnQRZData_Pressed();
    void btnQRZData_MouseExit();
    void lbQRZResults_DoublePressed();
    bool lblOffline_MouseDown();
    bool lblUpdateAvailable_MouseDown();
    void Event_Opening();
    void Event_Resized();
    void Event_Paint(QPainter& g);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
};
