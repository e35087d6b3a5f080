# bidi_language_module(OUTPUT RC): builds a resource-only Windows DLL (a language module)
# from an .rc file with the mingw-w64 binutils. Sets BIDI_LANGUAGE_MODULES_FOUND.
find_program(BIDI_WINDRES x86_64-w64-mingw32-windres)
find_program(BIDI_MINGW_LD x86_64-w64-mingw32-ld)
if(BIDI_WINDRES AND BIDI_MINGW_LD)
  set(BIDI_LANGUAGE_MODULES_FOUND TRUE)
else()
  set(BIDI_LANGUAGE_MODULES_FOUND FALSE)
  message(WARNING "mingw-w64 windres/ld not found (scripts/setup installs them): "
                  "language module fixtures are not built")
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
