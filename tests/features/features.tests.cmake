# Tests of the feature-setting base, factory and classes, with hand-built setting records.
bidi_test(features_settings_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/feature_code_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_setting_factory_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_opt_setting_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_range_setting_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_note_setting_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_soup_setting_tests.cpp
  LIBS bidi_features bidi_settings)
