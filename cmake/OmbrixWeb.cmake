# ombrix_web_program: a program built with emscripten as a web page. Used by
# the toolkit's own web build (web/web.cmake) and, installed, by an
# application's web build (OmbrixConfig.cmake under emscripten). Expects
#   OMBRIX_WEB_PAGE_DIR  the page's files: index.html, ombrix.js, pre.js
#   OMBRIX_WEB_VDI       the packed web driver WEB.VDI
#   OMBRIX_WEB_VDI_TARGET  the target that makes WEB.VDI (in the tree; empty installed)
#   OMBRIX_WEB_SITE      the folder the server serves (default: <build>/site)
include_guard(GLOBAL)
if(NOT OMBRIX_WEB_SITE)
  set(OMBRIX_WEB_SITE ${CMAKE_BINARY_DIR}/site)
endif()

# What a program exports for the driver module and the page.
set(OMBRIX_WEB_EXPORTS _main _calloc _free _emscripten_get_now _emscripten_futex_wait
    _emscripten_futex_wake _ombrix_web_attach _ombrix_web_shared _ombrix_web_main_returned
    _ombrix_access_seq _ombrix_access_text _ombrix_access_request)

# ombrix_web_program(<target> INI <file> [FILES <file>...] [INDEX]): the
# program <target> (an executable) as the page <target>.html in the site
# folder, with <target>.js, .wasm, .worker.js and .data: the program's folder
# /<target> with its INI file (its video= line set to WEB), WEB.VDI and
# FILES; the page's script ombrix.js beside them. INDEX: the page is also
# the site's index.html.
function(ombrix_web_program target)
  cmake_parse_arguments(W "INDEX" "INI" "FILES" ${ARGN})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-files/${target})
  string(TOUPPER ${target} upper)
  get_filename_component(ini ${W_INI} ABSOLUTE)
  set(staged ${folder}/${upper}.INI ${folder}/WEB.VDI ${folder}/${target})
  add_custom_command(
    OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sed "s/^video=[A-Za-z0-9_]*/video=WEB/" ${ini} > ${folder}/${upper}.INI
    COMMAND ${CMAKE_COMMAND} -E copy ${OMBRIX_WEB_VDI} ${folder}/WEB.VDI
    # The program's own entry in its folder (the code itself comes with the page).
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}/${target}
    DEPENDS ${ini} ${OMBRIX_WEB_VDI}
    VERBATIM)
  foreach(file ${W_FILES})
    get_filename_component(src ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${folder}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${src} ${folder}/${name}
                       DEPENDS ${src} VERBATIM)
    list(APPEND staged ${folder}/${name})
  endforeach()
  add_custom_target(${target}_web_files DEPENDS ${staged})
  # A file made in another folder is no rule of this one: its target goes first.
  if(OMBRIX_WEB_VDI_TARGET)
    add_dependencies(${target}_web_files ${OMBRIX_WEB_VDI_TARGET})
  endif()
  add_dependencies(${target} ${target}_web_files)

  target_link_libraries(${target} PRIVATE Ombrix::ombrix)
  list(JOIN OMBRIX_WEB_EXPORTS "," exports)
  target_link_options(${target} PRIVATE -O2 -Wno-experimental -sPROXY_TO_PTHREAD
                      -sMAIN_MODULE=2 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=64MB
                      -sEXPORTED_FUNCTIONS=${exports}
                      -sEXPORTED_RUNTIME_METHODS=ENV,FS,addFunction,UTF8ToString,stringToUTF8,lengthBytesUTF8
                      -sALLOW_TABLE_GROWTH
                      "SHELL:--pre-js ${OMBRIX_WEB_PAGE_DIR}/pre.js"
                      "SHELL:--preload-file ${folder}@/${target}")
  # A main module that loads the driver module: its code position-independent.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                        RUNTIME_OUTPUT_DIRECTORY ${OMBRIX_WEB_SITE}
                        LINK_DEPENDS "${staged};${OMBRIX_WEB_PAGE_DIR}/pre.js")
  set(OMBRIX_PROGRAM ${target})
  configure_file(${OMBRIX_WEB_PAGE_DIR}/index.html ${OMBRIX_WEB_SITE}/${target}.html @ONLY)
  if(W_INDEX)
    configure_file(${OMBRIX_WEB_PAGE_DIR}/index.html ${OMBRIX_WEB_SITE}/index.html @ONLY)
  endif()
  configure_file(${OMBRIX_WEB_PAGE_DIR}/ombrix.js ${OMBRIX_WEB_SITE}/ombrix.js COPYONLY)
endfunction()
