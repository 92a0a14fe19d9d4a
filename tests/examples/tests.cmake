# ---- scripted runs of the examples ---------------------------------------------
# Each example is built into build/examples/<name>/ and run there headless
# with its script.txt by the template's run-scripted.sh; the test reads the
# snapshots back with libpng.
if(TARGET test_examples)
  find_package(PNG REQUIRED)
  target_link_libraries(test_examples PRIVATE PNG::PNG)
  get_property(example_targets GLOBAL PROPERTY OMBRIX_EXAMPLE_TARGETS)
  if(example_targets)
    add_dependencies(test_examples ${example_targets})
  endif()
  target_compile_definitions(test_examples PRIVATE
                             OMBRIX_EXAMPLES_DIR="${CMAKE_BINARY_DIR}/examples")
endif()
# ---- end of scripted runs of the examples --------------------------------------
