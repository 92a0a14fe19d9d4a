# ---- menu tests: the mkrsc reader and writer, and the mkrsc program ------------
if(TARGET test_menus)
  target_link_libraries(test_menus PRIVATE ombrix_rscsource)
  add_dependencies(test_menus mkrsc)
  target_compile_definitions(test_menus PRIVATE OMBRIX_MKRSC="$<TARGET_FILE:mkrsc>")
endif()
# ---- end of menu tests ---------------------------------------------------------
