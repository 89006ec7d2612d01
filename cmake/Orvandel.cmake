# Helpers shared by every folder's CMakeLists.

set(ORV_SRC_ROOT ${CMAKE_SOURCE_DIR}/src)
set(ORV_RUNTIME_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ORV_RUNTIME_DIR})

# One static library per folder under src/. Libraries may use each other
# freely (Window1 is split across folders); the program and the tests link
# them all through the orv_all link group, which resolves the cycles.
set_property(GLOBAL PROPERTY ORV_LIBRARIES "")

function(orv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${ORV_SRC_ROOT})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets SQLiteCpp ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  set_property(GLOBAL APPEND PROPERTY ORV_LIBRARIES ${name})
endfunction()

# A Qt Test executable run by CTest, headless. Nothing here touches the web
# engine's sandbox: run as root, the tests go through the program's own
# handling of it (the application object switches it off for root).
function(orv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE orv_all orv_testsupport Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVANDEL_RUNTIME_DIR=${ORV_RUNTIME_DIR};ORVANDEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()

function(orv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE orv_all orv_testsupport ${ARG_LIBS})
endfunction()
