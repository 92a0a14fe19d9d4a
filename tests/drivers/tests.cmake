# ---- mkfnt tests: the conversion code and the built STANDARD.FNT -------------
if(TARGET test_drivers)
  target_link_libraries(test_drivers PRIVATE ombrix_fontconv)
  target_compile_definitions(test_drivers PRIVATE OMBRIX_CONSOLE_FONT="${OMBRIX_CONSOLE_FONT}")
  add_dependencies(test_drivers ombrix_fonts)
endif()
# ---- end of mkfnt tests -------------------------------------------------------

# ---- SDL driver tests: the test pushes events into the driver's SDL ----------
if(TARGET test_drivers)
  find_package(SDL2 REQUIRED)
  target_link_libraries(test_drivers PRIVATE SDL2::SDL2)
endif()
# ---- end of SDL driver tests ----------------------------------------------------
