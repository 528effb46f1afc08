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
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zeb_defaults(${name})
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
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endforeach()
endfunction()
