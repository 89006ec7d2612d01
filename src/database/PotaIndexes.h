#pragma once
// The keys the POTA reports group the pending contacts (POTA_Logged = 'Y')
// by, and the two partial indexes that hold exactly those expressions: the
// reports then read the pending contacts in key order instead of sorting
// every one, and an index holds only the contacts still to be uploaded.
// The reports build their SQL from the same pieces, since SQLite uses an
// index on an expression only for the very same expression.

// A text key: NULL reads as empty, surrounding spaces dropped, upper case.
#define ORV_POTA_KEY(column) "UPPER(TRIM(COALESCE(" column ", '')))"
#define ORV_POTA_MY_PARK ORV_POTA_KEY("My_Sig_Info")
// What makes a contact unique within an activation.
#define ORV_POTA_UNIQUE_KEY                                                                                      \
    ORV_POTA_KEY("Callsign") " || '|' || " ORV_POTA_KEY("Band") " || '|' || " ORV_POTA_KEY("Mode")              \
        " || '|' || " ORV_POTA_KEY("Sig_Info")
// The possible-duplicate key, in report order.
#define ORV_POTA_DUPLICATE_DATE "COALESCE(ContactDate, '')"
#define ORV_POTA_DUPLICATE_KEYS                                                                                  \
    ORV_POTA_DUPLICATE_DATE ", " ORV_POTA_MY_PARK ", " ORV_POTA_KEY("Callsign") ", " ORV_POTA_KEY("Band")          \
        ", " ORV_POTA_KEY("Mode") ", " ORV_POTA_KEY("Sig_Info")

namespace ContactsSchema {

inline constexpr const char* kCreatePotaActivationsIndex =
    "CREATE INDEX IF NOT EXISTS ix_contacts_pota_activations ON Contacts "
    "(ContactDate, " ORV_POTA_MY_PARK ", " ORV_POTA_UNIQUE_KEY ") WHERE POTA_Logged='Y'";
inline constexpr const char* kCreatePotaDuplicatesIndex =
    "CREATE INDEX IF NOT EXISTS ix_contacts_pota_duplicates ON Contacts "
    "(" ORV_POTA_DUPLICATE_KEYS ", ContactTime) WHERE POTA_Logged='Y'";

} // namespace ContactsSchema
