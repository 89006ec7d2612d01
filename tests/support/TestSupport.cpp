/*
 * Gives tests a throwaway home folder and small helpers for files, ADIF input and log text. A
 * FreshUserFolders object saves the environment, points it at its own temporary directory, and
 * puts the saved values back on destruction. The environment belongs to the whole process, so code
 * that looks up user folders must run while that object lives.
 */
#include "TestMain.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <unistd.h>

namespace testsupport {
namespace {

// Must name each variable isolateUserFolders() sets: one left out here would keep its test value
// after the destructor.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                  "XDG_RUNTIME_DIR"};

} // namespace

void isolateUserFolders(const QString& dir)
{
    const QByteArray d = dir.toUtf8();
    qputenv("HOME", d);
    qputenv("XDG_DATA_HOME", d + "/.local/share");
    qputenv("XDG_CONFIG_HOME", d + "/.config");
    qputenv("XDG_CACHE_HOME", d + "/.cache");
    qputenv("XDG_RUNTIME_DIR", d + "/.runtime");
    QDir(dir).mkpath(QStringLiteral(".runtime"));
    QFile::setPermissions(dir + QStringLiteral("/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(dir).mkpath(QStringLiteral("Desktop"));
    QDir(dir).mkpath(QStringLiteral("Documents"));
}

void webEngineWithoutSandboxForUsers()
{
    if (::geteuid() != 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

FreshUserFolders::FreshUserFolders()
{
    // Saved before isolateUserFolders() overwrites them.
    for (const char* name : kVariables)
        mSaved.append({name, qgetenv(name)});
    isolateUserFolders(mDir.path());
}

FreshUserFolders::~FreshUserFolders()
{
    for (const auto& [name, value] : mSaved)
        qputenv(name.constData(), value);
}

QString FreshUserFolders::appData() const
{
    return mDir.path() + QStringLiteral("/.local/share/Orvandel");
}

QString FreshUserFolders::desktop() const { return mDir.path() + QStringLiteral("/Desktop"); }

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // The marker text tells an unreadable file from an empty one, which readText() doesn't.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(cannot be read)");
}

QStringList readLines(const QString& path)
{
    QStringList lines = readText(path).split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped; an empty or unreadable file
    // gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray adifRecords(int count)
{
    QByteArray out = "Exported by another logger\n<ADIF_VER:5>3.1.4\n<EOH>\n";
    // The number is padded to three digits so the call fits its declared length of 6: 7 gives
    // K007AB. This holds for counts up to 1000.
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("<CALL:6>K%1AB<QSO_DATE:8>20240315<TIME_ON:6>101500<BAND:3>20m<MODE:3>SSB<EOR>\n")
                   .arg(i, 3, 10, QLatin1Char('0'))
                   .toLatin1();
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed check returns from this helper only; the calling test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QStringList logEntries(const QString& appData)
{
    QStringList out;
    // Only the first separator cuts: "x | a | b" yields "a | b".
    for (const QString& line : readText(appData + QStringLiteral("/DebugLog.txt")).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(" | ")))
            out << line.section(QStringLiteral(" | "), 1);
    return out;
}

} // namespace testsupport
