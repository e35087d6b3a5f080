# Compile, cache-file load and the CUPS PPD library's open over the real PPD corpus.
bidi_bench(compile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_bench.cpp
           LIBS bidi_compiler)
target_compile_definitions(compile_bench PRIVATE CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
# The CUPS PPD library is a point of comparison only; without it the benchmark runs the
# other two.
find_package(Cups QUIET)
if(CUPS_FOUND)
  target_compile_definitions(compile_bench PRIVATE BIDI_BENCH_CUPS)
  target_link_libraries(compile_bench PRIVATE Cups::Cups)
  # Its PPD functions are marked deprecated in favour of the IPP Everywhere interfaces.
  target_compile_options(compile_bench PRIVATE -Wno-deprecated-declarations)
endif()
