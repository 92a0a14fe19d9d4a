# ---- ombrix-keep-recording: a recording kept in an application's folder -----------
add_test(NAME tools_keep_recording
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/keep_recording_test.sh
                 ${CMAKE_SOURCE_DIR}/tools/ombrix-keep-recording)
# ---- end of ombrix-keep-recording --------------------------------------------------
