# Project-wide build settings: one INTERFACE target that every target links,
# the application folder, and a helper that adds a test program.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(TAVIO_WERROR "Treat warnings as errors" OFF)
option(TAVIO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVIO_BENCH "Build the benchmarks under bench/" OFF)

# The application folder: executables and data side by side, as the programs expect.
set(TAVIO_APP_DIR ${CMAKE_BINARY_DIR}/app CACHE PATH "Where the application folder is laid out")
set(TAVIO_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/testbin)

add_library(tavio_options INTERFACE)
target_compile_options(tavio_options INTERFACE -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor
                                                -Wcast-align -Woverloaded-virtual -Wformat=2)
target_compile_definitions(tavio_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER
)
if(TAVIO_WERROR)
  target_compile_options(tavio_options INTERFACE -Werror)
endif()
if(TAVIO_SANITIZE)
  target_compile_options(tavio_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(tavio_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(tavio_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()

# tavio_add_program(NAME SOURCES ... LIBS ...): an executable of the application folder.
function(tavio_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavio_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVIO_APP_DIR})
endfunction()

# tavio_add_test(NAME SOURCES ... LIBS ... [GUI | PAINT]): a GoogleTest program whose tests CTest lists
# one by one. GUI runs them in a QApplication, PAINT in a QGuiApplication without the widget library.
# Every test runs offscreen with HOME and the XDG folders in a temporary folder (see lib/testsupport).
function(tavio_add_test name)
  cmake_parse_arguments(ARG "GUI;PAINT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tavio_options tavio_testsupport_gui ${ARG_LIBS})
  elseif(ARG_PAINT)
    target_link_libraries(${name} PRIVATE tavio_options tavio_testsupport_paint ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE tavio_options tavio_testsupport ${ARG_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVIO_TEST_BIN_DIR})
  target_compile_definitions(${name} PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}"
                                             TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
