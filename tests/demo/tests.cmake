# ---- end-to-end runs of the example program doc1 ------------------------------
# The tests copy build/demo (the program, its files and drivers) and run the
# real doc1 in the copy; snapshots are read back with libpng.
if(TARGET test_demo AND TARGET doc1)
  find_package(PNG REQUIRED)
  target_link_libraries(test_demo PRIVATE PNG::PNG)
  add_dependencies(test_demo doc1 ombrix_demo_files ombrix-replay-check)
  target_compile_definitions(test_demo PRIVATE OMBRIX_DEMO_DIR="$<TARGET_FILE_DIR:doc1>")
endif()
# ---- end of end-to-end runs -------------------------------------------------------

# ---- a session recorded in doc1's window, kept as a test --------------------------
# demo/recorded/session.txt was recorded with OMBRIX_RECORD in the SDL window
# (tests/demo/record_session.sh under Xvfb), its pictures beside it. The
# replay runs in a copy of a folder with the files the session's folder had
# (doc1 is copied in by the check).
if(TARGET doc1 AND TARGET ombrix-replay-check)
  include(${CMAKE_SOURCE_DIR}/cmake/OmbrixRecordedTest.cmake)
  set(ombrix_recorded_dir ${CMAKE_BINARY_DIR}/tests/recorded-doc1)
  set(recorded_files "")
  foreach(file DOC1.INI doc1.rsc ONLINE.HLP DOC1.HLP HEADLESS.VDI SDL.VDI)
    add_custom_command(OUTPUT ${ombrix_recorded_dir}/${file}
                       COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/demo/${file}
                               ${ombrix_recorded_dir}/${file}
                       DEPENDS ombrix_demo_files VERBATIM)
    list(APPEND recorded_files ${ombrix_recorded_dir}/${file})
  endforeach()
  add_custom_target(ombrix_recorded_doc1 ALL DEPENDS ${recorded_files})
  ombrix_add_recorded_test(doc1 SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/demo/recorded/session.txt
                           DIR ${ombrix_recorded_dir})
endif()
# ---- end of the recorded session ---------------------------------------------------
