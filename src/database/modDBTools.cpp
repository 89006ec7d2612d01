#include "database/modDBTools.h"

// The schema upgrades and inserts are built here.
