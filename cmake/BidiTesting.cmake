# Shared helpers for tests, fuzz targets and benchmarks.
find_package(GTest REQUIRED)
include(GoogleTest)

set_property(GLOBAL PROPERTY BIDI_TSAN_TESTS "")

# bidi_test(NAME SOURCES ... [LIBS ...] [ENV VAR=VALUE] [TSAN])
# One GoogleTest executable; each test case becomes a CTest test. TSAN marks the
# executable as part of the ThreadSanitizer run.
function(bidi_test name)
  cmake_parse_arguments(T "TSAN" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main pthread)
  # Discovered tests take their properties through one flat list: a value must not be a
  # list itself, so there is one label and at most one environment variable.
  list(LENGTH T_ENV env_count)
  if(env_count GREATER 1)
    message(FATAL_ERROR "bidi_test(${name}): one ENV variable at most")
  endif()
  set(props)
  if(T_ENV)
    set(props ENVIRONMENT "${T_ENV}")
  endif()
  set(labels unit)
  if(T_TSAN)
    set(labels tsan)
    set_property(GLOBAL APPEND PROPERTY BIDI_TSAN_TESTS ${name})
  endif()
  # Parameterised cases are named by their generators; printed values (with addresses)
  # would make the names long and unstable.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}" ${props})
endfunction()

# bidi_fuzz(NAME SOURCES ... [LIBS ...] [SEEDS DIR ...]) — a libFuzzer target, also run
# briefly by CTest over its seeds and over the inputs kept in fuzz/regressions/NAME, so that
# a saved crash, hang or memory blow-up fails the run until it is mended. All targets build
# with `fuzz_targets`; NAME.seeds beside the program lists its seed folders for scripts/fuzz.
function(bidi_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
  string(REPLACE ";" "\n" seed_lines "${F_SEEDS}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.seeds "${seed_lines}\n")
  # libFuzzer refuses a corpus folder that does not exist: the folder of kept inputs is
  # passed once it holds one (the glob reconfigures when a campaign adds the first).
  set(kept_dir ${PROJECT_SOURCE_DIR}/fuzz/regressions/${name})
  file(GLOB kept CONFIGURE_DEPENDS ${kept_dir}/*)
  set(inputs ${F_SEEDS})
  if(kept)
    list(APPEND inputs ${kept_dir})
  endif()
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${BIDI_FUZZ_SECONDS} -rss_limit_mb=4096
           -timeout=10 ${corpus} ${inputs})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
set(BIDI_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under CTest")

# bidi_bench(NAME SOURCES ... [LIBS ...])
function(bidi_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark pthread)
endfunction()
