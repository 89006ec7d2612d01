#pragma once
// The SQL of the pending-activation and possible-duplicate reports, built
// from the key expressions that the pending indexes hold.
#include "database/PotaIndexes.h"

namespace pota {

// NULL parts of the unique key read as empty text, so a contact without a
// mode still counts once instead of vanishing from the unique count.
inline constexpr const char* kActivationsSql =
    "SELECT ContactDate, " ORV_POTA_MY_PARK " AS MyPark, COUNT(*) AS QSOCount, "
    "COUNT(DISTINCT " ORV_POTA_UNIQUE_KEY ") AS UniqueQSOCount "
    "FROM Contacts WHERE POTA_Logged='Y' "
    "GROUP BY ContactDate, " ORV_POTA_MY_PARK " ORDER BY ContactDate ASC, MyPark ASC";

// Every pending contact in report order. Its leading terms are the
// duplicate key, so each key's contacts come together: a run of more than
// one is a group, and its length is the group's size. The order is the
// pending index's, so the contacts are read in order, not sorted; the
// report works the key's values out itself rather than having SQLite do it
// for each row.
#define ORV_POTA_PENDING_IN_KEY_ORDER                                                                            \
    "FROM Contacts WHERE POTA_Logged='Y' "                                                                     \
    "ORDER BY " ORV_POTA_DUPLICATE_KEYS ", ContactTime, PriKey" // PriKey is the integer primary key
#define ORV_POTA_DUPLICATE_COLUMNS                                                                               \
    "PriKey, ContactDate, ContactTime, Callsign, fldFrequency, Band, Mode, My_Sig_Info, Sig_Info "
inline constexpr const char* kPendingInKeyOrderSql = "SELECT " ORV_POTA_DUPLICATE_COLUMNS ORV_POTA_PENDING_IN_KEY_ORDER;
// The same order, read from the index alone.
inline constexpr const char* kPendingKeysInKeyOrderSql = "SELECT PriKey " ORV_POTA_PENDING_IN_KEY_ORDER;
// The pending contacts among the keys ?1 to ?2, in one pass over the table:
// when most contacts there are pending this is far cheaper than looking
// each one up from the index.
inline constexpr const char* kPendingInKeyRangeSql =
    "SELECT " ORV_POTA_DUPLICATE_COLUMNS "FROM Contacts NOT INDEXED WHERE PriKey BETWEEN ?1 AND ?2 AND POTA_Logged='Y'";

} // namespace pota
