# ---- UTF-8 literals checked while they are compiled ------------------------------
# The same file compiles without the bad literal and fails, naming the check,
# with it.
set(literal_check ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${CMAKE_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/base/literal_check.cxx)
add_test(NAME base_utf8_literal_compiles COMMAND ${literal_check})
add_test(NAME base_utf8_literal_without_cp437_byte COMMAND ${literal_check} -DBAD)
set_tests_properties(base_utf8_literal_without_cp437_byte PROPERTIES
                     PASS_REGULAR_EXPRESSION "CharacterWithoutCodePage437Byte")
# ---- end of UTF-8 literals ---------------------------------------------------------
