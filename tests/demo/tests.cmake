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
