#pragma once
// The stored modes ADIF writes as a MODE with a SUBMODE (the stored mode
// trimmed and upper-cased, matched whole); every other mode is written as
// MODE alone. Header-only and free of Qt: the duplicate rule's statements
// (ContactsSchema.h) take the modes written as one SUBMODE for one mode,
// since the import stores the SUBMODE it reads.
namespace adifmode {

struct Row {
    const char* stored;
    const char* mode;
    const char* submode;
};

inline constexpr Row kRows[] = {
    {"FT8", "MFSK", "FT8"},
    {"FT4", "MFSK", "FT4"},
    {"FT2", "MFSK", "FT2"},
    {"JS8", "MFSK", "JS8"},
    {"DMR", "DIGITALVOICE", "DMR"},
    {"YSF", "DIGITALVOICE", "FUSION"},
    {"FUSION", "DIGITALVOICE", "FUSION"},
    {"C4FM", "DIGITALVOICE", "FUSION"},
    {"DSTAR", "DIGITALVOICE", "DSTAR"},
    {"D-STAR", "DIGITALVOICE", "DSTAR"},
    {"FREEDV", "DIGITALVOICE", "FREEDV"},
};

} // namespace adifmode
