# Parse + group over the real PPD corpus, in bytes per second.
bidi_bench(ppd_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ppd_bench.cpp LIBS bidi_ppd)
target_compile_definitions(ppd_bench PRIVATE CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
