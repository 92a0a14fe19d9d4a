# ---- mkfnt tests: the conversion code and the built STANDARD.FNT -------------
if(TARGET test_tools)
  target_link_libraries(test_tools PRIVATE ombrix_fontconv)
  target_compile_definitions(test_tools PRIVATE OMBRIX_CONSOLE_FONT="${OMBRIX_CONSOLE_FONT}")
  add_dependencies(test_tools ombrix_fonts)
endif()
# ---- end of mkfnt tests -------------------------------------------------------

# ---- mkrsc tests: the reader and writer, and the mkrsc program -----------------
if(TARGET test_tools)
  target_link_libraries(test_tools PRIVATE ombrix_rscsource)
  add_dependencies(test_tools mkrsc)
  target_compile_definitions(test_tools PRIVATE OMBRIX_MKRSC="$<TARGET_FILE:mkrsc>")
endif()
# ---- end of mkrsc tests ---------------------------------------------------------

# ---- helpcheck tests: the program on an application's files ------------------------
if(TARGET test_tools)
  add_dependencies(test_tools helpcheck)
  target_compile_definitions(test_tools PRIVATE OMBRIX_HELPCHECK="$<TARGET_FILE:helpcheck>")
endif()
# ---- end of helpcheck tests -------------------------------------------------------

# ---- ombrix-keep-recording: a recording kept in an application's folder -----------
add_test(NAME tools_keep_recording
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/keep_recording_test.sh
                 ${CMAKE_SOURCE_DIR}/tools/ombrix-keep-recording)
# ---- end of ombrix-keep-recording --------------------------------------------------

# ---- mktext: the conversion and the tool ---------------------------------------------
if(TARGET test_tools)
  target_link_libraries(test_tools PRIVATE ombrix_textconv)
  add_dependencies(test_tools mktext)
  target_compile_definitions(test_tools PRIVATE OMBRIX_MKTEXT="$<TARGET_FILE:mktext>")
endif()
# ---- end of mktext ---------------------------------------------------------------------

# ---- ombrix-replay-check with a stand-in program --------------------------------
if(TARGET test_tools AND TARGET ombrix-replay-check)
  find_package(PNG REQUIRED)
  target_link_libraries(test_tools PRIVATE PNG::PNG)
  add_dependencies(test_tools ombrix-replay-check)
endif()
# ---- end of ombrix-replay-check --------------------------------------------------
