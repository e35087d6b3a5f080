# Fixtures that several test directories build: language modules and a decimal-comma locale.
# scripts/setup installs what they need, so a missing tool is a configuration error rather
# than tests that silently go unbuilt.

# bidi_language_module(OUTPUT RC): a resource-only Windows DLL (a language module) built
# from an .rc file with the mingw-w64 binutils.
find_program(BIDI_WINDRES x86_64-w64-mingw32-windres)
find_program(BIDI_MINGW_LD x86_64-w64-mingw32-ld)
if(NOT BIDI_WINDRES OR NOT BIDI_MINGW_LD)
  message(FATAL_ERROR "mingw-w64 windres/ld not found: run scripts/setup")
endif()

function(bidi_language_module output rc)
  get_filename_component(stem ${output} NAME_WE)
  get_filename_component(dir ${output} DIRECTORY)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${stem}.res.o)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${BIDI_WINDRES} --preprocessor=cat ${rc} -O coff -o ${object}
    COMMAND ${BIDI_MINGW_LD} --dll -e 0 -o ${output} ${object}
    DEPENDS ${rc}
    VERBATIM)
endfunction()

# A locale whose decimal separator is ",": tests run with LOCPATH=${BIDI_TEST_LOCPATH} and
# check that numbers keep their "." under de_DE.UTF-8. bidi_use_test_locale(TARGET) builds
# it before the test program.
find_program(BIDI_LOCALEDEF localedef)
if(NOT BIDI_LOCALEDEF)
  message(FATAL_ERROR "localedef not found: run scripts/setup")
endif()
set(BIDI_TEST_LOCPATH ${CMAKE_BINARY_DIR}/test-locales)
add_custom_command(OUTPUT ${BIDI_TEST_LOCPATH}/de_DE.UTF-8/LC_NUMERIC
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BIDI_TEST_LOCPATH}
  COMMAND ${BIDI_LOCALEDEF} -i de_DE -f UTF-8 ${BIDI_TEST_LOCPATH}/de_DE.UTF-8
  VERBATIM)
add_custom_target(bidi_test_locale DEPENDS ${BIDI_TEST_LOCPATH}/de_DE.UTF-8/LC_NUMERIC)

function(bidi_use_test_locale target)
  add_dependencies(${target} bidi_test_locale)
endfunction()
