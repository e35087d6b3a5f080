# The compile pipeline, the settings manager, and ppdtool compile and dump.
find_package(nlohmann_json REQUIRED)
include(${CMAKE_SOURCE_DIR}/tests/platform/LanguageModule.cmake)

set(pipeline_sources
  ${CMAKE_CURRENT_LIST_DIR}/pipeline_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipeline_tool_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manager_test.cpp)
set(pipeline_thread_sources ${CMAKE_CURRENT_LIST_DIR}/manager_threads_test.cpp)

# The CMakeLists.txt of this directory takes every *_test.cpp into its own program; these
# need fixtures and definitions of their own, so they are not compiled there.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt)
  set_source_files_properties(${pipeline_sources} ${pipeline_thread_sources}
    DIRECTORY ${CMAKE_CURRENT_LIST_DIR} PROPERTIES HEADER_FILE_ONLY ON)
endif()

# Texts read in the ANSI code page are expected in 1252 whatever the machine's setting.
bidi_test(settings_pipeline_tests SOURCES ${pipeline_sources}
          LIBS bidi_settings bidi_ppd bidi_features nlohmann_json::nlohmann_json
          ENV BIDI_ANSI_CODEPAGE=1252)
add_dependencies(settings_pipeline_tests ppdtool)
target_compile_definitions(settings_pipeline_tests PRIVATE
  PPDTOOL_PATH="$<TARGET_FILE:ppdtool>"
  CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
if(BIDI_LANGUAGE_MODULES_FOUND)
  set(pipeline_module ${CMAKE_CURRENT_BINARY_DIR}/pipeline_modules/pipeline.LAN)
  bidi_language_module(${pipeline_module}
                       ${CMAKE_CURRENT_LIST_DIR}/fixtures/pipeline_extensions.rc)
  add_custom_target(settings_pipeline_modules DEPENDS ${pipeline_module})
  add_dependencies(settings_pipeline_tests settings_pipeline_modules)
  target_compile_definitions(settings_pipeline_tests PRIVATE
    PIPELINE_EXTENSIONS_MODULE="${pipeline_module}")
endif()

bidi_test(settings_manager_thread_tests SOURCES ${pipeline_thread_sources}
          LIBS bidi_settings bidi_ppd bidi_features TSAN)
