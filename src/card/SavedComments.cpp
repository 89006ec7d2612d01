/*
 * Loads and stores the saved comments as plain text. CommentsFile supplies the path that Read and
 * Write take, and both answer an empty path with an error text instead of touching a file. Both
 * clear error on entry, so it reflects the latest call only.
 */
#include "card/SavedComments.h"

#include "core/modPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace savedcomments {

QString CommentsFile()
{
    const QString folder = modPaths::GetAppDataFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("DefComments.txt"));
}

QStringList Read(const QString& file, QString& error)
{
    error.clear();
    QStringList comments;
    if (file.isEmpty()) {
        error = modPaths::AppDataFolderUnavailable();
        return comments;
    }
    if (!QFileInfo::exists(file))
        return comments;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return comments;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        error = in.errorString();
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QString text = QString::fromUtf8(bytes);
    // The mark is not white space to trimmed(), so it would otherwise stick to the first comment.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QString& line : text.split(lineEnd)) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            comments << t;
    }
    return comments;
}

bool Write(const QString& file, const QStringList& comments, QString& error)
{
    error.clear();
    if (file.isEmpty()) {
        error = modPaths::AppDataFolderUnavailable();
        return false;
    }
    QByteArray bytes;
    for (const QString& c : comments)
        bytes += c.toUtf8() + "\r\n";
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and replaces the old one only in commit(), so a failed
    // write leaves the earlier comments in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

} // namespace savedcomments
