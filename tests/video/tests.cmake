# ---- the driver calls, recorded by the input tests' recording driver -----------
if(TARGET test_video)
  target_sources(test_video PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/input/input_fixture.cpp)
endif()
# ---- end of the driver calls ---------------------------------------------------
