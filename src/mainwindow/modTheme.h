#pragma once
// Colours of the main window and its information panel in the system's light
// and dark appearance. Each colour is resolved at the moment of the call; a
// colour given to a control stays until it is set again.
#include <QColor>
#include <optional>

class QLabel;
class ConRightPanel;

namespace modTheme {

QColor WindowBG();
QColor CardPanelBG();
QColor PrimaryText();
QColor SecondaryText();
QColor AccentBlue();
QColor AccentYellow();

// Sets a label's text colour (the other colours stay inherited).
void SetLabelTextColour(QLabel* label, const QColor& colour);
// Text colour of a label: SecondaryText when secondary, else PrimaryText.
void StyleLabel(QLabel* label, bool secondary);
void StyleAccentBlueLabel(QLabel* label);
void StyleAccentYellowLabel(QLabel* label);
// Transparent label with white text, for the panel's dark fill.
void ForceLightPanelLabel(QLabel* label);
void ApplyConRightPanelTheme(ConRightPanel* panel);

// True while the system shows its dark appearance. Looks at, in this order:
// the override (tests, or ORVANDEL_APPEARANCE=dark|light), Qt's own colour
// scheme where the Qt version has one, the desktop portal's colour-scheme
// setting, and last the lightness of the application palette's window colour.
bool IsDark();
// Forces the light (false) or dark (true) appearance; nullopt follows the system.
void SetAppearanceOverride(std::optional<bool> dark);

// Gives the standard controls a dark palette while the appearance is dark and
// the platform's own palette is light (and puts the platform's palette back
// otherwise), so that check boxes, fields and lists read well on WindowBG.
void ApplyApplicationPalette();

} // namespace modTheme
