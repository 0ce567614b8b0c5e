# Build conventions shared by every folder: warnings, sanitizers, and the helpers that declare
# libraries, test executables, fuzz targets and benchmarks.

add_compile_options(-Wall -Wextra)
if(QM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QM_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QM_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # The same objects serve the tests, the benchmarks and the fuzz targets: one build instead of two.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(leveldb CONFIG REQUIRED)

# The standard headers are much of what a library source costs to parse; one precompiled copy,
# built with the libraries' own flags, serves every library.
add_library(qm_lib_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
target_precompile_headers(qm_lib_pch PRIVATE
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque> <functional>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
  <unordered_map> <unordered_set> <utility> <variant> <vector>)

# qm_library(NAME [DEPS target...] [PRIVATE_DEPS target...])
# Every .cpp in the calling folder (not below it) belongs to the library. Headers are included
# from the repository root: #include "platform/foundation/value.h".
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_precompile_headers(${name} REUSE_FROM qm_lib_pch)
    if(QM_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    # A folder whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# qm_test(NAME LABEL label LIBS target... SOURCES file...)
# One GoogleTest executable, run as one ctest test carrying the label (a single test of it:
# `build-ci/tests/<folder>/<name> --gtest_filter=Suite.Test`).
function(qm_test name)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest's headers are most of what a small test file costs to compile; one precompiled
  # copy (tests/CMakeLists.txt) serves every test executable.
  target_precompile_headers(${name} REUSE_FROM qm_test_pch)
  set(labels ${ARG_LABEL})
  if(QM_TSAN)
    list(APPEND labels tsan)
  endif()
  # One process runs the whole executable: a process per test spent most of the tests' time
  # starting sanitized processes and building again what every test shares. The fixtures reset
  # what is process-wide, so the tests of one executable cannot lean on each other.
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 1500)
endfunction()

# qm_fuzz(NAME SOURCE file LIBS target...)
# With QM_FUZZ a libFuzzer binary; otherwise a small driver that replays the files named on its
# command line, so the target still builds and its seeds still run in an ordinary build.
function(qm_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(replay ${name})
  if(QM_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # libFuzzer replays a folder once and stops when told to run nothing new.
    list(APPEND replay -runs=0)
  else()
    target_link_libraries(${name} PRIVATE qm_fuzz_driver)
  endif()
  if(QM_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    add_test(NAME fuzz_seeds_${name} COMMAND ${replay} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_seeds_${name} PROPERTIES LABELS fuzz)
  endif()
  set_property(GLOBAL APPEND PROPERTY QM_FUZZ_TARGETS ${name})
endfunction()

# qm_bench(NAME SOURCES file... LIBS target...)
function(qm_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
