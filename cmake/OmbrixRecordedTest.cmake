# ombrix_add_recorded_test(<target> SCRIPT <file> [NAME <test>] [DIR <folder>]
#                          [VIDEO <driver>] [CLOCK virtual|real] [TIMEOUT <s>]
#                          [EXIT_CODE <n>])
#
# A CTest test that replays a recorded session (OMBRIX_RECORD) with the
# application <target> on the headless driver and compares every `snap` of
# the replay with the picture recorded beside SCRIPT (ombrix-replay-check).
# DIR is the folder the application runs in (a fresh copy of it; default: the
# folder of the target's program); VIDEO the driver for its INI's video= line
# (default HEADLESS); CLOCK the replay's clock (default virtual). NAME
# defaults to <target>_replay_<script name>.
#
# Found as the target ombrix-replay-check inside the Ombrix build, beside this
# file's package otherwise (P/bin/ombrix-replay-check).
include_guard(GLOBAL)
set(_ombrix_recorded_test_dir ${CMAKE_CURRENT_LIST_DIR})

function(ombrix_add_recorded_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT;NAME;DIR;VIDEO;CLOCK;TIMEOUT;EXIT_CODE" "")
  if(NOT arg_SCRIPT)
    message(FATAL_ERROR "ombrix_add_recorded_test(${target}): SCRIPT is missing")
  endif()
  get_filename_component(script ${arg_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${script})
    message(FATAL_ERROR "ombrix_add_recorded_test(${target}): no recording ${script}")
  endif()
  get_filename_component(stem ${script} NAME_WE)
  if(NOT arg_NAME)
    set(arg_NAME ${target}_replay_${stem})
  endif()
  if(TARGET ombrix-replay-check)
    set(check $<TARGET_FILE:ombrix-replay-check>)
  else()
    find_program(OMBRIX_REPLAY_CHECK ombrix-replay-check
                 HINTS ${_ombrix_recorded_test_dir}/../../../bin REQUIRED)
    set(check ${OMBRIX_REPLAY_CHECK})
  endif()
  set(options --video HEADLESS --clock virtual --out ${CMAKE_CURRENT_BINARY_DIR}/${arg_NAME})
  if(arg_VIDEO)
    list(APPEND options --video ${arg_VIDEO})
  endif()
  if(arg_CLOCK)
    list(APPEND options --clock ${arg_CLOCK})
  endif()
  if(arg_DIR)
    get_filename_component(dir ${arg_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND options --dir ${dir})
  endif()
  if(arg_TIMEOUT)
    list(APPEND options --timeout ${arg_TIMEOUT})
  endif()
  if(arg_EXIT_CODE)
    list(APPEND options --exit-code ${arg_EXIT_CODE})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${check} ${options} ${script} $<TARGET_FILE:${target}>)
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT 300)
endfunction()
