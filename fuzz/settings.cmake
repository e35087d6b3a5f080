# Soup blocks come from cache files on disk: Load must stay inside whatever it is given.
bidi_fuzz(soup_load_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/soup_load_fuzz.cpp
          LIBS bidi_settings bidi_features)
# Arbitrary PPDs through the whole compile, constraints included; the parser's seeds start it
# too.
bidi_fuzz(compile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_fuzz.cpp
          LIBS bidi_settings bidi_ppd bidi_features
          SEEDS ${CMAKE_CURRENT_LIST_DIR}/compile_seeds ${CMAKE_CURRENT_LIST_DIR}/ppd_seeds)
