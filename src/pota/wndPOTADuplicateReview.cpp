#include "pota/wndPOTADuplicateReview.h"

#include "core/Platform.h"
#include "core/Ui.h"
#include "mainwindow/Window1.h"
#include "menus/Guarded.h"
#include "pota/DuplicateReport.h"
#include "pota/PotaWindows.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

wndPOTADuplicateReview& wndPOTADuplicateReview::instance()
{
    if (!sInstance)
        sInstance = new wndPOTADuplicateReview(&Window1::instance());
    return *sInstance;
}

wndPOTADuplicateReview* wndPOTADuplicateReview::existing() { return sInstance; }

void wndPOTADuplicateReview::RefreshIfOpen()
{
    // Runs inside the editor's closing: a failing report is reported there
    // and the editor still closes.
    if (sInstance && sInstance->isVisible())
        menus::Guarded([] { sInstance->RefreshReport(); });
}

wndPOTADuplicateReview::wndPOTADuplicateReview(QWidget* parent) : QWidget(parent, Qt::Window)
{
    pota::SetUpToolWindow(*this, "POTA Possible Duplicate Review", 740, 630);

    txtReport = new QPlainTextEdit(this);
    pota::MakeReportArea(*txtReport);
    // The report's columns line up only in a fixed-pitch face.
    QFont face = platform::fixedPitchFont(QStringLiteral("Menlo"));
    face.setPointSize(12);
    txtReport->setFont(face);
    // The table is some 95 characters wide, more than the area shows at
    // 12 points here: wrapped lines would break its columns apart.
    txtReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnLocateRecord = new QPushButton(QStringLiteral("Locate Record"), this);
    for (QPushButton* b : {btnRefresh, btnClose, btnLocateRecord})
        b->setAutoDefault(false);
    setTabOrder(txtReport, btnRefresh);
    setTabOrder(btnRefresh, btnClose);
    setTabOrder(btnClose, btnLocateRecord);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { menus::Guarded([this] { RefreshReport(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnLocateRecord, &QPushButton::clicked, this,
            [this] { menus::Guarded([this] { btnLocateRecord_Pressed(); }); });
    if (parent)
        pota::CentreOver(*this, *parent);
}

void wndPOTADuplicateReview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    txtReport->setGeometry(20, 20, w - 40, 531);
    btnRefresh->setGeometry(126, h - 50, 80, 20);
    btnLocateRecord->setGeometry(330, h - 50, 111, 20);
    btnClose->setGeometry(w - 147, h - 50, 80, 20);
}

void wndPOTADuplicateReview::RefreshReport()
{
    pota::DuplicateReport report = pota::BuildDuplicateReport();
    txtReport->setPlainText(report.text);
    mDetailLines = std::move(report.details);
}

qint64 wndPOTADuplicateReview::SelectedRecordNumber()
{
    const QTextCursor cursor = txtReport->textCursor();
    const QString selected = cursor.selectedText();
    const QString number = selected.trimmed();
    if (number.isEmpty()) {
        ui::Message(QStringLiteral("Double-click a record number first."), this);
        return 0;
    }
    // Only the record number at the start of a detail line counts: a count,
    // a time or a group number elsewhere in the report is no contact.
    qsizetype lead = 0;
    while (selected[lead].isSpace())
        ++lead;
    const QTextBlock block = txtReport->document()->findBlock(cursor.selectionStart() + int(lead));
    const std::optional<qint64> key = mDetailLines.record(block.blockNumber());
    if (!key || cursor.selectionStart() + lead != block.position()
        || number != QString::number(*key)) {
        ui::Message(QStringLiteral("Please select a record number."), this);
        return 0;
    }
    return *key;
}

void wndPOTADuplicateReview::btnLocateRecord_Pressed()
{
    if (const qint64 key = SelectedRecordNumber())
        Window1::instance().OpenADIFEditor(key, true);
}
