# Arbitrary PPDs through the whole compile, constraints included; the parser's seeds start it
# too.
bidi_fuzz(compile_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_fuzz.cpp
          LIBS bidi_compiler
          SEEDS ${CMAKE_CURRENT_LIST_DIR}/compile_seeds ${CMAKE_CURRENT_LIST_DIR}/ppd_seeds)
