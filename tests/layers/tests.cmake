# The layer order for the include check, from the top CMakeLists.txt.
string(REPLACE ";" "\\;" ombrix_layers_arg "${OMBRIX_LAYERS}")
target_compile_definitions(test_layers PRIVATE "OMBRIX_LAYERS=\"${ombrix_layers_arg}\"")
