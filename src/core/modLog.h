#pragma once
// The debug log "DebugLog.txt": a line is written only in test mode unless
// the caller forces it. Writing never throws.
#include <QString>

namespace modLog {

void Write(const QString& message, bool force = false);
// The log file's path (empty when there is no application-data folder).
QString GetLogFile();
void TrimLogIfNeeded();
void Clear();
// Opens the log in the desktop's text editor.
void View();

} // namespace modLog
