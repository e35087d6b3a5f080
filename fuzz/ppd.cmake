# Arbitrary bytes through the PPD parser and grouping.
bidi_fuzz(ppd_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ppd_fuzz.cpp
  LIBS bidi_ppd
  SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/ppd_seeds)
