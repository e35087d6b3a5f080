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

# A locale whose decimal separator is ",", for the tests that numbers keep their ".".
find_program(BIDI_FEATURES_LOCALEDEF localedef)
set(features_test_locales ${CMAKE_CURRENT_BINARY_DIR}/features_test_locales)
if(BIDI_FEATURES_LOCALEDEF)
  add_custom_command(OUTPUT ${features_test_locales}/de_DE.UTF-8/LC_NUMERIC
    COMMAND ${CMAKE_COMMAND} -E make_directory ${features_test_locales}
    COMMAND ${BIDI_FEATURES_LOCALEDEF} -i de_DE -f UTF-8 ${features_test_locales}/de_DE.UTF-8
    VERBATIM)
  add_custom_target(features_test_locale
    DEPENDS ${features_test_locales}/de_DE.UTF-8/LC_NUMERIC)
else()
  message(WARNING "localedef not found: the comma-locale feature tests will fail")
endif()
bidi_test(features_comma_locale_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comma_locale_tests.cpp
  LIBS bidi_features bidi_settings
  ENV LOCPATH=${features_test_locales})
if(TARGET features_test_locale)
  add_dependencies(features_comma_locale_tests features_test_locale)
endif()

# The enciphered note values, with the test OEM plug-in of the security tests loaded.
bidi_test(features_note_cipher_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/note_cipher_tests.cpp
  LIBS bidi_features bidi_settings
  ENV BIDI_OEM_PLUGIN=${CMAKE_BINARY_DIR}/tests/security/libtest_oem_plugin.so)
add_dependencies(features_note_cipher_tests test_oem_plugin)
