# Soup blocks come from cache files on disk: Load must stay inside whatever it is given.
bidi_fuzz(soup_load_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/soup_load_fuzz.cpp
          LIBS bidi_model)
