# ---- doc1 over AT-SPI2 ---------------------------------------------------------
# The desktop bridge under Xvfb with a private session bus and the
# accessibility bus; pyatspi reads and drives doc1 (run_atspi.sh). Left out,
# with a note, without the bridge, xvfb-run, dbus-run-session, the bus
# launcher or python3-pyatspi, and in sanitizer builds (GLib's allocations).
if(TARGET ombrix_atspi AND TARGET doc1 AND NOT OMBRIX_SANITIZE)
  find_program(OMBRIX_XVFB_RUN xvfb-run)
  find_program(OMBRIX_DBUS_RUN_SESSION dbus-run-session)
  set(ombrix_pyatspi 1)
  if(EXISTS /usr/bin/python3)
    execute_process(COMMAND /usr/bin/python3 -c "import pyatspi" RESULT_VARIABLE ombrix_pyatspi
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(OMBRIX_XVFB_RUN AND OMBRIX_DBUS_RUN_SESSION AND EXISTS /usr/libexec/at-spi-bus-launcher
     AND ombrix_pyatspi EQUAL 0)
    add_test(NAME atspi_doc1
             COMMAND ${OMBRIX_XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${OMBRIX_DBUS_RUN_SESSION} --
                     ${CMAKE_CURRENT_SOURCE_DIR}/atspi/run_atspi.sh $<TARGET_FILE_DIR:doc1>)
    set_tests_properties(atspi_doc1 PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
  else()
    message(STATUS "AT-SPI test left out: xvfb-run, dbus-run-session, at-spi2-core or "
                   "python3-pyatspi missing")
  endif()
endif()
# ---- end of doc1 over AT-SPI2 --------------------------------------------------
