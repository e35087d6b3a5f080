# Constraint compilation: statements to the constraint forest and its sections.
bidi_test(ppd_constraints_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/constraints_test.cpp
          LIBS bidi_ppd bidi_settings bidi_features ENV BIDI_ANSI_CODEPAGE=1252)
target_compile_definitions(ppd_constraints_test PRIVATE
  CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
