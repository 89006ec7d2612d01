#include "database/modDBTools.h"

// The schema upgrades and inserts are built here.

// ---------------------------------------------------------------------------
// Stand-ins so the start-up links until the schema upgrades land; the
// contacts-database work replaces them in this file.
void modDBTools::EnsureContactsSchema() {}
void modDBTools::EnsurePOTAFields() {}
void modDBTools::EnsureQSLFields() {}
void modDBTools::NormalizeLegacyQSOFlags() {}
void modDBTools::EnsureSatelliteFields() {}
