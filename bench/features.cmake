# Feature code of note, range and option settings.
bidi_bench(features_code_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/features_code_bench.cpp
           LIBS bidi_features)
