# The web build (configured with emcmake, see scripts/build-web.sh): the host
# layer and the toolkit compiled to WebAssembly, the web driver WEB.VDI (a
# WebAssembly side module packed by vdipack), and programs that run in a
# page. The program runs in a worker thread of the page (it may wait without
# blocking the page); the page needs cross-origin isolation for the shared
# memory (web/serve.py sends the headers). The tools that run at build time
# (vdipack, mkrsc) and the font come from a native build.
set(OMBRIX_HOST_BIN ${CMAKE_SOURCE_DIR}/build/bin CACHE PATH
    "bin folder of a native build: vdipack, mkrsc and STANDARD.FNT")
foreach(tool vdipack mkrsc STANDARD.FNT)
  if(NOT EXISTS ${OMBRIX_HOST_BIN}/${tool})
    message(FATAL_ERROR "${OMBRIX_HOST_BIN}/${tool} missing: build natively first (make build)")
  endif()
endforeach()
set(OMBRIX_WEB_SITE ${CMAKE_BINARY_DIR}/site)  # what the server serves
set(OMBRIX_WEB_SOURCE ${CMAKE_CURRENT_LIST_DIR})

# Everything of the program's side in the worker's shared memory; the C
# library lacks sem_clockwait, which webcompat.h supplies.
target_compile_options(ombrix_options INTERFACE -pthread
                       "SHELL:-include ${CMAKE_SOURCE_DIR}/platform/web/webcompat.h")
target_link_options(ombrix_options INTERFACE -pthread)

# ---- WEB.VDI ------------------------------------------------------------------
# A side module that imports only what the program exports (the list below):
# no zero-initialised data of its own, since the module loader does not clear
# a side module's memory.
add_executable(ombrix_web_driver ${CMAKE_SOURCE_DIR}/drivers/web/web_video.cpp
               ${CMAKE_SOURCE_DIR}/drivers/web/web_events.cpp
               ${CMAKE_SOURCE_DIR}/drivers/framebuffer.cpp)
target_compile_options(ombrix_web_driver PRIVATE -O2 -pthread -fno-zero-initialized-in-bss
                       -fvisibility=hidden -fno-exceptions -fno-rtti)
target_link_options(ombrix_web_driver PRIVATE -O2 -pthread -Wno-experimental -sSIDE_MODULE=2
                    -sEXPORTED_FUNCTIONS=_ombrix_vdi_entry)
set_target_properties(ombrix_web_driver PROPERTIES OUTPUT_NAME web SUFFIX ".wasm")
set(OMBRIX_WEB_VDI ${CMAKE_BINARY_DIR}/bin/WEB.VDI)
add_custom_command(
  OUTPUT ${OMBRIX_WEB_VDI}
  COMMAND ${OMBRIX_HOST_BIN}/vdipack --module $<TARGET_FILE:ombrix_web_driver>
          --font ${OMBRIX_HOST_BIN}/STANDARD.FNT --max-color 15 --caps 1 -o ${OMBRIX_WEB_VDI}
  DEPENDS ombrix_web_driver ${OMBRIX_HOST_BIN}/vdipack ${OMBRIX_HOST_BIN}/STANDARD.FNT
  COMMENT "Packing WEB.VDI"
  VERBATIM)
add_custom_target(ombrix_web_vdi ALL DEPENDS ${OMBRIX_WEB_VDI})

# What a program exports for the driver module and the page.
set(OMBRIX_WEB_EXPORTS _main _calloc _free _emscripten_get_now _emscripten_futex_wait
    _emscripten_futex_wake _ombrix_web_attach _ombrix_web_shared)
list(JOIN OMBRIX_WEB_EXPORTS "," ombrix_web_exports)

# ombrix_web_program(<target> INI <file> [FILES <file>...] [INDEX]): the
# program <target> (an executable) as the page <target>.html in the site
# folder, with <target>.js, .wasm, .worker.js and .data: the program's folder
# /<target> with its INI file (its video= line set to WEB), WEB.VDI and
# FILES; the page's script ombrix.js beside them. INDEX: the page is also
# the site's index.html.
function(ombrix_web_program target)
  cmake_parse_arguments(W "INDEX" "INI" "FILES" ${ARGN})
  set(folder ${CMAKE_BINARY_DIR}/${target}-files/${target})
  string(TOUPPER ${target} upper)
  set(staged ${folder}/${upper}.INI ${folder}/WEB.VDI ${folder}/${target})
  add_custom_command(
    OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sed "s/^video=[A-Za-z0-9_]*/video=WEB/" ${W_INI} > ${folder}/${upper}.INI
    COMMAND ${CMAKE_COMMAND} -E copy ${OMBRIX_WEB_VDI} ${folder}/WEB.VDI
    # The program's own entry in its folder (the code itself comes with the page).
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}/${target}
    DEPENDS ${W_INI} ${OMBRIX_WEB_VDI}
    VERBATIM)
  foreach(file ${W_FILES})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${folder}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${file} ${folder}/${name}
                       DEPENDS ${file} VERBATIM)
    list(APPEND staged ${folder}/${name})
  endforeach()
  add_custom_target(${target}_web_files DEPENDS ${staged})
  add_dependencies(${target} ${target}_web_files)

  target_link_libraries(${target} PRIVATE ombrix ombrix_options)
  target_link_options(${target} PRIVATE -O2 -Wno-experimental -sPROXY_TO_PTHREAD
                      -sMAIN_MODULE=2 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=64MB
                      -sEXPORTED_FUNCTIONS=${ombrix_web_exports}
                      -sEXPORTED_RUNTIME_METHODS=ENV,FS,addFunction -sALLOW_TABLE_GROWTH
                      "SHELL:--pre-js ${OMBRIX_WEB_SOURCE}/pre.js"
                      "SHELL:--preload-file ${folder}@/${target}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${OMBRIX_WEB_SITE}
                        LINK_DEPENDS "${staged};${OMBRIX_WEB_SOURCE}/pre.js")
  set(OMBRIX_PROGRAM ${target})
  configure_file(${OMBRIX_WEB_SOURCE}/index.html ${OMBRIX_WEB_SITE}/${target}.html @ONLY)
  if(W_INDEX)
    configure_file(${OMBRIX_WEB_SOURCE}/index.html ${OMBRIX_WEB_SITE}/index.html @ONLY)
  endif()
  configure_file(${OMBRIX_WEB_SOURCE}/ombrix.js ${OMBRIX_WEB_SITE}/ombrix.js COPYONLY)
endfunction()

# ---- the example doc1 ------------------------------------------------------------
set(doc1_rsc ${CMAKE_BINARY_DIR}/doc1.rsc)
add_custom_command(OUTPUT ${doc1_rsc}
                   COMMAND ${OMBRIX_HOST_BIN}/mkrsc ${CMAKE_SOURCE_DIR}/data/doc1.mnu ${doc1_rsc}
                   DEPENDS ${OMBRIX_HOST_BIN}/mkrsc ${CMAKE_SOURCE_DIR}/data/doc1.mnu VERBATIM)
add_executable(doc1 ${CMAKE_SOURCE_DIR}/demo/doc1.cpp)
ombrix_web_program(doc1 INDEX INI ${CMAKE_SOURCE_DIR}/data/DOC1.INI
                   FILES ${doc1_rsc} ${CMAKE_SOURCE_DIR}/data/ONLINE.HLP
                         ${CMAKE_SOURCE_DIR}/data/DOC1.HLP ${OMBRIX_HOST_BIN}/STANDARD.FNT
                         ${OMBRIX_HOST_BIN}/STANDARD.FNT.LICENSE)

# ---- further programs ------------------------------------------------------------
# Folders outside this tree whose CMakeLists.txt builds a program and calls
# ombrix_web_program (docs/web.md: "An application for the web").
set(OMBRIX_WEB_APPS "" CACHE STRING "Folders of further programs for the web build")
foreach(dir ${OMBRIX_WEB_APPS})
  get_filename_component(name ${dir} NAME)
  add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/apps/${name})
endforeach()
