orv_add_test(test_web_addresses SOURCES test_web_addresses.cpp)
orv_add_test(test_web_tools SOURCES test_web_tools.cpp LIBS Qt6::WebEngineWidgets)
foreach(t test_web_addresses test_web_tools)
  target_compile_definitions(${t} PRIVATE
    ORVANDEL_POTA_WEB_URL="${ORVANDEL_POTA_WEB_URL}"
    ORVANDEL_RBN_WEB_URL="${ORVANDEL_RBN_WEB_URL}"
    ORVANDEL_PSK_REPORTER_URL="${ORVANDEL_PSK_REPORTER_URL}"
    ORVANDEL_QRZ_WEB_URL="${ORVANDEL_QRZ_WEB_URL}")
endforeach()
