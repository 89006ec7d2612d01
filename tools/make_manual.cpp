// Build-time maker of the user's manual: renders the manual's Markdown text
// into a PDF with Qt's own PDF writer.
//
//   make_manual <manual.md> <font folder> <out.pdf>
//
// The PDF depends only on the text and on the DejaVu faces in <font folder>
// (Debian's fonts-dejavu-core): the tool sees no other installed font, and
// the creation date the PDF writer stamps into the file is replaced by a
// fixed one, so the same text gives the same file on any machine.
//
// Layout: a title page, a contents page with the page of each chapter, then
// one chapter ("# " heading) per new page, with page numbers at the foot.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kBody = QStringLiteral("DejaVu Sans");
const QString kMono = QStringLiteral("DejaVu Sans Mono");
const QString kTitle = QStringLiteral("Orvandel User's Manual");
constexpr int kDpi = 300;
constexpr qreal kBodyPt = 10;

int fail(const QString& message)
{
    std::fprintf(stderr, "make_manual: %s\n", qPrintable(message));
    return 1;
}

// A font configuration that knows the given folder only, with the generic
// names pointing at its faces.
QByteArray privateFontConfig(const QString& fontFolder, const QString& cacheFolder)
{
    QByteArray conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n";
    conf += "  <dir>" + fontFolder.toHtmlEscaped().toUtf8() + "</dir>\n";
    conf += "  <cachedir>" + cacheFolder.toHtmlEscaped().toUtf8() + "</cachedir>\n";
    for (const auto& [generic, face] : {std::pair{"sans-serif", "DejaVu Sans"}, std::pair{"serif", "DejaVu Serif"},
                                        std::pair{"monospace", "DejaVu Sans Mono"}}) {
        conf += QByteArray("  <alias><family>") + generic + "</family><prefer><family>" + face
                + "</family></prefer></alias>\n";
    }
    conf += "</fontconfig>\n";
    return conf;
}

qreal pointsToPixels(qreal points) { return points * kDpi / 72.0; }

// Text is laid out letter by letter, without ligatures: a "fi" drawn as one
// glyph is extracted as one character, and a search for "file" misses it.
constexpr QFont::StyleStrategy kLetterByLetter = QFont::PreferNoShaping;

// The body face at a size.
QTextCharFormat face(qreal points, bool bold = false)
{
    QTextCharFormat format;
    format.setFontFamilies({kBody});
    format.setFontStyleStrategy(kLetterByLetter);
    format.setFontPointSize(points);
    if (bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

// Replaces the character format of every piece of the block: the importer
// sizes headings through a relative adjustment, which is dropped here.
void setCharFormat(const QTextBlock& block, const QTextCharFormat& wanted)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat format = fragment.charFormat();
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        format.merge(wanted);
        QTextCursor cursor(block);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    QTextCursor cursor(block);
    QTextCharFormat blockChars = cursor.blockCharFormat();
    blockChars.clearProperty(QTextFormat::FontSizeAdjustment);
    blockChars.merge(wanted);
    cursor.setBlockCharFormat(blockChars);
}

// Marks the contents table, which keeps its own plain look.
constexpr int kContentsTable = QTextFormat::UserProperty + 1;

// Headings get fixed sizes and a chapter starts a new page; code blocks
// (commands to type) are indented.
void styleHeadings(QTextDocument& doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0 && block.blockFormat().nonBreakableLines()) {
            QTextBlockFormat code = block.blockFormat();
            code.setLeftMargin(pointsToPixels(18));
            QTextCursor(block).setBlockFormat(code);
        }
        if (level == 0)
            continue;
        setCharFormat(block, face(level == 1 ? 18 : level == 2 ? 13 : 11, true));
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(pointsToPixels(level == 1 ? 0 : 10));
        format.setBottomMargin(pointsToPixels(level == 1 ? 12 : 4));
        if (level == 1)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
}

void styleTables(QTextFrame* frame)
{
    for (QTextFrame* child : frame->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(child);
        if (table && !table->format().hasProperty(kContentsTable)) {
            QTextTableFormat format = table->format();
            format.setBorder(pointsToPixels(0.5));
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(QColor(150, 150, 150));
            format.setBorderCollapse(true);
            format.setCellPadding(pointsToPixels(2.5));
            format.setCellSpacing(0);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setTopMargin(pointsToPixels(3));
            format.setBottomMargin(pointsToPixels(6));
            table->setFormat(format);
            // The header row stands out; the text is a little smaller, so
            // that long names fit their column.
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(0, column);
                QTextCharFormat shade = cell.format();
                shade.setBackground(QColor(230, 230, 230));
                cell.setFormat(shade);
            }
            QTextCursor cells = table->firstCursorPosition();
            cells.setPosition(table->lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCharFormat smaller;
            smaller.setFontPointSize(kBodyPt - 1);
            cells.mergeCharFormat(smaller);
        }
        styleTables(child);
    }
}

// The chapters' blocks, in order.
QList<QTextBlock> chapters(const QTextDocument& doc)
{
    QList<QTextBlock> found;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1)
            found << block;
    }
    return found;
}

int pageOf(QTextDocument& doc, const QTextBlock& block, qreal pageHeight)
{
    const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
    return int(rect.top() / pageHeight) + 1;
}

// The title page and the contents (a table of chapter and page) in front of
// the chapters; the page numbers are filled in once the chapters are laid out.
QTextTable* insertFrontMatter(QTextDocument& doc, const QStringList& titles)
{
    // A new first block takes the title; the first chapter moves down whole.
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertBlock();
    cursor.movePosition(QTextCursor::Start);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setTopMargin(pointsToPixels(220));
    const QTextCharFormat big = face(28, true);
    cursor.setBlockFormat(centred); // no heading level, no page break
    cursor.setBlockCharFormat(big);
    cursor.insertText(QStringLiteral("Orvandel"), big);
    centred.setTopMargin(pointsToPixels(12));
    cursor.insertBlock(centred, face(16));
    cursor.insertText(QStringLiteral("User's Manual"), face(16));
    centred.setTopMargin(pointsToPixels(24));
    cursor.insertBlock(centred, face(11));
    cursor.insertText(QStringLiteral("Version ") + QStringLiteral(ORVANDEL_VERSION) + QStringLiteral(" for Linux"),
                      face(11));

    QTextBlockFormat heading;
    heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    heading.setBottomMargin(pointsToPixels(12));
    cursor.insertBlock(heading, face(18, true));
    cursor.insertText(QStringLiteral("Contents"), face(18, true));

    QTextTableFormat tableFormat;
    tableFormat.setProperty(kContentsTable, true);
    tableFormat.setBorder(0);
    tableFormat.setCellPadding(pointsToPixels(2));
    tableFormat.setCellSpacing(0);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                           QTextLength(QTextLength::PercentageLength, 10)});
    const QTextCharFormat plain = face(kBodyPt + 1);
    cursor.insertBlock(QTextBlockFormat(), plain);
    QTextTable* table = cursor.insertTable(int(titles.size()), 2, tableFormat);
    for (int row = 0; row < titles.size(); ++row) {
        QTextCursor cell = table->cellAt(row, 0).firstCursorPosition();
        cell.insertText(titles[row], plain);
        QTextCursor number = table->cellAt(row, 1).firstCursorPosition();
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        number.setBlockFormat(right);
        number.insertText(QStringLiteral("0"), plain);
    }
    return table;
}

bool fillPageNumbers(QTextDocument& doc, QTextTable* contents, qreal pageHeight)
{
    const QList<QTextBlock> blocks = chapters(doc);
    bool changed = false;
    for (int row = 0; row < blocks.size(); ++row) {
        const QString page = QString::number(pageOf(doc, blocks[row], pageHeight));
        QTextTableCell cell = contents->cellAt(row, 1);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        if (cursor.selectedText() != page) {
            QTextCharFormat format = cursor.charFormat();
            cursor.insertText(page, format);
            changed = true;
        }
    }
    return changed;
}

// The writer stamps the time of the run into the file; a fixed stamp of the
// same length keeps every byte offset of the file valid.
QByteArray withFixedDates(QByteArray pdf)
{
    static const QRegularExpression stamp(QStringLiteral("D:\\d{14}"));
    QString text = QString::fromLatin1(pdf);
    QRegularExpressionMatchIterator it = stamp.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        pdf.replace(match.capturedStart(), match.capturedLength(), "D:20000101000000");
    }
    static const QRegularExpression xmpDate(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}"));
    it = xmpDate.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        pdf.replace(match.capturedStart(), match.capturedLength(), "2000-01-01T00:00:00");
    }
    return pdf;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_manual <manual.md> <font folder> <out.pdf>\n");
        return 2;
    }
    // The writer emits the font subsets in hash order: a fixed seed, a fixed order.
    QHashSeed::setDeterministicGlobalSeed();
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString fontFolder = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        if (!QFileInfo::exists(fontFolder + QLatin1Char('/') + QLatin1String(face)))
            return fail(fontFolder + QStringLiteral(" has no ") + QLatin1String(face)
                        + QStringLiteral(" (install fonts-dejavu-core: scripts/install-deps.sh)"));
    }

    // The font configuration must be in place before the application exists.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString conf = work.filePath(QStringLiteral("fonts.conf"));
    {
        QFile out(conf);
        if (!out.open(QIODevice::WriteOnly) || out.write(privateFontConfig(fontFolder, work.filePath("cache"))) < 0)
            return fail(QStringLiteral("cannot write ") + conf);
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    // The writer's date stamp ends in the zone's offset, whose length varies.
    qputenv("TZ", "UTC");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) // a build has none; the platform asks for it
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path()));
    QGuiApplication app(argc, argv);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + source);
    const QString markdown = QString::fromUtf8(in.readAll());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 18, 20, 14), QPageLayout::Millimeter);
        writer.setTitle(kTitle);
        writer.setCreator(QStringLiteral("Orvandel"));

        const qreal footer = pointsToPixels(24);
        const QSizeF page(writer.width(), writer.height() - footer);

        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        QFont body(kBody);
        body.setPointSizeF(kBodyPt);
        body.setStyleStrategy(kLetterByLetter);
        doc.setDefaultFont(body);
        doc.setDocumentMargin(0);
        doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        styleHeadings(doc);
        styleTables(doc.rootFrame());
        QStringList titles;
        for (const QTextBlock& block : chapters(doc))
            titles << block.text();
        if (titles.isEmpty() || doc.begin().blockFormat().headingLevel() != 1)
            return fail(source + QStringLiteral(" must begin with a chapter (\"# \" heading)"));
        QTextTable* contents = insertFrontMatter(doc, titles);
        doc.setPageSize(page);
        for (int pass = 0; pass < 4 && fillPageNumbers(doc, contents, page.height()); ++pass)
            doc.setPageSize(page);

        QPainter painter(&writer);
        QFont footFont(kBody);
        footFont.setPointSizeF(8.5);
        footFont.setStyleStrategy(kLetterByLetter);
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.save();
            const QRectF clip(0, i * page.height(), page.width(), page.height());
            painter.translate(0, -clip.top());
            painter.setClipRect(clip);
            doc.drawContents(&painter, clip);
            painter.restore();
            if (i > 0) { // the title page has no number
                painter.setFont(footFont);
                painter.setPen(QColor(90, 90, 90));
                painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignBottom | Qt::AlignHCenter,
                                 kTitle + QStringLiteral(" \u2013 page ") + QString::number(i + 1));
            }
        }
        painter.end();
    }

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(withFixedDates(buffer.data())) < 0 || !out.commit())
        return fail(QStringLiteral("cannot write ") + target);
    return 0;
}
