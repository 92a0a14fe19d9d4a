# Every benchmark that has goals ends non-zero when one is missed, so `make
# bench` names it: each runs briefly with every goal scaled to 0 (all missed).
foreach(b demo filelist ini sdl x11 vdi winstack)
  add_test(NAME Bench.${b}ExitsNonZeroOnAMissedGoal
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bench/missed_goal.sh $<TARGET_FILE:bench_${b}>)
  set_tests_properties(Bench.${b}ExitsNonZeroOnAMissedGoal PROPERTIES TIMEOUT 120)
endforeach()
