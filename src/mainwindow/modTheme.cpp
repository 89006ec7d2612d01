/*
 * Answers whether the appearance is dark and supplies the colours and palettes that follow from
 * it. The six colour getters go through pick(), which asks IsDark() afresh at each call, and the
 * styling functions write the results into widget palettes. Nothing here restyles a widget when
 * the appearance changes, so callers must run the styling functions and ApplyApplicationPalette()
 * again. The override, the portal's last answer and the two remembered palettes are shared state
 * without locking.
 */
#include "mainwindow/modTheme.h"

#include "mainwindow/ConRightPanel.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QStyleHints>

namespace modTheme {
namespace {

// Empty follows the system, true forces dark and false forces light.
std::optional<bool> gOverride;
// Kept apart from gOverride because an empty override is a valid result too; without this flag the
// environment would be read again at each call and could undo SetAppearanceOverride(nullopt).
bool gOverrideRead = false;

std::optional<bool> appearanceOverride()
{
    if (!gOverrideRead) {
        gOverrideRead = true;
        // Case and surrounding blanks do not matter, so " Dark " counts as dark. Any other text
        // leaves the override empty.
        const QByteArray env = qgetenv("ORVANDEL_APPEARANCE").trimmed().toLower();
        if (env == "dark")
            gOverride = true;
        else if (env == "light")
            gOverride = false;
    }
    return gOverride;
}

// The freedesktop portal's "color-scheme": 1 prefers dark, 2 prefers light,
// 0 has no preference. Read once and then kept current by its change signal,
// so that colour calls (the card canvas asks at every paint) stay cheap.
class PortalScheme : public QObject {
    Q_OBJECT

public:
    // The first call may wait for the bus; later ones only return the stored value. Empty means
    // that the portal gave no preference or no usable answer, and IsDark() then moves on to the
    // palette.
    std::optional<bool> prefersDark()
    {
        if (!mQueried)
            query();
        return mDark;
    }

private Q_SLOTS:
    // The signal reports changes of other settings too, hence the test of both names. A change
    // back to 0 empties mDark again. Only the stored value changes here; no repaint is requested.
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            mDark = fromValue(value.variant());
    }

private:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";

    static std::optional<bool> fromValue(QVariant v)
    {
        // The reply to Read can carry a variant inside a variant, while the signal's value has
        // already been unwrapped once. Peeling until a plain value is left serves both callers.
        while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
            v = qvariant_cast<QDBusVariant>(v).variant();
        bool ok = false;
        // 1 gives true, 2 or any higher number gives false, and 0 or a value that is not a number
        // gives no preference.
        const uint scheme = v.toUInt(&ok);
        if (!ok || scheme == 0)
            return std::nullopt;
        return scheme == 1;
    }

    // Only a session bus that is already there: never start one for a colour.
    static bool sessionBusPresent()
    {
        // The address variable is enough; failing that, a bus entry in the runtime folder must
        // exist. Neither proves that a connection works, so query() still tests isConnected().
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    }

    void query()
    {
        // Set before the early returns, so that a missing bus or a failed call is not tried again
        // at every paint.
        mQueried = true;
        if (!sessionBusPresent())
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                           QLatin1String(kInterface), QStringLiteral("Read"));
        call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        // Blocks the calling thread for at most 300 ms. After an error or a timeout mDark stays
        // empty.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            mDark = fromValue(reply.arguments().constFirst());
        // Subscribes even when the read gave nothing, since a later change can still supply a
        // value. The slot's parameter types must match the signal's two strings and variant, or
        // the connection fails at run time.
        bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                    QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

    bool mQueried = false;
    std::optional<bool> mDark;
};

PortalScheme& portal()
{
    static PortalScheme* p = new PortalScheme; // lives for the run
    return *p;
}

// The platform's palette, and the palette this module last put in place: while
// ours is in effect the platform's tells the appearance; once anything else
// replaces it, that one is the platform's.
std::optional<QPalette> gPlatformPalette;
std::optional<QPalette> gAppliedPalette;

// Before the first ApplyApplicationPalette() both remembered palettes are empty and the current
// palette is returned.
QPalette platformPalette()
{
    const QPalette current = QGuiApplication::palette();
    if (gPlatformPalette && gAppliedPalette && current == *gAppliedPalette)
        return *gPlatformPalette;
    return current;
}

// The light colour comes first. Both are 0xRRGGBB, and fromRgb() ignores the alpha bits, so the
// result is opaque.
QColor pick(QRgb light, QRgb dark) { return QColor::fromRgb(IsDark() ? dark : light); }

QPalette darkPalette()
{
    QPalette p;
    const QColor text(0xF2F2F2);
    const QColor disabled(0x7F7F7F);
    p.setColor(QPalette::Window, QColor::fromRgb(0x1E1E1E));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor::fromRgb(0x252525));
    p.setColor(QPalette::AlternateBase, QColor::fromRgb(0x2B2B2B));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgb(0x252525));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgb(0x8A8A8A));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor::fromRgb(0x2D2D2D));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor::fromRgb(0xFF5050));
    p.setColor(QPalette::Light, QColor::fromRgb(0x3A3A3A));
    p.setColor(QPalette::Midlight, QColor::fromRgb(0x333333));
    p.setColor(QPalette::Mid, QColor::fromRgb(0x2A2A2A));
    p.setColor(QPalette::Dark, QColor::fromRgb(0x181818));
    p.setColor(QPalette::Shadow, QColor::fromRgb(0x000000));
    p.setColor(QPalette::Highlight, QColor::fromRgb(0x2F6DB5));
    p.setColor(QPalette::HighlightedText, QColor::fromRgb(0xFFFFFF));
    p.setColor(QPalette::Link, QColor::fromRgb(0x66B3FF));
    // Must follow the calls above: setColor() without a group writes the active, inactive and
    // disabled colours alike and would overwrite these grey ones.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

} // namespace

bool IsDark()
{
    if (const auto forced = appearanceOverride())
        return *forced;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An unknown scheme falls through to the portal instead of counting as light.
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return true;
    case Qt::ColorScheme::Light:
        return false;
    default:
        break;
    }
#endif
    if (const auto portalDark = portal().prefersDark())
        return *portalDark;
    // Asks for the platform's palette, not simply the current one: darkPalette() has the window
    // colour 0x1E1E1E with lightness 30, which is below 128, so once applied it would keep
    // answering dark.
    return platformPalette().color(QPalette::Window).lightness() < 128;
}

// Marking the environment as read makes this choice final, so nullopt also sets aside
// ORVANDEL_APPEARANCE. Widgets already styled keep their colours.
void SetAppearanceOverride(std::optional<bool> dark)
{
    gOverrideRead = true;
    gOverride = dark;
}

void ApplyApplicationPalette()
{
    // Taken before setPalette() replaces it. On a repeated call platformPalette() returns the
    // remembered one, so our dark palette is not stored as the platform's.
    gPlatformPalette = platformPalette();
    const bool platformIsDark = gPlatformPalette->color(QPalette::Window).lightness() < 128;
    // With a dark appearance, a platform window colour of lightness 240 leads to darkPalette(),
    // while one of lightness 32 keeps the platform's palette.
    QApplication::setPalette(IsDark() && !platformIsDark ? darkPalette() : *gPlatformPalette);
    // Read back from Qt because platformPalette() compares it with what Qt reports, and Qt may
    // fill in roles of the palette it was given.
    gAppliedPalette = QGuiApplication::palette();
}

QColor WindowBG() { return pick(0xF4F4F4, 0x1E1E1E); }
QColor CardPanelBG() { return pick(0xF8F8F8, 0x252525); }
QColor PrimaryText() { return pick(0x111111, 0xF2F2F2); }
QColor SecondaryText() { return pick(0x444444, 0xCFCFCF); }
QColor AccentBlue() { return pick(0x005A9E, 0x66B3FF); }
QColor AccentYellow() { return pick(0xA06A00, 0xFFD84D); }

// Without a colour group the colour also holds for the disabled state, so a disabled label is not
// greyed. A null label is ignored.
void SetLabelTextColour(QLabel* label, const QColor& colour)
{
    if (!label)
        return;
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

void StyleLabel(QLabel* label, bool secondary)
{
    if (label)
        SetLabelTextColour(label, secondary ? SecondaryText() : PrimaryText());
}

void StyleAccentBlueLabel(QLabel* label)
{
    if (label)
        SetLabelTextColour(label, AccentBlue());
}

void StyleAccentYellowLabel(QLabel* label)
{
    if (label)
        SetLabelTextColour(label, AccentYellow());
}

// White in both appearances, as it does not go through pick(). With its own fill switched off, the
// label shows the parent's background.
void ForceLightPanelLabel(QLabel* label)
{
    if (!label)
        return;
    label->setAutoFillBackground(false);
    SetLabelTextColour(label, QColor::fromRgb(0xFFFFFF));
}

void ApplyConRightPanelTheme(ConRightPanel* panel)
{
    if (!panel)
        return;
    // Starts from the panel's own palette so that only the window colour changes.
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, CardPanelBG());
    panel->setPalette(pal);
    StyleAccentBlueLabel(panel->lblMessage);
    StyleAccentYellowLabel(panel->lblUpdateAvailable);
    ForceLightPanelLabel(panel->lblUserEmail);
    StyleAccentBlueLabel(panel->lblCall);
    // Labels that are null are skipped by the helpers, so no check is needed here.
    for (QLabel* label : {panel->lblCheckpoint, panel->lblMaxComment, panel->lblProcessStatus,
                          panel->lblMailLine1, panel->lblMailLine2, panel->lblMailLine3,
                          panel->lblMailLine4, panel->lblOffline})
        ForceLightPanelLabel(label);
}

} // namespace modTheme

#include "modTheme.moc"
