// Placeholder substitution for card and mail templates, and its legend.
#include "card/CardLayout.h"
#include "card/Placeholders.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"
#include "menus/wndLegendViewer.h"

#include <QDir>
#include <QTreeWidget>

// Takes a fresh snapshot of the contact globals, the settings and the window's members on each
// call, then leaves the replacing to placeholders::Substitute. Text made earlier therefore doesn't
// follow a later change of contact.
QString Window1::ParseGlobals(const QString& text, PlaceholderMode mode)
{
    using namespace GlobalVariables;
    if (text.isEmpty())
        return {};
    placeholders::Values v;
    v.call = Callsign;
    // A borrowed pointer into the current lookup record, or null without one. It holds only as
    // long as mCurrentQRZRec is left alone, so v must not be kept beyond this call.
    v.lookup = mCurrentQRZRec ? &*mCurrentQRZRec : nullptr;
    v.myCall = modSettings::UserCallsign;
    v.yourPark = ContactYOUR_PARK;
    v.theirPark = ContactTHEIR_PARK;
    v.yourGrid = ContactYOUR_GRID;
    v.theirGrid = ContactTHEIR_GRID;
    v.recComment = RecComment;
    v.month = ContactMonth;
    v.day = ContactDay;
    v.year = ContactYear;
    v.time = ContactTime;
    v.band = ContactBand;
    v.mode = ContactMode;
    // ContactRST is the report sent and ContactRSTR the one received; swapping them would exchange
    // RSTS and RSTR in the finished text.
    v.rstSent = ContactRST;
    v.rstReceived = ContactRSTR;
    v.fst1 = FST1;
    v.fst2 = FST2;
    v.fst3 = FST3;
    v.frequency = ContactFrequency;
    v.power = ContactPower;
    v.satName = SAT_NAME;
    // The mode reaches Substitute as a single flag, true only for Html.
    return placeholders::Substitute(text, v, mode == PlaceholderMode::Html);
}

QString Window1::ProperCaseWords(const QString& text) { return placeholders::ProperCaseWords(text); }

void Window1::ViewGlobalLegend()
{
    // A row with an empty first column continues the explanation above it, as the three rows after
    // COMMENT do. The list is written by hand and apart from ParseGlobals, so a placeholder added
    // there shows up here only when a row is added too.
    static const char* const rows[][2] = {
        {"<QRZCALL>", "Replaced with contact's callsign"},
        {"<QRZLNAME>", "Replaced with contact's Lastname"},
        {"<QRZFNAME>", "Replaced with contact's Firstname"},
        {"<QRZWNAME>", "Replaced with contact's Firstname and Last name"},
        {"<QRZSTATE>", "Replaced with contact's State"},
        {"<MYCALL>", "Replaced with your call"},
        {"<THEIR_PARK>", "Replaced with their park (SIG_INFO)"},
        {"<YOUR_PARK>", "Replaced with your park (MY_SIG_INFO)"},
        {"<THEIR_GRID>", "Replaced with their Grid Location"},
        {"<YOUR_GRID>", "Replaced with your Grid Location"},
        {"<COMMENT>", "Replaced with the comment field from the logger."},
        {"", "Default length is 60."},
        {"", "Override by adding MAXCOMMENTLEN:XX to the bottom of the ICF file."},
        {"", "Replace XX with the allowed length proportional to the comment block size."},
        {"<MONTH>", "Replaced with month of contact."},
        {"<DAY>", "Replaced with day of contact."},
        {"<YEAR>", "Replaced with year of contact."},
        {"<TIME>", "Replaced with time of contact."},
        {"<BAND>", "Replaced with band of contact."},
        {"<MODE>", "Replaced with mode of contact."},
        {"<RSTR>", "Replaced with RST received during contact."},
        {"<RSTS>", "Replaced with RST sent during contact."},
        {"<FST1>", "Replaced with FST1 from ICF File."},
        {"<FST2>", "Replaced with FST2 from ICF File."},
        {"<FST3>", "Replaced with FST3 from ICF File."},
        {"<FREQ>", "Replaced with Frequency used for contact."},
        {"<PWR>", "Replaced with Power used for contact."},
    };
    wndLegendViewer legend(this);
    legend.setWindowTitle(QStringLiteral("Global Variable Legend"));
    legend.lbLegend->setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Value")});
    for (const auto& row : rows)
        legend.AddLegendRow(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
    legend.AutoSizeColumns();
    // The viewer lives on the stack, so exec has to return before it goes out of scope.
    ui::seam().exec(legend);
}

// Builds the path only, without creating or reading the file. An empty application data folder
// gives an empty string.
QString Window1::GetGlobalLegendFile()
{
    const QString folder = modPaths::GetAppDataFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("Global Variable Legend.txt"));
}
