#pragma once
// Steps shared by the rebuild and the key compaction.
#include <QString>

class Window1;

namespace rebuild {

// Refuses (with a message) while a file import writes to the live database.
bool RefuseWhileImporting(Window1& w);
// Remembers App.db as the rebuild's old connection.
void RememberOldDB(Window1& w);
// Closes the source rows and the new file's connection (an open copy
// transaction is rolled back by the close).
void DropCopy(Window1& w);
// Writes a line into the information panel's process-status label and
// redraws it at once.
void ShowProgress(Window1& w, const QString& text);
// Rows written to the live database after the copy began would be lost at
// the swap: when App.db changed, drops the copy and its file, restores the
// UI, tells the operator and answers true.
bool RefuseIfLiveChanged(Window1& w);

} // namespace rebuild
