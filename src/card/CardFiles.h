#pragma once
// Card file names and JPEG output.
#include <QDateTime>
#include <QString>

class QImage;

namespace cardfiles {

// The longest file-name part, in UTF-8 bytes, so that a whole card file
// name stays well inside the file system's limit.
inline constexpr int kMaxPartBytes = 40;

// The card file name of the current contact, with now standing in for a
// missing date or time: CALL_YYYYMMDD_HHMM_BAND_MODE.jpg.
QString BuildCardFileName(const QDateTime& now);

// Writes picture as a JPEG of quality 90, replacing file as a whole; on
// failure returns false with error set.
bool WriteJpeg(const QImage& picture, const QString& file, QString& error);
// Writes picture in the format its name's extension gives (JPEG of quality
// 90 when the extension names none), replacing file as a whole.
bool WritePicture(const QImage& picture, const QString& file, QString& error);

} // namespace cardfiles
