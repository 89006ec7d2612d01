#pragma once
// A received message's structure, one fact per line, as
// tests/support/check_mail.py reads it with Python's own mail parser.
#include "Deadlines.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace mailtest {

inline QStringList CheckMail(const QByteArray& raw)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("m.eml"));
    f.open(QIODevice::WriteOnly);
    f.write(raw);
    f.close();
    QProcess p;
    p.start("/usr/bin/python3", {qEnvironmentVariable("ORVANDEL_SOURCE_DIR") + "/tests/support/check_mail.py",
                                  f.fileName()});
    if (!testsupport::FinishWithin(p, "check_mail.py"))
        return {QStringLiteral("check_mail.py did not end")};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace mailtest
