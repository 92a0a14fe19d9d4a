# ---- end-to-end runs of a whole application on both drivers -------------------
# app_e2e opens, runs its loop, takes menu commands from a script and closes;
# run_e2e.sh gives it its files and checks what it reports. The SDL run needs
# an X display: xvfb-run provides one (the test is left out without it).
add_executable(app_e2e ${CMAKE_CURRENT_SOURCE_DIR}/app/e2e/app_e2e.cpp)
target_link_libraries(app_e2e PRIVATE ombrix ombrix_options)
set_target_properties(app_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
if(TARGET ombrix_vdi_files)
  add_dependencies(app_e2e ombrix_vdi_files)
endif()
if(TARGET ombrix_fonts)
  add_dependencies(app_e2e ombrix_fonts)
endif()
set(ombrix_e2e_script ${CMAKE_CURRENT_SOURCE_DIR}/app/e2e/run_e2e.sh)
set(ombrix_e2e_snaps ${CMAKE_BINARY_DIR}/snapshots/app)
add_test(NAME app_e2e_headless
         COMMAND ${ombrix_e2e_script} $<TARGET_FILE:app_e2e> ${OMBRIX_BIN_DIR} HEADLESS
                 ${ombrix_e2e_snaps})
set_tests_properties(app_e2e_headless PROPERTIES ENVIRONMENT "OMBRIX_CLOCK=virtual" TIMEOUT 120)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME app_e2e_sdl_xvfb
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11
                   ${ombrix_e2e_script} $<TARGET_FILE:app_e2e> ${OMBRIX_BIN_DIR} SDL
                   ${ombrix_e2e_snaps})
  set_tests_properties(app_e2e_sdl_xvfb PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
  # Under the sanitizers: the X11 client libraries and D-Bus that SDL loads keep
  # allocations past exit, which LeakSanitizer would report as ours. Leaks of
  # our own code are caught by the headless run.
  if(OMBRIX_SANITIZE)
    set_tests_properties(app_e2e_sdl_xvfb PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
# ---- end of end-to-end runs ------------------------------------------------------
