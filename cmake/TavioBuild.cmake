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

# tavio_add_test(NAME SOURCES ... LIBS ... [GUI | PAINT] [SOUND]): a GoogleTest program whose tests
# CTest lists one by one. GUI runs them in a QApplication, PAINT in a QGuiApplication without the
# widget library. Every test runs offscreen with HOME and the XDG folders in a temporary folder (see
# lib/testsupport); SOUND gives each test process a private sound server with a null output.
function(tavio_add_test name)
  cmake_parse_arguments(ARG "GUI;PAINT;SOUND" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SOUND)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/lib/testsupport/soundtests.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # The test libraries come before the test support, whose helpers they call.
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tavio_options ${ARG_LIBS} tavio_testsupport_gui)
  elseif(ARG_PAINT)
    target_link_libraries(${name} PRIVATE tavio_options ${ARG_LIBS} tavio_testsupport_paint)
  else()
    target_link_libraries(${name} PRIVATE tavio_options ${ARG_LIBS} tavio_testsupport)
  endif()
  if(NOT ARG_GUI)
    set_property(GLOBAL APPEND PROPERTY TAVIO_WIDGET_FREE_TESTS ${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVIO_TEST_BIN_DIR})
  target_compile_definitions(${name} PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}"
                                             TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The program's name is each test's label, so that one program's tests can be run again
  # (ctest -L) under other conditions.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# The widget layer a widget-free target must not reach.
set(TAVIO_WIDGET_TARGETS Qt6::Widgets Qt::Widgets tavio_gui tavio_testsupport_gui)

# Sets out to what target links directly (its own and its interface's libraries).
function(_tavio_linked target out)
  get_target_property(type ${target} TYPE)
  set(link_properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(imported ${target} IMPORTED)
    if(NOT imported)
      list(APPEND link_properties LINK_LIBRARIES)
    endif()
  endif()
  set(linked "")
  foreach(property ${link_properties})
    get_target_property(libraries ${target} ${property})
    if(NOT libraries)
      continue()
    endif()
    foreach(library ${libraries})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      list(APPEND linked "${library}")
    endforeach()
  endforeach()
  set(${out} "${linked}" PARENT_SCOPE)
endfunction()

# Sets out to the link chain from target to a widget target, or to "" when there is none.
function(_tavio_widget_chain target out)
  get_property(known GLOBAL PROPERTY _tavio_widget_chain_${target} SET)
  if(known)
    get_property(chain GLOBAL PROPERTY _tavio_widget_chain_${target})
    set(${out} "${chain}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _tavio_widget_chain_${target} "")
  set(chain "")
  _tavio_linked(${target} libraries)
  foreach(library ${libraries})
    if(library IN_LIST TAVIO_WIDGET_TARGETS)
      set(chain "${target} -> ${library}")
    elseif(TARGET ${library})
      _tavio_widget_chain(${library} sub)
      if(sub)
        set(chain "${target} -> ${sub}")
      endif()
    endif()
    if(chain)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _tavio_widget_chain_${target} "${chain}")
  set(${out} "${chain}" PARENT_SCOPE)
endfunction()

# tavio_require_widget_free(TARGET ...): the configure fails when one of the targets, or a
# non-GUI test program, links the widget layer, directly or through another target. The target
# "widget_free" builds them all, as a build without the widget layer would: a widget include in
# one of them then fails to compile, because the QtWidgets headers are not on its include path.
function(tavio_require_widget_free)
  get_property(tests GLOBAL PROPERTY TAVIO_WIDGET_FREE_TESTS)
  set(targets ${ARGN} ${tests})
  foreach(target ${targets})
    if(NOT TARGET ${target})
      message(FATAL_ERROR "tavio_require_widget_free: there is no target ${target}")
    endif()
    _tavio_widget_chain(${target} chain)
    if(chain)
      message(FATAL_ERROR "${target} must not link widgets, but links them: ${chain}")
    endif()
  endforeach()
  add_custom_target(widget_free)
  add_dependencies(widget_free ${targets})
endfunction()

# Sets out to the targets defined in dir and its subdirectories.
function(_tavio_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _tavio_targets_under(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# tavio_require_floor(DIR): the configure fails when a target defined under DIR links a library
# built outside it. lib/ is the floor every program stands on: it uses none of them.
function(tavio_require_floor dir)
  _tavio_targets_under(${dir} targets)
  foreach(target ${targets})
    _tavio_linked(${target} libraries)
    foreach(library ${libraries})
      if(NOT TARGET ${library})
        continue()
      endif()
      get_target_property(imported ${library} IMPORTED)
      get_target_property(type ${library} TYPE)
      if(imported OR type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(source ${library} SOURCE_DIR)
      cmake_path(IS_PREFIX dir "${source}" NORMALIZE inside)
      if(NOT inside)
        message(FATAL_ERROR "${target} in ${dir} links ${library}, which is built in ${source}")
      endif()
    endforeach()
  endforeach()
endfunction()

# tavio_add_application_target(): the target "application" builds what the application folder
# holds and nothing more (no test, no benchmark): every program, and every step the default build
# runs to lay out the folder's data (the custom targets built by default).
function(tavio_add_application_target)
  _tavio_targets_under(${PROJECT_SOURCE_DIR} targets)
  set(parts)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
      if(folder STREQUAL TAVIO_APP_DIR)
        list(APPEND parts ${target})
      endif()
    elseif(type STREQUAL "UTILITY")
      get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
      if(NOT excluded)
        list(APPEND parts ${target})
      endif()
    endif()
  endforeach()
  add_custom_target(application)
  add_dependencies(application ${parts})
endfunction()
