/*
 * Edits the default e-mail body as plain text and keeps a web preview beside it in step. A text
 * change runs RefreshPreview, which substitutes the main window's values, turns formatting tokens
 * into HTML, wraps the result in a page and loads it from a file in a temporary directory. One
 * token table feeds both the list the user double-clicks and the token-to-HTML lookup. The sizing
 * methods share mInLayout, so that a resize they make themselves does not start another layout
 * pass. Only Save writes the body back to modSettings.
 */
#include "mail/wndEditEmailBody.h"

#include "core/Platform.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mail/EditorLayout.h"
#include "mail/TextCleaning.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <time.h>

namespace {

struct Token {
    const char* text;
    const char* html; // formatting tokens only
};

// Tokens() copies this order into the rows of lstTokens. A null html marks a placeholder, which a
// double-click inserts as it stands. A new formatting token must also be named in
// ExpandFriendlyFormatting, or the preview leaves it unexpanded when it is typed by hand.
const Token kTokens[] = {
    {"<QRZCALL>", nullptr},     {"<QRZFNAME>", nullptr},   {"<QRZLNAME>", nullptr},
    {"<QRZWNAME>", nullptr},    {"<MYCALL>", nullptr},     {"<BAND>", nullptr},
    {"<MODE>", nullptr},        {"<TIME>", nullptr},       {"<COMMENT>", nullptr},
    {"<YOUR_PARK>", nullptr},   {"<THEIR_PARK>", nullptr}, {"<YOUR_GRID>", nullptr},
    {"<THEIR_GRID>", nullptr},  {"<FREQ>", nullptr},       {"<PWR>", nullptr},
    {"<RSTS>", nullptr},        {"<RSTR>", nullptr},       {"<FST1>", nullptr},
    {"<FST2>", nullptr},        {"<FST3>", nullptr},       {"<LINE_BREAK>", "<br />"},
    {"<DOUBLE_LINE_BREAK>", "<br /><br />"}, {"<BOLD_ON>", "<b>"}, {"<BOLD_OFF>", "</b>"},
    {"<ITALIC_ON>", "<i>"},     {"<ITALIC_OFF>", "</i>"},  {"<PARAGRAPH>", "<p>"},
};

// Sixtieths of a second since the computer started.
qint64 Ticks()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // A tick is 16666666 ns in integer division, so 2.5 s gives 120 + 500000000 / 16666666 = 120 +
    // 30 = 150.
    return qint64(ts.tv_sec) * 60 + ts.tv_nsec / (1000000000 / 60);
}

} // namespace

QStringList wndEditEmailBody::Tokens()
{
    QStringList out;
    for (const Token& t : kTokens)
        out << QString::fromLatin1(t.text);
    return out;
}

QString wndEditEmailBody::FormattingHtml(const QString& token)
{
    // The whole token must match, in any letter case: "<bold_on>" gives "<b>". Unknown text ends
    // up with the same empty result as a placeholder, and lstTokens_DoublePressed reads that as
    // "insert the token itself".
    for (const Token& t : kTokens)
        if (t.html && token.compare(QLatin1String(t.text), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(t.html);
    return {};
}

QString wndEditEmailBody::ExpandFriendlyFormatting(const QString& text)
{
    QString out = text;
    // The opening bracket is part of the search text, so "<LINE_BREAK>" does not match inside
    // "<DOUBLE_LINE_BREAK>" and the order of this list is free.
    for (const char* token : {"<DOUBLE_LINE_BREAK>", "<LINE_BREAK>", "<BOLD_ON>", "<BOLD_OFF>", "<ITALIC_ON>",
                              "<ITALIC_OFF>", "<PARAGRAPH>"})
        out.replace(QLatin1String(token), FormattingHtml(QLatin1String(token)), Qt::CaseInsensitive);
    return out;
}

QString wndEditEmailBody::PreviewPage(const QString& text)
{
    // Built once and reused by each refresh. The page and body hide their overflow, so a long
    // message scrolls inside mail-wrap.
    static const QString head = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"><style>"
        "html { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; } "
        "body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #1f2329; "
        "font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Helvetica, Arial, sans-serif; } "
        ".mail-wrap { width: 100%; height: 100%; overflow-y: auto; overflow-x: hidden; "
        "padding: 18px 18px 40px 18px; box-sizing: border-box; } "
        ".mail-card { width: 100%; box-sizing: border-box; background: #f7f7f7; color: #111111; "
        "border: 1px solid #cfcfcf; border-radius: 10px; padding: 18px 20px; "
        "box-shadow: 0 1px 3px rgba(0,0,0,0.10); font-size: 16px; line-height: 1.5; } "
        ".mail-card p { margin: 0 0 14px 0; } "
        "a { color: #0066cc; }"
        "</style></head><body><div class=\"mail-wrap\"><div class=\"mail-card\">");
    // The text goes in unescaped, because the body is itself HTML and its tags must take effect in
    // the preview.
    return head + text + QStringLiteral("</div></div></body></html>");
}

wndEditEmailBody::wndEditEmailBody(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    lblTitle = new QLabel(this);
    txtBody = new QPlainTextEdit(this);
    lblTokens = new QLabel(this);
    lstTokens = new QListWidget(this);
    lblPreview = new QLabel(this);
    htmlPreview = new QWebEngineView(this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    for (QLabel* l : {lblTitle, lblTokens, lblPreview}) {
        QFont f = QApplication::font();
        f.setPixelSize(15);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: black;"));
    }
    txtBody->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtBody->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of typing a tab character into the body.
    txtBody->setTabChangesFocus(true);
    lstTokens->setSelectionMode(QAbstractItemView::SingleSelection);
    htmlPreview->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until Event_Opening has requested the first page.
    htmlPreview->setEnabled(false);
    // The preview shows the operator's own HTML: no script, nothing fetched.
    QWebEngineSettings* s = htmlPreview->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    btnSave->setDefault(true);
    // Push buttons in a dialog are auto-default, so without this Cancel would take over the Enter
    // key whenever it has the focus.
    btnCancel->setAutoDefault(false);

    connect(lstTokens, &QListWidget::itemDoubleClicked, this, [this] { lstTokens_DoublePressed(); });
    connect(txtBody, &QPlainTextEdit::textChanged, this, [this] { txtBody_TextChanged(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Pressed(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Pressed(); });
    // Focus that lands on the preview goes back to the body.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The focus may sit on a child widget inside the web view, so descendants count too. now
        // is null when no widget of the application has the focus.
        if (now && (now == htmlPreview || htmlPreview->isAncestorOf(now)))
            txtBody->setFocus();
    });
    // Comes last, because it fills and places the controls created above.
    Event_Opening();
}

wndEditEmailBody::~wndEditEmailBody() = default;

void wndEditEmailBody::Event_Opening()
{
    const Window1* main = Window1::existing();
    const QRect m = main ? main->geometry() : QRect(0, 0, 800, 600);
    const QSize max = mail::EditorMaximum(m.size());
    // Keeps resizeEvent from laying out while the limits and the size change one after the other;
    // LayoutWindow below does it for the final size.
    mInLayout = true;
    setMinimumSize(mail::kEditorMinWidth, mail::kEditorMinHeight);
    setMaximumSize(max);
    // Asks for 20 pixels less than the main window each way: the 800 by 600 fallback gives 780 by
    // 580, unless an editor minimum is larger.
    resize(std::max(mail::kEditorMinWidth, m.width() - 20), std::max(mail::kEditorMinHeight, m.height() - 20));
    // Uses the size the window really got, after the limits, so the centring holds even when the
    // request was cut down.
    move(int(m.left() + (m.width() - width()) / 2.0), int(m.top() + (m.height() - height()) / 2.0));
    mInLayout = false;
    setWindowTitle(QStringLiteral("Edit Default E-Mail Message Body"));
    lblTitle->setText(QStringLiteral("Body"));
    lblTokens->setText(QStringLiteral("Insert Tokens / Formatting"));
    lblPreview->setText(QStringLiteral("Preview"));
    // Event_Opening is public; clearing first keeps a repeated call from doubling the rows.
    lstTokens->clear();
    for (const QString& t : Tokens()) {
        // Naming the list as parent both appends the row and hands its ownership to the list.
        auto* item = new QListWidgetItem(t, lstTokens);
        item->setSizeHint(QSize(0, 22));
    }
    QFont bodyFont = QApplication::font();
    bodyFont.setPixelSize(14);
    txtBody->setFont(bodyFont);
    txtBody->setStyleSheet(QStringLiteral("QPlainTextEdit { color: black; background: white; }"));
    QFont listFont = platform::fixedPitchFont(QStringLiteral("Consolas"));
    listFont.setPixelSize(14);
    lstTokens->setFont(listFont);
    {
        // Silences textChanged while the stored body is loaded, so that the preview is built once,
        // by the call below, after the layout.
        const QSignalBlocker quiet(txtBody);
        txtBody->setPlainText(modSettings::DefaultEmailBody);
    }
    LayoutWindow();
    RefreshPreview();
    htmlPreview->setEnabled(true);
    txtBody->setFocus();
}

void wndEditEmailBody::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!mInLayout)
        DoLayout();
}

void wndEditEmailBody::DoLayout()
{
    // Clamping comes first, since LayoutWindow reads the window size that it may change.
    ClampToParentWindow();
    LayoutWindow();
}

void wndEditEmailBody::ClampToParentWindow()
{
    // With no main window there is nothing to clamp to, and the limits set by Event_Opening stay
    // in force.
    const Window1* main = Window1::existing();
    if (!main)
        return;
    const QSize mainSize = main->geometry().size();
    const QSize clamped = mail::ClampEditorSize(size(), mainSize);
    // Both setMaximumSize and resize can raise a resize event. The flag stops it from re-entering
    // DoLayout, which lays out after this returns.
    mInLayout = true;
    setMinimumSize(mail::kEditorMinWidth, mail::kEditorMinHeight);
    setMaximumSize(mail::EditorMaximum(mainSize));
    if (clamped != size())
        resize(clamped);
    mInLayout = false;
}

void wndEditEmailBody::LayoutWindow()
{
    const mail::EditorLayout l = mail::LayoutEditor(width(), height());
    lblTokens->setGeometry(l.lblTokens);
    lstTokens->setGeometry(l.lstTokens);
    lblTitle->setGeometry(l.lblTitle);
    btnSave->setGeometry(l.btnSave);
    btnCancel->setGeometry(l.btnCancel);
    txtBody->setGeometry(l.txtBody);
    lblPreview->setGeometry(l.lblPreview);
    htmlPreview->setGeometry(l.htmlPreview);
}

void wndEditEmailBody::lstTokens_DoublePressed()
{
    QListWidgetItem* item = lstTokens->currentItem();
    // A list can keep a current row that is no longer selected, so both are tested.
    if (!item || !item->isSelected())
        return;
    const QString token = item->text();
    if (token.trimmed().isEmpty())
        return;
    const QString html = FormattingHtml(token);
    const QString insert = html.isEmpty() ? token : html;
    QTextCursor c = txtBody->textCursor();
    c.insertText(insert); // replaces the selection; the caret ends after it
    // textCursor() returned a copy, so the visible caret moves only when the copy is set back.
    txtBody->setTextCursor(c);
    RefreshPreview();
    txtBody->setFocus();
}

void wndEditEmailBody::txtBody_TextChanged() { RefreshPreview(); }

void wndEditEmailBody::RefreshPreview()
{
    // Without a main window the placeholders stay in the text, and just the formatting is
    // expanded.
    Window1* main = Window1::existing();
    QString text = txtBody->toPlainText();
    if (main)
        text = main->ParseGlobals(text, Window1::PlaceholderMode::Html);
    // Follows ParseGlobals, so formatting tokens still in the text, inserted values included,
    // become HTML.
    text = ExpandFriendlyFormatting(text);
    const QString page = PreviewPage(text);
    // Made at the first refresh and kept for later ones. After a failure the pointer is reset, so
    // the next refresh tries again.
    if (!mPreviewDir) {
        mPreviewDir = std::make_unique<QTemporaryDir>(); // 0700, removed with the window
        if (!mPreviewDir->isValid()) {
            // Read before the reset, which destroys the object that holds the message.
            const QString why = mPreviewDir->errorString();
            mPreviewDir.reset();
            ui::Message(QStringLiteral("Could not build preview: ") + why, this);
            return;
        }
    }
    // Refreshes in different ticks get different files, which stay until the directory is removed;
    // two within one tick share a name, and Truncate replaces the first page.
    const QString file = mPreviewDir->filePath(QStringLiteral("qso_email_preview_%1.html").arg(Ticks()));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page.toUtf8()) < 0) {
        ui::Message(QStringLiteral("Could not build preview: ") + out.errorString(), this);
        return;
    }
    // Writes out what QFile still buffers, so it must come before the view loads the file.
    out.close();
    mLastPreviewFile = file;
    htmlPreview->load(QUrl::fromLocalFile(file));
}

void wndEditEmailBody::btnSave_Pressed()
{
    // The stored copy goes through CleanSpecialChars, while the text in the editor stays as typed.
    // The setting is assigned before SaveSettings and the dialog closes last.
    modSettings::DefaultEmailBody = mail::CleanSpecialChars(txtBody->toPlainText());
    modSettings::SaveSettings();
    accept();
}

void wndEditEmailBody::btnCancel_Pressed() { reject(); }
