// The plain-text report of the pending activations and their summary.
#include "core/App.h"
#include "mainwindow/Window1.h"
#include "pota/PendingActivations.h"

#include <QSet>

// Writes one block of lines for each pending activation and gathers the totals in the same loop,
// so the summary agrees with the blocks above it.
QString Window1::BuildPOTAActivationAnalysis()
{
    // Checked before the query because BuildPendingActivations answers a closed database with an
    // empty list, which would read here as no pending exports.
    if (!App().db())
        return QStringLiteral("The database is not open.");
    const QList<PendingPOTAActivation> activations = BuildPendingActivations();
    // 24 characters, the length of the title it underlines.
    const QString rule(24, QLatin1Char('='));
    if (activations.isEmpty())
        return QStringList{QStringLiteral("POTA Activation Analysis"), rule, QString(),
                           QStringLiteral("No pending activation exports were found.")}
            .join(QLatin1Char('\n'));

    QStringList lines{QStringLiteral("POTA Activation Analysis"),
                      QStringLiteral("(Scroll to view the complete report.)"), rule, QString()};
    qint64 contacts = 0, duplicates = 0, successes = 0, attempts = 0;
    // Sets, because a date or park can occur in several activations: two parks on one date give
    // two activations but one UTC date in the summary.
    QSet<QString> dates, parks;
    for (const PendingPOTAActivation& a : activations) {
        const bool success = pota::ActivationStatus(a) == QLatin1String("SUCCESS");
        lines << (a.ContactDate.isEmpty() ? QStringLiteral("(No Date)") : a.ContactDate) + QStringLiteral(" UTC")
              << QStringLiteral("Park: ") + (a.MyPark.isEmpty() ? QStringLiteral("(No My Park)") : a.MyPark)
              << QStringLiteral("Total QSOs: ") + QString::number(a.QSOCount)
              << QStringLiteral("Unique QSOs: ") + QString::number(a.UniqueQSOCount)
              << QStringLiteral("Possible duplicates: ") + QString::number(a.PossibleDuplicateCount)
              << QStringLiteral("Activation status: ") + pota::ActivationStatus(a) << QString();
        // An activation without a date or park still gets its block and counts in the contact
        // totals, but its placeholder text does not count as a date or park.
        if (!a.ContactDate.isEmpty())
            dates.insert(a.ContactDate);
        if (!a.MyPark.isEmpty())
            parks.insert(a.MyPark);
        contacts += a.QSOCount;
        duplicates += a.PossibleDuplicateCount;
        // Each activation raises exactly one of the two counters, so together they equal the
        // number of activations found.
        ++(success ? successes : attempts);
    }
    lines << QStringLiteral("Summary") << QStringLiteral("-------")
          << QStringLiteral("Activations Found: ") + QString::number(activations.size())
          << QStringLiteral("Pending QSOs: ") + QString::number(contacts)
          << QStringLiteral("UTC Dates: ") + QString::number(dates.size())
          << QStringLiteral("Parks: ") + QString::number(parks.size())
          << QStringLiteral("Successful Activations: ") + QString::number(successes)
          << QStringLiteral("Activation Attempts: ") + QString::number(attempts)
          << QStringLiteral("Possible Duplicate QSOs: ") + QString::number(duplicates) << QString()
          << QStringLiteral("All activations should be exported and submitted so you and the hunters receive credit.");
    return lines.join(QLatin1Char('\n'));
}
