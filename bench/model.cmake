# String soup: interning, look-up, property slots, and the block round trip.
bidi_bench(settings_soup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_soup_bench.cpp
           LIBS bidi_model)
