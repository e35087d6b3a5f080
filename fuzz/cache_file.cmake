# Settings cache files come from disk: ReadSection and the walk of the feature sections it
# accepts must stay inside the bytes, whatever they are. Seeded with a written cache file.
bidi_fuzz(cache_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/cache_file_fuzz.cpp
          LIBS bidi_compiler
          SEEDS ${CMAKE_CURRENT_LIST_DIR}/cache_file_seeds)
