# The web tools' sites (https base addresses; the window adds the paths and
# queries). The POTA site is the top-level ORVANDEL_POTA_WEB_URL.
set(ORVANDEL_RBN_WEB_URL "https://www.reversebeacon.net" CACHE STRING "https base address of the reverse-beacon spotting site")
set(ORVANDEL_PSK_REPORTER_URL "https://pskreporter.info" CACHE STRING "https base address of the PSK reporter site")
set(ORVANDEL_QRZ_WEB_URL "https://www.qrz.com" CACHE STRING "https base address of the callsign service's web site")

orv_add_library(orv_webtools
  SOURCES
    WebToolsAddresses.cpp
    CountedToolWindow.cpp
    wndWebTools.cpp
    wndBandPlan.cpp
  LIBS Qt6::WebEngineWidgets)
target_compile_definitions(orv_webtools PRIVATE
  ORVANDEL_POTA_WEB_URL="${ORVANDEL_POTA_WEB_URL}"
  ORVANDEL_RBN_WEB_URL="${ORVANDEL_RBN_WEB_URL}"
  ORVANDEL_PSK_REPORTER_URL="${ORVANDEL_PSK_REPORTER_URL}"
  ORVANDEL_QRZ_WEB_URL="${ORVANDEL_QRZ_WEB_URL}")
