# Shared compile settings of every target: warnings as errors, Qt's safety defines, sanitizers; by
# compiler: GCC and Clang (Linux, and MinGW on Windows), or MSVC.

if(MSVC)
  # Sources are UTF-8 (Chinese texts); standard conformance as GCC's.
  set(ZEB_WARNINGS /W4 /WX /utf-8 /permissive-)
else()
  set(ZEB_WARNINGS -Wall -Wextra -Wundef -Wformat=2 -Wnon-virtual-dtor -Woverloaded-virtual -Werror)
endif()
set(ZEB_QT_DEFINES
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# The division's results must be the same for a seed on every machine: no multiply-add fusion, which
# a build for a processor with FMA would otherwise do and which changes the last bits of the figures.
if(MSVC)
  set(ZEB_FLOAT_OPTIONS /fp:precise) # contracts nothing unless /fp:contract is given
else()
  set(ZEB_FLOAT_OPTIONS -ffp-contract=off)
endif()

function(zeb_defaults target)
  target_compile_options(${target} PRIVATE ${ZEB_WARNINGS} ${ZEB_FLOAT_OPTIONS})
  target_compile_definitions(${target} PRIVATE ${ZEB_QT_DEFINES})
  if(ZEB_SANITIZE AND MSVC)
    target_compile_options(${target} PRIVATE /fsanitize=address) # MSVC has no UndefinedBehaviorSanitizer
  elseif(ZEB_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# zeb_library(NAME DIRS dir... DEPS lib...): a static library from every .cpp of the given folders.
function(zeb_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  add_dependencies(${name} zeb_layers)
  zeb_defaults(${name})
endfunction()

# The headers the test programs precompile (ZEB_PCH): the framework and the Qt classes most of them
# use. Project headers stay out, so that editing one rebuilds no precompiled header.
set(ZEB_PCH_GTEST <gtest/gtest.h> <QByteArray> <QList> <QString> <QStringList> <algorithm> <functional>
  <memory> <optional> <string> <vector>)
set(ZEB_PCH_QT <QtTest/QtTest> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox>
  <QLabel> <QLineEdit> <QListWidget> <QPushButton> <QTableView> <QTreeWidget> <QVBoxLayout>
  <functional> <memory> <vector>)

# zeb_test_pch(NAME LIBS lib... HEADERS header...): a target that only compiles a precompiled header
# with the test programs' flags, for zeb_tests to reuse: one header compile for all the programs of a
# kind instead of one each.
function(zeb_test_pch name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ZEB_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zeb_defaults(${name})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# zeb_tests(DIR dir LIBS lib... [QT]): one test program per *_test.cpp of the folder, each a CTest test
# on the offscreen platform. GoogleTest programs are named <folder>_<stem>; with QT they are Qt Test
# programs (each has its own QTEST_MAIN) named gui_<folder>_<stem>.
# Test programs find their fixtures through ZEB_TEST_DATA (tests/data).
function(zeb_tests)
  cmake_parse_arguments(ARG "QT" "DIR" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  get_filename_component(area ${ARG_DIR} NAME)
  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    if(ARG_QT)
      set(exe gui_${area}_${stem})
      add_executable(${exe} ${src})
      set_target_properties(${exe} PROPERTIES AUTOMOC ON)
      target_link_libraries(${exe} PRIVATE ${ARG_LIBS} Qt6::Test)
    else()
      set(exe ${area}_${stem})
      add_executable(${exe} ${src})
      target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    target_compile_definitions(${exe} PRIVATE ZEB_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    zeb_defaults(${exe})
    if(ZEB_PCH)
      if(ARG_QT)
        target_precompile_headers(${exe} REUSE_FROM zeb_pch_qttest)
      else()
        target_precompile_headers(${exe} REUSE_FROM zeb_pch_gtest)
      endif()
    endif()
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endforeach()
endfunction()
