# Sections and the settings cache file. The CMakeLists.txt of this directory takes every
# *_test.cpp into its own program; this test is registered here only when it has not.
set(cfg_settings_test_source ${CMAKE_CURRENT_LIST_DIR}/cfg_settings_test.cpp)
set(cfg_settings_test_listed FALSE)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt)
  get_property(cfg_settings_dir_targets DIRECTORY ${CMAKE_CURRENT_LIST_DIR}
               PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS cfg_settings_dir_targets)
    get_target_property(target_sources ${target} SOURCES)
    if(cfg_settings_test_source IN_LIST target_sources)
      set(cfg_settings_test_listed TRUE)
    endif()
  endforeach()
endif()
if(NOT cfg_settings_test_listed)
  bidi_test(cfg_settings_tests SOURCES ${cfg_settings_test_source}
            LIBS bidi_settings bidi_ppd bidi_features)
endif()
