#pragma once
// The default message body editor: the HTML body template, the tokens a
// double-click inserts, and a live preview with the current contact's values.
#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTemporaryDir;
class QWebEngineView;

class wndEditEmailBody : public QDialog {
    Q_OBJECT

public:
    explicit wndEditEmailBody(QWidget* parent = nullptr);
    ~wndEditEmailBody() override;

    QLabel* lblTitle = nullptr;
    QPlainTextEdit* txtBody = nullptr;
    QLabel* lblTokens = nullptr;
    QListWidget* lstTokens = nullptr;
    QLabel* lblPreview = nullptr;
    QWebEngineView* htmlPreview = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSave = nullptr;

    // The 27 token rows, in list order.
    static QStringList Tokens();
    // The HTML a formatting token stands for; empty for a placeholder.
    static QString FormattingHtml(const QString& token);
    static QString ExpandFriendlyFormatting(const QString& text);
    // The whole preview page for a body that has had its placeholders replaced.
    static QString PreviewPage(const QString& text);

    void Event_Opening();
    void DoLayout();
    void ClampToParentWindow();
    void LayoutWindow();
    void lstTokens_DoublePressed();
    void txtBody_TextChanged();
    void RefreshPreview();
    void btnSave_Pressed();
    void btnCancel_Pressed();

    // The preview file last written (empty before the first).
    QString lastPreviewFile() const { return mLastPreviewFile; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<QTemporaryDir> mPreviewDir;
    QString mLastPreviewFile;
    bool mInLayout = false;
};
