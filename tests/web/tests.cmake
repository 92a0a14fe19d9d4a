# ---- the web build in a real browser -------------------------------------------
# With OMBRIX_WEB (the Makefile's build turns it on): web_build builds the web
# version into OMBRIX_WEB_BUILD with emscripten (scripts/build-web.sh, from this
# build's tools), then headless chromium runs the flows of tests/web/flows on
# the page against the headless driver's snapshots, and the page with a
# damaged WEB.VDI, and the failures the page says; then the same in headless
# firefox (WebDriver BiDi) when firefox-esr is there. Left out, with a note,
# when emscripten, chromium or python3-websockets are missing, and in
# sanitizer builds.
set(OMBRIX_WEB_BUILD ${CMAKE_SOURCE_DIR}/build-web CACHE PATH "Build folder of the web version")
if(OMBRIX_WEB AND NOT OMBRIX_SANITIZE AND TARGET doc1)
  find_program(OMBRIX_EMCMAKE emcmake)
  find_program(OMBRIX_CHROMIUM NAMES chromium chromium-browser)
  # Debian's python3, which has python3-websockets (another python3 may come first on the PATH).
  find_program(OMBRIX_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(OMBRIX_PYTHON3 python3)
  set(ombrix_websockets 1)
  if(OMBRIX_PYTHON3)
    execute_process(COMMAND ${OMBRIX_PYTHON3} -c "import websockets"
                    RESULT_VARIABLE ombrix_websockets OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT OMBRIX_EMCMAKE OR NOT OMBRIX_CHROMIUM OR NOT ombrix_websockets EQUAL 0)
    message(STATUS "Web tests left out: emscripten, chromium or python3-websockets missing")
  else()
    add_test(NAME web_build COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web.sh ${CMAKE_BINARY_DIR}
                                    ${OMBRIX_WEB_BUILD})
    set_tests_properties(web_build PROPERTIES FIXTURES_SETUP ombrix_web TIMEOUT 1800)
    set(ombrix_web_args
        ${OMBRIX_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/web/web_e2e.py
        --site ${OMBRIX_WEB_BUILD}/site --files ${OMBRIX_WEB_BUILD}/doc1-files/doc1
        --program $<TARGET_FILE:doc1> --headless-vdi ${OMBRIX_BIN_DIR}/HEADLESS.VDI
        --flows ${CMAKE_CURRENT_SOURCE_DIR}/web/flows)
    add_test(NAME web_e2e COMMAND ${ombrix_web_args} --work ${CMAKE_BINARY_DIR}/web-e2e)
    add_test(NAME web_damaged_driver
             COMMAND ${ombrix_web_args} --work ${CMAKE_BINARY_DIR}/web-damaged --damaged-driver)
    add_test(NAME web_page_failures
             COMMAND ${ombrix_web_args} --work ${CMAKE_BINARY_DIR}/web-failures --failures)
    # doc1 followed and driven from the page's accessibility tree alone.
    add_test(NAME web_access COMMAND ${OMBRIX_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/web/access_web.py
                                     --site ${OMBRIX_WEB_BUILD}/site)
    set(ombrix_web_tests web_e2e web_damaged_driver web_page_failures web_access)
    find_program(OMBRIX_FIREFOX NAMES firefox-esr firefox)
    if(OMBRIX_FIREFOX)
      add_test(NAME web_e2e_firefox
               COMMAND ${ombrix_web_args} --browser firefox --work ${CMAKE_BINARY_DIR}/web-e2e-firefox)
      add_test(NAME web_damaged_driver_firefox
               COMMAND ${ombrix_web_args} --browser firefox
                       --work ${CMAKE_BINARY_DIR}/web-damaged-firefox --damaged-driver)
      add_test(NAME web_page_failures_firefox
               COMMAND ${ombrix_web_args} --browser firefox
                       --work ${CMAKE_BINARY_DIR}/web-failures-firefox --failures)
      list(APPEND ombrix_web_tests web_e2e_firefox web_damaged_driver_firefox
           web_page_failures_firefox)
    else()
      message(STATUS "Web tests in firefox left out: firefox-esr missing")
    endif()
    # One browser at a time: the machine is small and the flows measure nothing.
    set_tests_properties(${ombrix_web_tests} PROPERTIES FIXTURES_REQUIRED ombrix_web
                         TIMEOUT 600 RUN_SERIAL TRUE)
  endif()
endif()
# ---- end of the web build in a real browser ------------------------------------

# ---- the web driver on the host ---------------------------------------------------
# Its input side, and its frame side with the little it takes from emscripten
# stood in (host/).
if(TARGET test_web)
  target_sources(test_web PRIVATE ${CMAKE_SOURCE_DIR}/drivers/web/web_events.cpp
                                  ${CMAKE_SOURCE_DIR}/drivers/web/web_video.cpp)
  target_include_directories(test_web PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/web/host)
  target_link_libraries(test_web PRIVATE ombrix_vdi_engine)
endif()
