# korvel_add_test(<name> SOURCES ... LIBS ... [THREADED] [TIMEOUT s])
#
# Builds a GoogleTest executable and registers it with ctest as one test.
# THREADED tests carry the "threaded" label and are the only ones built in
# the ThreadSanitizer configuration (target korvel_threaded_tests).
# Every test runs headless: SDL uses its offscreen video driver and its
# dummy audio driver unless a test chooses otherwise. (Without a sound card
# SDL's ALSA driver starts a device-listing thread at the lowest priority
# that every audio start then waits for; on a busy machine that thread gets
# almost no CPU time, and a test program that starts audio took many
# minutes.) Sanitizer settings are compiled into the programs
# (Tests/Support/SanitizerDefaults.c), so the drivers are all ctest passes.
if(NOT TARGET korvel_threaded_tests)
  add_custom_target(korvel_threaded_tests)
endif()

function(korvel_add_test name)
  cmake_parse_arguments(T "THREADED" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1800)
  endif()
  add_executable(${name} ${T_SOURCES})
  if(KORVEL_SANITIZE STREQUAL "address")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/SanitizerDefaults.c)
    target_link_options(${name} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  elseif(KORVEL_SANITIZE STREQUAL "thread")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Support/ThreadSanitizerDefaults.c)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test sources are mostly expanded test macros: optimising them under the
  # sanitizers doubles the build and gains nothing; the engine's own code keeps -O1.
  if(KORVEL_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_compile_definitions(${name} PRIVATE
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORVEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/Data")
  # The ThreadSanitizer build keeps the other tests as targets (so a folder may
  # still set their properties) but neither builds nor registers them.
  if(KORVEL_SANITIZE STREQUAL "thread" AND NOT T_THREADED)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(labels unit)
  if(T_THREADED)
    set(labels threaded)
    add_dependencies(korvel_threaded_tests ${name})
  endif()
  # One ctest entry per program: starting a sanitized process per test case
  # cost more than most cases themselves. Filter cases with --gtest_filter.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# korvel_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark
# program; built with the project, never run by the tests.
function(korvel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Benchmarks)
endfunction()

