# ---- driver and binding tests: libpng to read snapshots back, a module ---------
# ---- without an entry function for the binding's refusals, and one that the ----
# ---- system never unloads --------------------------------------------------------
find_package(PNG REQUIRED)
add_library(ombrix_test_noentry MODULE ${CMAKE_CURRENT_SOURCE_DIR}/drivers/modules/noentry.cpp)
target_compile_options(ombrix_test_noentry PRIVATE -Os -fvisibility=hidden)
target_link_options(ombrix_test_noentry PRIVATE -s)
add_library(ombrix_test_nodelete MODULE ${CMAKE_CURRENT_SOURCE_DIR}/drivers/modules/nodelete.cpp)
target_compile_options(ombrix_test_nodelete PRIVATE -Os -fvisibility=hidden)
target_link_options(ombrix_test_nodelete PRIVATE -s -Wl,-z,nodelete)
# The engine itself too, for the tests of its changed area.
target_link_libraries(test_drivers PRIVATE PNG::PNG ombrix_vdi_engine)
add_dependencies(test_drivers ombrix_test_noentry ombrix_test_nodelete vdipack mkfnt)
target_compile_definitions(test_drivers PRIVATE
                           OMBRIX_NOENTRY_MODULE="$<TARGET_FILE:ombrix_test_noentry>"
                           OMBRIX_NODELETE_MODULE="$<TARGET_FILE:ombrix_test_nodelete>")
# ---- end of driver and binding tests -------------------------------------------

# ---- vdipack's fonts: mkfnt run on the console font --------------------------
if(TARGET test_drivers)
  target_compile_definitions(test_drivers PRIVATE OMBRIX_CONSOLE_FONT="${OMBRIX_CONSOLE_FONT}")
  add_dependencies(test_drivers ombrix_fonts)
endif()
# ---- end of vdipack's fonts ---------------------------------------------------

# ---- SDL driver tests: the test pushes events into the driver's SDL ----------
if(TARGET test_drivers)
  find_package(SDL2 REQUIRED)
  target_link_libraries(test_drivers PRIVATE SDL2::SDL2)
  # The window's picture once more in a real X window on a virtual display,
  # read back from the X server, at scales 1 to 3.
  # The tests' own X client (xclient.cpp) is always built, as X11.VDI is.
  find_package(X11 REQUIRED)
  target_link_libraries(test_drivers PRIVATE X11::X11 X11::Xfixes)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    target_compile_definitions(test_drivers PRIVATE OMBRIX_TEST_X11=1)
    # Both window drivers in one table (window_test.cpp), at scales 1 to 3.
    foreach(scale 1 2 3)
      add_test(NAME drivers_window_xvfb_scale${scale}
               COMMAND ${XVFB_RUN} -a -s "-screen 0 2048x1600x24" env DRIVERS_TEST_XWINDOW=1
                       OMBRIX_TEST_SCALE=${scale} $<TARGET_FILE:test_drivers>
                       --gtest_filter=*/WindowDriver.*:*/X11Window.*)
      set_tests_properties(drivers_window_xvfb_scale${scale} PROPERTIES TIMEOUT 300
                                                                       RUN_SERIAL TRUE)
      if(OMBRIX_SANITIZE)
        set_tests_properties(drivers_window_xvfb_scale${scale}
                             PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
      endif()
    endforeach()
  endif()
endif()
# ---- end of SDL driver tests ----------------------------------------------------
