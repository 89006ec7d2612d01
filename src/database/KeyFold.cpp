/*
 * Folds key text one UTF-16 unit at a time, so only trimming changes its length.
 */
#include "database/KeyFold.h"

namespace keyfold {

QString UpperAscii(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        // 'k' (107) less 32 becomes 'K' (75).
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    }
    return out;
}

QString Fold(QStringView text) { return UpperAscii(text.trimmed()); }

} // namespace keyfold
