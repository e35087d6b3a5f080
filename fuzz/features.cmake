# Feature settings are made from records read out of cache files and set from texts that
# clients and controllers send: both paths must fail cleanly on any bytes.
set(features_fuzz_exercise ${CMAKE_CURRENT_LIST_DIR}/features_exercise_fuzz.cpp)
bidi_fuzz(features_record_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/features_record_fuzz.cpp ${features_fuzz_exercise}
  LIBS bidi_features
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/features_record_seeds)
bidi_fuzz(features_text_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/features_text_fuzz.cpp ${features_fuzz_exercise}
  LIBS bidi_features
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/features_text_seeds)
