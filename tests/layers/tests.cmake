# The layer order for the include check, and the platform's rooms and public
# headers, from the top CMakeLists.txt.
string(REPLACE ";" "\\;" ombrix_layers_arg "${OMBRIX_LAYERS}")
string(REPLACE ";" "\\;" ombrix_rooms_arg "${OMBRIX_PLATFORM_ROOMS}")
string(REPLACE ";" "\\;" ombrix_public_arg "${OMBRIX_PLATFORM_PUBLIC}")
target_compile_definitions(test_layers PRIVATE "OMBRIX_LAYERS=\"${ombrix_layers_arg}\""
                           "OMBRIX_PLATFORM_ROOMS=\"${ombrix_rooms_arg}\""
                           "OMBRIX_PLATFORM_PUBLIC=\"${ombrix_public_arg}\"")
