#pragma once
// The cache of POTA activator spots, refreshed every 60 seconds.
#include <QString>

namespace modPOTASpots {

// The POTA API's base address (scheme and host, e.g. "https://api.example");
// empty sends no request at all. Set from the build option
// ORVANDEL_POTA_API_URL.
extern QString ApiBaseUrl;

// Creates the HTTP client once.
void Initialize();
// The first call creates the repeating 60 s refresh timer; every call
// starts one refresh.
void StartAutoRefresh();
// Sends one request for the spots unless one is already in flight.
void RefreshSpotCache();
// True while a request is in flight.
bool RefreshInProgress();

} // namespace modPOTASpots
