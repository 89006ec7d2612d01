#pragma once
// The card layout editor's form as data: its 134 controls in creation order
// with their design values, and its 61 layout fields with the value each
// edits, how it is read back and how its keys and focus loss behave. The
// window builds and wires itself from these tables.
#include <QString>
#include <vector>

namespace editorform {

enum class Kind { Canvas, Button, TabPanel, Field, Label };

// Where a control sits: on the window or on one of the tab panel's pages.
enum Page { OnWindow = -1, MainPage = 0, ExtraPage = 1, FstPage = 2 };

struct Control {
    const char* name;
    Kind kind;
    int page;
    const char* text; // caption of a button, text of a label
    int left, top, width, height; // design values, window coordinates
    bool rightAligned = false;    // labels only
    bool flat = false;            // buttons drawn without a background of their own
};

// How a field's text goes back into its card layout value.
enum class Conversion {
    None,    // the image field: never read back
    Text,    // unchanged
    Integer, // the layout integer reading
    Number,  // a decimal number truncated toward zero
};

struct Field {
    const char* name;
    const char* key; // the card layout value it edits
    Conversion conversion;
    int readOrder;        // order of the read-back (0 for the image field)
    const char* pairX;    // position fields: the pair the arrows nudge; else nullptr
    const char* pairY;
    bool refreshOnFocusLost;
    int tabOrder; // shared numbering across the three pages
};

const std::vector<Control>& Controls();
const std::vector<Field>& Fields();
const Control* FindControl(const QString& name);
const Field* FindField(const QString& name);

// The 122 event connections of the form, in the order it makes them, as
// handler names ("cCard_Opening", "txtCALLSIGN_X_KeyDown", ...).
std::vector<QString> ConnectionNames();

} // namespace editorform
