# The PE resource reader over arbitrary bytes, seeded with a real language module.

bidi_fuzz(pe_resources_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pe_resources_fuzz.cpp
          LIBS bidi_platform SEEDS ${CMAKE_CURRENT_BINARY_DIR}/pe_resources_seeds)
set(pe_seed ${CMAKE_CURRENT_BINARY_DIR}/pe_resources_seeds/two_languages.LAN)
bidi_language_module(${pe_seed} ${CMAKE_SOURCE_DIR}/tests/platform/fixtures/two_languages.rc)
add_custom_target(pe_resources_fuzz_seeds DEPENDS ${pe_seed})
add_dependencies(pe_resources_fuzz pe_resources_fuzz_seeds)
