/*
 * Describes the editor form as two fixed tables and answers name lookups over them. Controls()
 * holds what stands on the window and its pages, with kind, caption and placing; Fields() adds the
 * layout key, the conversion, the X/Y partners and the order numbers of the input controls. The
 * control name is the sole link between the tables, so it must be spelled alike in both.
 * ConnectionNames() walks the first table and looks into the second to derive the names of event
 * handlers. No widget is created here, and the functions can be called in any order.
 */
#include "cardeditor/EditorControls.h"

namespace editorform {

// Builds the table on the first call and hands out the same vector by reference afterwards. As a
// function-local static it is set up once, even when several threads call at the same time, and it
// is ready whenever another static's initialiser asks for it. References and pointers to its rows
// stay valid until the static is destroyed at program exit; FindControl relies on this when it
// returns the address of a row.
const std::vector<Control>& Controls()
{
    // A row gives the name, the kind, the window or page that holds the control, the caption, then
    // left, top, width and height, and last two flags. The placings are worked out by hand: the
    // tab panel starts at 0 and is 242 high, and the canvas starts at 254, which leaves 12 between
    // them. Both reach from 12 to 12 + 663 = 675, and the button column starts at 681. No row is
    // derived from another, so moving or resizing one means checking its neighbours.
    static const std::vector<Control> controls = {
        {"cCard", Kind::Canvas, OnWindow, "", 12, 254, 663, 296, false, false},
        {"btnRefresh", Kind::Button, OnWindow, "Refresh", 681, 41, 94, 22, false, true},
        {"btnLoadImage", Kind::Button, OnWindow, "Load Image", 681, 67, 94, 22, false, true},
        {"btnLoadICF", Kind::Button, OnWindow, "Load ICF", 681, 94, 94, 22, false, false},
        {"btnSaveICF", Kind::Button, OnWindow, "Save ICF", 681, 120, 94, 22, false, false},
        {"btnSaveSample", Kind::Button, OnWindow, "Save Sample", 681, 147, 94, 22, false, false},
        {"btnClose", Kind::Button, OnWindow, "Close", 681, 174, 94, 22, false, false},
        {"tpMain", Kind::TabPanel, OnWindow, "", 12, 0, 663, 242, false, false},
        {"txtImageFile", Kind::Field, MainPage, "", 125, 36, 107, 22, false, false},
        {"lblImage", Kind::Label, MainPage, "Image File:", 25, 38, 80, 20, false, false},
        {"txtCallsign_Y", Kind::Field, MainPage, "", 125, 90, 80, 22, false, false},
        {"lblCallsignY", Kind::Label, MainPage, "Callsign Y:", 25, 92, 80, 20, false, false},
        {"txtCALLSIGN_X", Kind::Field, MainPage, "", 125, 63, 80, 22, false, false},
        {"lblCallsignX", Kind::Label, MainPage, "Callsign X:", 25, 64, 80, 20, false, false},
        {"txtMAXCOMMENTLEN", Kind::Field, MainPage, "", 125, 117, 65, 22, false, false},
        {"lblMaxComment", Kind::Label, MainPage, "MaxComment:", 25, 119, 90, 20, false, false},
        {"txtMonth_Y", Kind::Field, MainPage, "", 303, 63, 80, 22, false, false},
        {"txtDay_X", Kind::Field, MainPage, "", 303, 86, 80, 22, false, false},
        {"txtDay_Y", Kind::Field, MainPage, "", 303, 113, 80, 22, false, false},
        {"txtYear_X", Kind::Field, MainPage, "", 303, 140, 80, 22, false, false},
        {"txtYear_Y", Kind::Field, MainPage, "", 303, 166, 80, 22, false, false},
        {"txtMonth_X", Kind::Field, MainPage, "", 303, 38, 80, 22, false, false},
        {"lblYearY", Kind::Label, MainPage, "Year Y:", 235, 167, 60, 20, true, false},
        {"lblYearX", Kind::Label, MainPage, "Year X:", 235, 141, 60, 20, true, false},
        {"lblDayY", Kind::Label, MainPage, "Day Y:", 235, 115, 60, 20, true, false},
        {"lblDayX", Kind::Label, MainPage, "Day X:", 235, 88, 60, 20, true, false},
        {"lblMonthY", Kind::Label, MainPage, "Month Y:", 235, 61, 60, 20, true, false},
        {"lblMonthX", Kind::Label, MainPage, "Month X:", 235, 38, 60, 20, true, false},
        {"txtTime_Y", Kind::Field, MainPage, "", 433, 63, 80, 22, false, false},
        {"txtBand_X", Kind::Field, MainPage, "", 433, 86, 80, 22, false, false},
        {"txtBand_Y", Kind::Field, MainPage, "", 433, 113, 80, 22, false, false},
        {"txtMode_X", Kind::Field, MainPage, "", 433, 139, 80, 22, false, false},
        {"txtMode_Y", Kind::Field, MainPage, "", 433, 165, 80, 22, false, false},
        {"txtTime_X", Kind::Field, MainPage, "", 433, 32, 80, 22, false, false},
        {"lblModeY", Kind::Label, MainPage, "Mode Y:", 379, 167, 57, 20, false, false},
        {"lblModeX", Kind::Label, MainPage, "Mode X:", 379, 141, 57, 20, false, false},
        {"lblBandY", Kind::Label, MainPage, "Band Y:", 379, 115, 57, 20, false, false},
        {"lblBandX", Kind::Label, MainPage, "Band X:", 379, 88, 57, 20, false, false},
        {"lblTimeY", Kind::Label, MainPage, "Time Y:", 379, 61, 57, 20, false, false},
        {"lblTimeX", Kind::Label, MainPage, "Time X:", 379, 34, 57, 20, false, false},
        {"lblFreqY", Kind::Label, MainPage, "Freq Y:", 511, 164, 57, 20, true, false},
        {"lblFreqX", Kind::Label, MainPage, "Freq X:", 511, 138, 57, 20, true, false},
        {"lblCommentY", Kind::Label, MainPage, "Comment Y:", 511, 112, 78, 20, true, false},
        {"lblCommentX", Kind::Label, MainPage, "Comment X:", 511, 85, 78, 20, true, false},
        {"lblRSTY", Kind::Label, MainPage, "RST Y:", 511, 58, 57, 20, true, false},
        {"lblRSTX", Kind::Label, MainPage, "RST X:", 511, 31, 57, 20, true, false},
        {"txtFreq_Y", Kind::Field, MainPage, "", 596, 166, 80, 22, false, false},
        {"txtFreq_X", Kind::Field, MainPage, "", 596, 139, 80, 22, false, false},
        {"txtComment_Y", Kind::Field, MainPage, "", 596, 113, 80, 22, false, false},
        {"txtComment_X", Kind::Field, MainPage, "", 596, 86, 80, 22, false, false},
        {"txtRST_Y", Kind::Field, MainPage, "", 596, 59, 80, 22, false, false},
        {"txtRST_X", Kind::Field, MainPage, "", 596, 32, 80, 22, false, false},
        {"txtPwr_Y", Kind::Field, ExtraPage, "", 117, 65, 60, 20, false, false},
        {"txtRSTR_X", Kind::Field, ExtraPage, "", 117, 98, 60, 20, false, false},
        {"txtTheir_Park_Y", Kind::Field, ExtraPage, "", 117, 180, 60, 20, false, false},
        {"txtPwr_X", Kind::Field, ExtraPage, "", 117, 31, 60, 20, false, false},
        {"lblTheirParkY", Kind::Label, ExtraPage, "Their Park Y:", 32, 180, 80, 20, false, false},
        {"lblTheirParkX", Kind::Label, ExtraPage, "Their Park X:", 32, 154, 80, 20, false, false},
        {"lblRSTRY", Kind::Label, ExtraPage, "RSTR Y:", 32, 127, 80, 20, false, false},
        {"lblRstrX", Kind::Label, ExtraPage, "RSTR X:", 32, 98, 80, 20, false, false},
        {"lblPwrY", Kind::Label, ExtraPage, "Pwr Y:", 32, 65, 80, 20, false, false},
        {"lblPwrX", Kind::Label, ExtraPage, "Pwr X:", 32, 31, 80, 20, false, false},
        {"txtYour_Park_Y", Kind::Field, ExtraPage, "", 292, 65, 60, 20, false, false},
        {"txtTheir_Grid_X", Kind::Field, ExtraPage, "", 290, 97, 60, 20, false, false},
        {"txtTheir_Grid_Y", Kind::Field, ExtraPage, "", 292, 127, 60, 20, false, false},
        {"txtYour_Grid_X", Kind::Field, ExtraPage, "", 292, 154, 60, 20, false, false},
        {"txtYour_Park_X", Kind::Field, ExtraPage, "", 292, 31, 60, 20, false, false},
        {"lblYourGridY", Kind::Label, ExtraPage, "Your Grid Y:", 202, 180, 78, 20, false, false},
        {"lblYourGridX", Kind::Label, ExtraPage, "Your Grid X:", 202, 154, 78, 20, false, false},
        {"lblTheirGridY", Kind::Label, ExtraPage, "Their Grid Y:", 202, 127, 78, 20, false, false},
        {"lblTheirGridX", Kind::Label, ExtraPage, "Their Grid X:", 200, 98, 78, 20, false, false},
        {"lblYourParkY", Kind::Label, ExtraPage, "Your Park Y:", 202, 65, 78, 20, false, false},
        {"lblYourParkX", Kind::Label, ExtraPage, "Your Park X:", 202, 31, 78, 20, false, false},
        {"txtYour_Grid_Y", Kind::Field, ExtraPage, "", 292, 180, 60, 20, false, false},
        {"lblFST3X", Kind::Label, FstPage, "FST3 X:", 465, 166, 69, 20, false, false},
        {"txtFST3_X", Kind::Field, FstPage, "", 557, 166, 69, 20, false, false},
        {"lblFST3Y", Kind::Label, FstPage, "FST3 Y:", 465, 193, 69, 20, false, false},
        {"txtFST3_Y", Kind::Field, FstPage, "", 557, 193, 69, 20, false, false},
        {"txtFST2_X", Kind::Field, FstPage, "", 340, 166, 69, 20, false, false},
        {"txtFST2_Y", Kind::Field, FstPage, "", 340, 193, 69, 20, false, false},
        {"lblFST2X", Kind::Label, FstPage, "FST2 X:", 246, 166, 69, 20, false, false},
        {"lblFST2Y", Kind::Label, FstPage, "FST2 Y:", 246, 193, 69, 20, false, false},
        {"txtFST1_X", Kind::Field, FstPage, "", 126, 166, 69, 20, false, false},
        {"lblFST1X", Kind::Label, FstPage, "FST1 X:", 32, 166, 69, 20, false, false},
        {"lblFST1Y", Kind::Label, FstPage, "FST1 Y:", 32, 193, 69, 20, false, false},
        {"txtFST1Font", Kind::Field, FstPage, "", 124, 55, 100, 20, false, false},
        {"txtFST1FontSize", Kind::Field, FstPage, "", 124, 82, 100, 20, false, false},
        {"txtFST1FontStyle", Kind::Field, FstPage, "", 124, 109, 100, 20, false, false},
        {"txtFST1FontColor", Kind::Field, FstPage, "", 124, 135, 100, 20, false, false},
        {"txtFST1", Kind::Field, FstPage, "", 124, 28, 100, 20, false, false},
        {"lblFST1FontColor", Kind::Label, FstPage, "Font Color:", 32, 135, 69, 20, false, false},
        {"lblFST1FontStyle", Kind::Label, FstPage, "Font Style::", 32, 109, 69, 20, false, false},
        {"lblFST1FontSize", Kind::Label, FstPage, "Font Size:", 32, 82, 69, 20, false, false},
        {"lblFST1FontName", Kind::Label, FstPage, "Font Name:", 32, 55, 69, 20, false, false},
        {"lblFST1", Kind::Label, FstPage, "FST1:", 32, 28, 69, 20, false, false},
        {"txtFST2Font", Kind::Field, FstPage, "", 338, 55, 100, 20, false, false},
        {"txtFST2FontSize", Kind::Field, FstPage, "", 338, 82, 100, 20, false, false},
        {"txtFST2FontStyle", Kind::Field, FstPage, "", 338, 109, 100, 20, false, false},
        {"txtFST2FontColor", Kind::Field, FstPage, "", 338, 135, 100, 20, false, false},
        {"txtFST2", Kind::Field, FstPage, "", 338, 28, 100, 20, false, false},
        {"lblFST2FontColor", Kind::Label, FstPage, "Font Color:", 246, 135, 69, 20, false, false},
        {"lblFST2FontStyle", Kind::Label, FstPage, "Font Style::", 246, 109, 69, 20, false, false},
        {"lblFST2FontSize", Kind::Label, FstPage, "Font Size:", 246, 82, 69, 20, false, false},
        {"lblFST2FontName", Kind::Label, FstPage, "Font Name:", 246, 55, 69, 20, false, false},
        {"lblFST2", Kind::Label, FstPage, "FST2:", 246, 28, 69, 20, false, false},
        {"txtFST3Font", Kind::Field, FstPage, "", 555, 55, 100, 20, false, false},
        {"txtFST3FontSize", Kind::Field, FstPage, "", 555, 82, 100, 20, false, false},
        {"txtFST3FontStyle", Kind::Field, FstPage, "", 555, 109, 100, 20, false, false},
        {"txtFST3FontColor", Kind::Field, FstPage, "", 555, 135, 100, 20, false, false},
        {"txtFST3", Kind::Field, FstPage, "", 555, 28, 100, 20, false, false},
        {"lblFST3FontColor", Kind::Label, FstPage, "Font Color:", 463, 135, 69, 20, false, false},
        {"lblFST3FontStyle", Kind::Label, FstPage, "Font Style::", 463, 109, 69, 20, false, false},
        {"lblFST3FontSize", Kind::Label, FstPage, "Font Size:", 463, 82, 69, 20, false, false},
        {"lblFST3FontName", Kind::Label, FstPage, "Font Name:", 463, 55, 69, 20, false, false},
        {"lblFST3", Kind::Label, FstPage, "FST3:", 463, 28, 69, 20, false, false},
        {"txtFST1_Y", Kind::Field, FstPage, "", 124, 193, 69, 20, false, false},
        {"txtInfoFontName", Kind::Field, ExtraPage, "", 555, 38, 60, 20, false, false},
        {"txtINFOFONTSIZE", Kind::Field, ExtraPage, "", 555, 67, 60, 20, false, false},
        {"txtINFOFONTSTYLE", Kind::Field, ExtraPage, "", 555, 94, 60, 20, false, false},
        {"txtINFOFONTCOLOR", Kind::Field, ExtraPage, "", 555, 120, 88, 20, false, false},
        {"lblFontColor", Kind::Label, ExtraPage, "Font Color:", 463, 120, 80, 20, false, false},
        {"lblFontStyle", Kind::Label, ExtraPage, "Font Style::", 463, 94, 80, 20, false, false},
        {"lblFontSize", Kind::Label, ExtraPage, "Font Size:", 463, 67, 80, 20, false, false},
        {"lblFontName", Kind::Label, ExtraPage, "Font Name:", 463, 38, 80, 20, false, false},
        {"txtRSTR_Y", Kind::Field, ExtraPage, "", 117, 127, 60, 20, false, false},
        {"txtTheir_Park_X", Kind::Field, ExtraPage, "", 117, 154, 60, 20, false, false},
        {"btnInfoFont", Kind::Button, ExtraPage, "Font", 463, 212, 47, 20, false, false},
        {"lblSATNameX", Kind::Label, ExtraPage, "Sat X:", 463, 146, 78, 20, false, false},
        {"txtSATNameX", Kind::Field, ExtraPage, "", 555, 152, 60, 20, false, false},
        {"txtSATNameY", Kind::Field, ExtraPage, "", 553, 180, 60, 20, false, false},
        {"lblSATNameY", Kind::Label, ExtraPage, "Sat Y:", 463, 180, 78, 20, false, false},
        {"btnFST1", Kind::Button, OnWindow, "Font", 705, 267, 55, 20, false, false},
        {"btnFST2", Kind::Button, OnWindow, "Font", 705, 299, 55, 20, false, false},
        {"btnFST3", Kind::Button, OnWindow, "Font", 705, 331, 55, 20, false, false},
    };
    // The rows stand in no sorted order, and ConnectionNames() repeats their order in its result.
    // A new row of Kind::Field needs a row of the same name in Fields(), because ConnectionNames()
    // uses the looked-up row without a test; the 61 input fields here match the 61 rows there one
    // to one. Buttons, labels, the canvas and the tab panel have no row in that table.
    return controls;
}

// Each row names the control, its layout key, the conversion of its text, its read number, the X
// and Y controls of its pair, the flag for a refresh when the focus leaves, and its keyboard
// number. Both halves of a pair carry the same two names, X first, so either one leads to the
// whole pair: txtDay_Y names txtDay_X and txtDay_Y. Fields without a partner, such as
// txtMAXCOMMENTLEN, hold nullptr in both places, so a user of these names has to test them first.
const std::vector<Field>& Fields()
{
    // Main, Extra, FST; the read order and keyboard order of each field.
    static const std::vector<Field> fields = {
        {"txtImageFile", "IMAGEFILE", Conversion::None, 0, nullptr, nullptr, false, 0},
        {"txtCALLSIGN_X", "CALLSIGN_X", Conversion::Integer, 5, "txtCALLSIGN_X", "txtCallsign_Y", true, 1},
        {"txtCallsign_Y", "CALLSIGN_Y", Conversion::Integer, 6, "txtCALLSIGN_X", "txtCallsign_Y", true, 2},
        {"txtMAXCOMMENTLEN", "MAXCOMMENTLEN", Conversion::Integer, 35, nullptr, nullptr, true, 3},
        {"txtMonth_X", "MONTH_X", Conversion::Integer, 7, "txtMonth_X", "txtMonth_Y", true, 4},
        {"txtMonth_Y", "MONTH_Y", Conversion::Integer, 8, "txtMonth_X", "txtMonth_Y", true, 5},
        {"txtDay_X", "DAY_X", Conversion::Integer, 9, "txtDay_X", "txtDay_Y", true, 6},
        {"txtDay_Y", "DAY_Y", Conversion::Integer, 10, "txtDay_X", "txtDay_Y", true, 7},
        {"txtYear_X", "YEAR_X", Conversion::Integer, 11, "txtYear_X", "txtYear_Y", true, 8},
        {"txtYear_Y", "YEAR_Y", Conversion::Integer, 12, "txtYear_X", "txtYear_Y", true, 9},
        {"txtTime_X", "TIME_X", Conversion::Integer, 13, "txtTime_X", "txtTime_Y", true, 10},
        {"txtTime_Y", "TIME_Y", Conversion::Integer, 14, "txtTime_X", "txtTime_Y", true, 11},
        {"txtBand_X", "BAND_X", Conversion::Integer, 15, "txtBand_X", "txtBand_Y", true, 12},
        {"txtBand_Y", "BAND_Y", Conversion::Integer, 16, "txtBand_X", "txtBand_Y", true, 13},
        {"txtMode_X", "MODE_X", Conversion::Integer, 17, "txtMode_X", "txtMode_Y", true, 14},
        {"txtMode_Y", "MODE_Y", Conversion::Integer, 18, "txtMode_X", "txtMode_Y", true, 15},
        {"txtRST_X", "RST_X", Conversion::Integer, 19, "txtRST_X", "txtRST_Y", true, 16},
        {"txtRST_Y", "RST_Y", Conversion::Integer, 20, "txtRST_X", "txtRST_Y", true, 17},
        {"txtComment_X", "COMMENT_X", Conversion::Integer, 36, "txtComment_X", "txtComment_Y", true, 18},
        {"txtComment_Y", "COMMENT_Y", Conversion::Integer, 37, "txtComment_X", "txtComment_Y", true, 19},
        {"txtFreq_X", "FREQ_X", Conversion::Integer, 21, "txtFreq_X", "txtFreq_Y", true, 20},
        {"txtFreq_Y", "FREQ_Y", Conversion::Integer, 22, "txtFreq_X", "txtFreq_Y", true, 21},
        {"txtPwr_X", "PWR_X", Conversion::Integer, 23, "txtPwr_X", "txtPwr_Y", true, 22},
        {"txtPwr_Y", "PWR_Y", Conversion::Integer, 24, "txtPwr_X", "txtPwr_Y", true, 23},
        {"txtRSTR_X", "RSTR_X", Conversion::Integer, 25, "txtRSTR_X", "txtRSTR_Y", true, 24},
        {"txtRSTR_Y", "RSTR_Y", Conversion::Integer, 26, "txtRSTR_X", "txtRSTR_Y", true, 25},
        {"txtTheir_Park_X", "THEIR_PARK_X", Conversion::Integer, 27, "txtTheir_Park_X", "txtTheir_Park_Y", true, 26},
        {"txtTheir_Park_Y", "THEIR_PARK_Y", Conversion::Integer, 28, "txtTheir_Park_X", "txtTheir_Park_Y", true, 27},
        {"txtYour_Park_X", "YOUR_PARK_X", Conversion::Integer, 29, "txtYour_Park_X", "txtYour_Park_Y", true, 28},
        {"txtYour_Park_Y", "YOUR_PARK_Y", Conversion::Integer, 30, "txtYour_Park_X", "txtYour_Park_Y", true, 29},
        {"txtTheir_Grid_X", "THEIR_GRID_X", Conversion::Integer, 31, "txtTheir_Grid_X", "txtTheir_Grid_Y", true, 30},
        {"txtTheir_Grid_Y", "THEIR_GRID_Y", Conversion::Integer, 32, "txtTheir_Grid_X", "txtTheir_Grid_Y", true, 31},
        {"txtYour_Grid_X", "YOUR_GRID_X", Conversion::Integer, 33, "txtYour_Grid_X", "txtYour_Grid_Y", true, 32},
        {"txtYour_Grid_Y", "YOUR_GRID_Y", Conversion::Integer, 34, "txtYour_Grid_X", "txtYour_Grid_Y", true, 33},
        {"txtSATNameX", "SAT_NAME_X", Conversion::Number, 59, "txtSATNameX", "txtSATNameY", true, 39},
        {"txtSATNameY", "SAT_NAME_Y", Conversion::Number, 60, "txtSATNameX", "txtSATNameY", true, 40},
        {"txtInfoFontName", "INFOFONT", Conversion::Text, 1, nullptr, nullptr, true, 34},
        {"txtINFOFONTSIZE", "INFOFONTSIZE", Conversion::Integer, 2, nullptr, nullptr, true, 35},
        {"txtINFOFONTSTYLE", "INFOFONTSTYLE", Conversion::Text, 3, nullptr, nullptr, true, 36},
        {"txtINFOFONTCOLOR", "INFOFONTCOLOR", Conversion::Text, 4, nullptr, nullptr, true, 37},
        {"txtFST1", "FST1", Conversion::Text, 38, nullptr, nullptr, false, 38},
        {"txtFST1_X", "FST1_X", Conversion::Integer, 39, "txtFST1_X", "txtFST1_Y", true, 43},
        {"txtFST1_Y", "FST1_Y", Conversion::Integer, 40, "txtFST1_X", "txtFST1_Y", true, 44},
        {"txtFST1Font", "FST1FONT", Conversion::Text, 41, nullptr, nullptr, false, 39},
        {"txtFST1FontSize", "FST1FONTSIZE", Conversion::Integer, 42, nullptr, nullptr, false, 40},
        {"txtFST1FontStyle", "FST1FONTSTYLE", Conversion::Text, 43, nullptr, nullptr, false, 41},
        {"txtFST1FontColor", "FST1FONTCOLOR", Conversion::Text, 44, nullptr, nullptr, false, 42},
        {"txtFST2", "FST2", Conversion::Text, 45, nullptr, nullptr, false, 45},
        {"txtFST2_X", "FST2_X", Conversion::Integer, 46, "txtFST2_X", "txtFST2_Y", true, 50},
        {"txtFST2_Y", "FST2_Y", Conversion::Integer, 47, "txtFST2_X", "txtFST2_Y", true, 51},
        {"txtFST2Font", "FST2FONT", Conversion::Text, 48, nullptr, nullptr, false, 46},
        {"txtFST2FontSize", "FST2FONTSIZE", Conversion::Integer, 49, nullptr, nullptr, false, 47},
        {"txtFST2FontStyle", "FST2FONTSTYLE", Conversion::Text, 50, nullptr, nullptr, false, 48},
        {"txtFST2FontColor", "FST2FONTCOLOR", Conversion::Text, 51, nullptr, nullptr, false, 49},
        {"txtFST3", "FST3", Conversion::Text, 52, nullptr, nullptr, false, 52},
        {"txtFST3_X", "FST3_X", Conversion::Integer, 57, "txtFST3_X", "txtFST3_Y", true, 57},
        {"txtFST3_Y", "FST3_Y", Conversion::Integer, 58, "txtFST3_X", "txtFST3_Y", true, 58},
        {"txtFST3Font", "FST3FONT", Conversion::Text, 53, nullptr, nullptr, false, 53},
        {"txtFST3FontSize", "FST3FONTSIZE", Conversion::Integer, 54, nullptr, nullptr, false, 54},
        {"txtFST3FontStyle", "FST3FONTSTYLE", Conversion::Text, 55, nullptr, nullptr, false, 55},
        {"txtFST3FontColor", "FST3FONTCOLOR", Conversion::Text, 56, nullptr, nullptr, false, 56},
    };
    // The place in the list and the read number are separate orders. The read numbers run from 0
    // to 60 without gap or repeat: INFOFONT has 1 although it stands after SAT_NAME_Y with 60. The
    // groups differ too, as FST1_X has 39, ahead of its font values at 41 to 44, while FST3_X has
    // 57, behind its font values at 53 to 56. A new row therefore needs a number chosen for it,
    // not one counted from its position. The two SAT_NAME rows convert as Number, the other
    // coordinates as Integer.
    return fields;
}

// Searches the table from the top and returns the address of the first row with that name, or
// nullptr when there is none, so the caller must test the result. The row belongs to the static
// table: it must not be deleted, and it can be kept for as long as the table lives.
const Control* FindControl(const QString& name)
{
    // The loop variable has to be a reference. With a copy, the address returned below would point
    // at a local that is gone after the return.
    for (const Control& c : Controls()) {
        // The comparison is exact, including case, and the tables mix their spellings:
        // "txtCallsign_Y" is found, while "txtCALLSIGN_Y" is not, although its partner is called
        // "txtCALLSIGN_X".
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

// The same search over the input fields. A name that FindControl knows can still give nullptr
// here: "btnClose" and "lblImage" are controls without a row in Fields(). For a control of
// Kind::Field the two tables agree, so the lookup succeeds.
const Field* FindField(const QString& name)
{
    // Again by reference, since the address of the row itself is returned.
    for (const Field& f : Fields()) {
        if (name == QLatin1String(f.name))
            return &f;
    }
    // An empty name ends here as well, because no row has one.
    return nullptr;
}

// Derives handler names as control name plus event suffix, in table order, so the result starts
// with "cCard_Opening" and goes on to "btnRefresh_Pressed" after the canvas's four names. The
// tables as they stand give 122 names: 4 for the canvas, 11 for the buttons, 1 for the tab panel
// and 106 for the input fields. The list is built anew on each call and belongs to the caller.
std::vector<QString> ConnectionNames()
{
    std::vector<QString> names;
    for (const Control& c : Controls()) {
        // Made a QString once, since it is both the stem of the handler names and the key for
        // FindField.
        const QString name = QLatin1String(c.name);
        // There is no default branch, so a compiler that checks switches over enums can point out
        // a kind added later. Such a kind would otherwise add no names and give no sign of it.
        switch (c.kind) {
        case Kind::Canvas:
            // The suffixes are added in this order, which puts "_MouseUp" ahead of "_MouseDown" in
            // the result; it is an order of names, not of events.
            for (const char* ev : {"_Opening", "_MouseUp", "_MouseDown", "_Paint"})
                names.push_back(name + QLatin1String(ev));
            break;
        case Kind::Button:
            names.push_back(name + QLatin1String("_Pressed"));
            // The one button with a second name. With 10 buttons in the table this makes 11 names;
            // it is matched by its name because no flag in the table is consulted for it, so
            // renaming the button means changing this line too.
            if (name == QLatin1String("btnInfoFont"))
                names.push_back(name + QLatin1String("_FocusLost"));
            break;
        case Kind::TabPanel:
            // Follows the panel as a whole: the pages themselves have no rows in Controls() and so
            // get no names of their own.
            names.push_back(name + QLatin1String("_PanelChanged"));
            break;
        case Kind::Field:
            // Unconditional, so each of the 61 input fields has a key handler name whatever its
            // refresh flag says.
            names.push_back(name + QLatin1String("_KeyDown"));
            // The result is used without a null test, which holds only while each Kind::Field
            // control has its row in Fields(). The flag is set in 45 rows, giving 61 + 45 = 106
            // names for the fields. For example "txtFST1_X" adds a key and a focus name, while
            // "txtFST1" adds the key name alone; the unset rows are the image file and the text
            // and font rows of FST1 to FST3.
            if (FindField(name)->refreshOnFocusLost)
                names.push_back(name + QLatin1String("_FocusLost"));
            break;
        // Labels are listed on purpose with an empty branch: they add no names, and the switch
        // still covers the kind.
        case Kind::Label:
            break;
        }
    }
    return names;
}

} // namespace editorform
