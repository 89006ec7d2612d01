// The interface scale: fonts, list rows and button heights grow with the
// main window's own size.
#include "mainwindow/Window1.h"

#include "mainwindow/ContactListView.h"
#include "mainwindow/UiScale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

double Window1::GetUIScale()
{
    const QSize content = ContentSize();
    return UiScale::ForSize(content.width(), content.height());
}

qint64 Window1::ScaleFont(qint64 baseSize) { return UiScale::Scaled(baseSize, GetUIScale()); }

void Window1::ApplyScaledFonts()
{
    const double factor = GetUIScale();
    const int fontSize = int(UiScale::Scaled(12, factor));
    for (QWidget* w : std::initializer_list<QWidget*>{btnSendEmail, btnEditRecord, btnSelectCard,
                                                      cbCommentType, chkExclude, lblComment, lbContacts}) {
        QFont f = w->font();
        f.setPixelSize(fontSize);
        w->setFont(f);
    }
    // The header would hold rows at its font-based minimum; the row height wins.
    QHeaderView* rows = lbContacts->verticalHeader();
    const int rowH = int(UiScale::Scaled(22, factor));
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), rowH));
    rows->setDefaultSectionSize(rowH);
    const int buttonH = int(UiScale::Scaled(30, factor));
    for (QPushButton* b : {btnSendEmail, btnEditRecord, btnSelectCard})
        b->resize(b->width(), buttonH);
}
