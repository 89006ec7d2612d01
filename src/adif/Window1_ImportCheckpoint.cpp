// The newest-contact line of the information panel and the sort key of the
// duplicate-import warning.
#include "mainwindow/Window1.h"

#include "adif/ImportCheckpoint.h"
#include "core/App.h"
#include "core/Ui.h"
#include "mainwindow/ConRightPanel.h"

#include <QLabel>

QString Window1::GetNewestQSOSortKey() { return adif::NewestSortKey(App().db()); }

// Returns true when the import may go on. The user is asked only if the file's time stamp,
// compared with the newest contact's key, suggests a repeat. Button 0 is "Continue Import"; any
// other answer returns false.
bool Window1::ConfirmPossibleDuplicateImport(const QString& file)
{
    const QString key = GetNewestQSOSortKey();
    const QString stamp = adif::FileStampUtc(file);
    if (!adif::FileMayRepeatImport(stamp, key))
        return true;
    return ui::seam().askTitled(nullptr, QStringLiteral("Possible Duplicate Import"),
                                QStringLiteral("This ADIF file may contain mostly duplicate QSOs."),
                                QStringLiteral("File modified: ") + stamp + QStringLiteral("\nNewest QSO loaded: ")
                                    + key + QStringLiteral("\n\nDo you want to continue importing?"),
                                {QStringLiteral("Continue Import"), QStringLiteral("Cancel")}, 0, 1)
           == 0;
}

// Refreshes the label that GetNewestQSOText reads, so it has to run after contacts change. The
// right panel must already exist.
void Window1::UpdateImportCheckpoint()
{
    ConRightPanel1->lblCheckpoint->setText(adif::CheckpointLine(App().db()));
}

// Reads the panel's label, not the database, so the answer is as fresh as the last
// UpdateImportCheckpoint. A label "A: B 12:30" gives "B 12:30", because a colon without a blank
// after it does not split. With no panel, label or colon the result is "none".
QString Window1::GetNewestQSOText()
{
    const QLabel* line = ConRightPanel1 ? ConRightPanel1->lblCheckpoint : nullptr;
    if (!line || !line->text().contains(u':'))
        return QStringLiteral("none");
    return line->text().section(QStringLiteral(": "), 1, 1);
}
