# The functions that a folder's CMakeLists.txt calls. A target takes every .cc file of its folder
# and of the sub-folders that have no CMakeLists.txt of their own. All of them accept:
#   DEPS      the project's libraries and the vn:: third parties that the code uses
#   SOURCES   these files in place of the folder's
#   OPTIMIZE  optimise in every preset: for code that is too slow without
#   NO_PCH    no precompiled header: for a target with compiler options of its own

include(GoogleTest)

include_directories(${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated/include)
link_libraries(fmt::fmt Threads::Threads)

set(vn_common_headers
    <algorithm> <array> <atomic> <bit> <chrono> <cmath> <condition_variable> <cstdint> <cstring>
    <deque> <filesystem> <functional> <map> <memory> <mutex> <optional> <span> <string>
    <string_view> <thread> <unordered_map> <utility> <vector> <fmt/format.h>)
# The one unit of targets whose code all lies in other targets' objects. It defines nothing and has
# nothing to debug, so it is built without debug information: GCC 12 records the compile folder of
# a unit that defines nothing in full, past the prefix maps, once ThreadSanitizer gives it a
# constructor. A source's options hold in one folder's targets, so each folder that builds the unit
# sets them.
set(vn_empty_source ${PROJECT_BINARY_DIR}/generated/empty.cc)
file(CONFIGURE OUTPUT ${vn_empty_source} CONTENT "")
function(vn_build_empty_source_in target)
  set_source_files_properties(${vn_empty_source} TARGET_DIRECTORY ${target}
                              PROPERTIES COMPILE_OPTIONS -g0)
endfunction()
add_library(pch_product OBJECT ${vn_empty_source})
vn_build_empty_source_in(pch_product)
target_precompile_headers(pch_product PRIVATE ${vn_common_headers})
add_library(pch_test OBJECT ${vn_empty_source})
target_precompile_headers(pch_test PRIVATE ${vn_common_headers} <gmock/gmock.h> <gtest/gtest.h>)
target_link_libraries(pch_test PRIVATE GTest::gmock)

add_library(qorruntime SHARED ${vn_empty_source})
target_link_libraries(qorruntime PRIVATE ${CMAKE_DL_LIBS}
                      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${VN_IMGUI_LIBRARY}>")

set(vn_program_exports ${PROJECT_SOURCE_DIR}/cmake/exports/program.map)
set(vn_benchmark_list ${PROJECT_BINARY_DIR}/benchmarks.txt)
file(WRITE ${vn_benchmark_list} "")
add_custom_target(bench)

function(vn_folder_sources folder out)
  set(sources)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${folder}/*.cc)
  file(GLOB_RECURSE lists ${folder}/CMakeLists.txt)
  list(REMOVE_ITEM lists ${folder}/CMakeLists.txt)
  foreach(source ${nested})
    set(owned TRUE)
    foreach(list ${lists})
      cmake_path(GET list PARENT_PATH other)
      cmake_path(IS_PREFIX other ${source} taken)
      if(taken)
        set(owned FALSE)
      endif()
    endforeach()
    if(owned)
      list(APPEND sources ${source})
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Applies the common arguments, which the caller has parsed into arg_*.
function(vn_configure name)
  if(NOT arg_SOURCES)
    vn_folder_sources(${CMAKE_CURRENT_SOURCE_DIR} arg_SOURCES)
  endif()
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${vn_empty_source})
    vn_build_empty_source_in(${name})
  endif()
  target_sources(${name} PRIVATE ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  if(NOT arg_INTO STREQUAL runtime)
    target_link_libraries(${name} PUBLIC qorruntime)
  endif()

  set(pch pch_product)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder MATCHES "^src/")
    # For "sample/...", "tests/support/..." and "bench/support/...", which src/ must not see.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  if(folder MATCHES "^tests/")
    target_link_libraries(${name} PUBLIC GTest::gmock)
    set(pch pch_test)
  endif()
  if(arg_OPTIMIZE)
    target_compile_options(${name} PRIVATE -O2)
  elseif(NOT arg_NO_PCH)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
endfunction()

function(vn_executable name)
  add_executable(${name})
  # Compiled like the libraries, so that it can share their precompiled header.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIC)
  vn_configure(${name})
  if(arg_EXPORTS)
    # The plug-in binds these, whether or not the executable calls them itself.
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:qor_graphics_guest_layout>)
    vn_export(${name} ${vn_program_exports})
  endif()
endfunction()

# Lets the target export the symbols that the version script lists, and no others.
function(vn_export name script)
  target_link_options(${name} PRIVATE -Wl,--export-dynamic -Wl,--version-script=${script})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

function(vn_add_to_group group name)
  if(NOT TARGET ${group})
    add_custom_target(${group})
  endif()
  add_dependencies(${group} ${name})
endfunction()

# vn_library(NAME [INTO runtime | INTO program plugin])
# INTO names the deliverables that take all of the library's objects, since flags, hooks and
# replacements register by being linked. Every target outside the runtime links the runtime.
function(vn_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OPTIMIZE;NO_PCH" "" "INTO;DEPS;SOURCES")
  if(arg_INTO STREQUAL runtime)
    add_library(${name} OBJECT)
    target_link_libraries(qorruntime PRIVATE ${name})
  else()
    add_library(${name} STATIC)
    set_target_properties(${name} PROPERTIES VN_DEPS "${arg_DEPS}")
    foreach(deliverable ${arg_INTO})
      set_property(GLOBAL APPEND PROPERTY VN_INTO_${deliverable} ${name})
    endforeach()
  endif()
  vn_configure(${name})
endfunction()

# vn_tool(NAME [EXPORTS]): a program that the build or a test runs and that is not delivered.
function(vn_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OPTIMIZE;NO_PCH;EXPORTS" "" "DEPS;SOURCES")
  vn_executable(${name})
endfunction()

# Gives the cases that CTest finds in the test program all of `labels`. gtest_discover_tests
# passes no list in its PROPERTIES, so the labels are set by a file that CTest reads after the
# cases are found.
function(vn_label_discovered_tests name labels)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(CONFIGURE OUTPUT ${file} CONTENT [[
foreach(case IN LISTS @name@_TESTS)
  set_tests_properties("${case}" PROPERTIES LABELS "@labels@")
endforeach()
]] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# vn_test(NAME AREA label [WINDOW] [NEWER_DRIVER] [EXPORTS] [SERIAL] [TIMEOUT seconds]
#         [NEEDS target...])
# Each case runs in a process of its own, headless.
#   WINDOW        each case gets an X server of its own
#   NEWER_DRIVER  the suites named *NewerDriver* run on the newer software Vulkan driver; each of
#                 their cases begins with test::RunHereOnTheNewerDriver, which also takes it there
#                 when the program is run whole
#   EXPORTS       exports what the program exports, as the plug-in and interposition need
#   NEEDS         targets that the test runs or loads; they lie in test::BinaryDir()
#   TIMEOUT       for each case, in place of the usual limit: for journeys through the program;
#                 under a sanitizer a case that runs the program has three times its limit
#   SERIAL        each case runs alone: for cases whose input rules follow the program's frame rate
# A test that needs neither the program nor the title is also labelled `unit`: CI runs those
# under a sanitizer as well.
# A case that runs the program (NEEDS varnok) counts as three processors, so that a parallel run
# does not start more of them than the software driver can draw for in time.
function(vn_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OPTIMIZE;NO_PCH;EXPORTS;WINDOW;NEWER_DRIVER;SERIAL"
                        "AREA;TIMEOUT"
                        "DEPS;SOURCES;NEEDS")
  list(APPEND arg_DEPS test_support GTest::gmock_main)
  vn_executable(${name})
  if(arg_NEEDS)
    add_dependencies(${name} ${arg_NEEDS})
  endif()
  vn_add_to_group(tests-${arg_AREA} ${name})
  set(labels ${arg_AREA})
  if(NOT varnok IN_LIST arg_NEEDS)
    vn_add_to_group(tests-unit ${name})
    list(APPEND labels unit)
  endif()
  if(VN_SANITIZE MATCHES address)
    add_dependencies(${name} keep_loaded)
  endif()

  set(launcher ${PROJECT_SOURCE_DIR}/scripts/headless)
  if(NOT arg_WINDOW)
    list(APPEND launcher --no-display)
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(properties LABELS ${arg_AREA})
  set(timeout ${arg_TIMEOUT})
  # Under a sanitizer the program runs several times slower, and a journey through it takes that
  # much longer than its limit allows elsewhere.
  if(VN_SANITIZE AND varnok IN_LIST arg_NEEDS)
    if(NOT timeout)
      # The test presets' usual limit.
      set(timeout 300)
    endif()
    math(EXPR timeout "${timeout} * 3")
  endif()
  if(timeout)
    list(APPEND properties TIMEOUT ${timeout})
  endif()
  if(arg_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  # A case that runs the program counts as three processors, so that a parallel run starts no more
  # of them than the software driver can serve. Under a sanitizer each such program holds about
  # 5 GB, and memory runs out before the processors do.
  if(varnok IN_LIST arg_NEEDS)
    if(VN_SANITIZE)
      list(APPEND properties PROCESSORS 5)
    else()
      list(APPEND properties PROCESSORS 3)
    endif()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       TEST_FILTER -*NewerDriver* TEST_PREFIX ${name}.
                       PROPERTIES ${properties})
  vn_label_discovered_tests(${name} "${labels}")
  if(arg_NEWER_DRIVER)
    add_test(NAME ${name}.NewerDriver
             COMMAND ${launcher} ${PROJECT_SOURCE_DIR}/scripts/with-newer-driver
                     $<TARGET_FILE:${name}> --gtest_filter=*NewerDriver*)
    set_tests_properties(${name}.NewerDriver PROPERTIES LABELS "${labels}" SKIP_RETURN_CODE 77)
  endif()
endfunction()

# vn_fuzz(NAME [READERS file...] [DEPS library...]): the libFuzzer entry fuzz_NAME from NAME.cc,
# built only with VN_FUZZ; scripts/fuzz runs it. READERS are sources under src/ that the entry
# compiles itself, for a reader whose library holds more than the fuzz compiler takes.
function(vn_fuzz name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "READERS;DEPS")
  if(NOT VN_FUZZ)
    return()
  endif()
  list(TRANSFORM arg_READERS PREPEND ${PROJECT_SOURCE_DIR}/src/)
  set(arg_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cc ${arg_READERS})
  vn_executable(fuzz_${name})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  vn_add_to_group(fuzz fuzz_${name})
endfunction()

# vn_bench(NAME AREA label [EXPORTS] [NEEDS target...]): run by scripts/bench.
function(vn_bench name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OPTIMIZE;NO_PCH;EXPORTS" "AREA" "DEPS;SOURCES;NEEDS")
  list(APPEND arg_DEPS bench_support)
  vn_executable(${name})
  if(arg_NEEDS)
    add_dependencies(${name} ${arg_NEEDS})
  endif()
  vn_add_to_group(bench ${name})
  vn_add_to_group(bench-${arg_AREA} ${name})
  file(APPEND ${vn_benchmark_list} "${arg_AREA} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}\n")
endfunction()
