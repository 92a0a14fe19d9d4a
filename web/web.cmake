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
set(OMBRIX_WEB_SOURCE ${CMAKE_CURRENT_LIST_DIR})

# Everything of the program's side in the worker's shared memory; the C
# library lacks sem_clockwait, which webcompat.h supplies.
# Only for the toolkit's own sources (an application's build needs none of it;
# the installed package has no such header): clang takes -include joined.
target_compile_options(ombrix_options INTERFACE -pthread
                       "$<BUILD_INTERFACE:-include${CMAKE_SOURCE_DIR}/platform/web/webcompat.h>")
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

# The page of a program (cmake/OmbrixWeb.cmake, installed with the web build).
set(OMBRIX_WEB_PAGE_DIR ${OMBRIX_WEB_SOURCE})
set(OMBRIX_WEB_VDI_TARGET ombrix_web_vdi)
add_library(Ombrix::ombrix ALIAS ombrix)
include(${CMAKE_SOURCE_DIR}/cmake/OmbrixWeb.cmake)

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
# They build with the warnings they ask for: -Werror is the toolkit's own.
get_directory_property(ombrix_app_options COMPILE_OPTIONS)
list(REMOVE_ITEM ombrix_app_options -Werror)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${ombrix_app_options}")
foreach(dir ${OMBRIX_WEB_APPS})
  get_filename_component(name ${dir} NAME)
  add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/apps/${name})
endforeach()

# ---- the web parts of the package -------------------------------------------------
# `cmake --install build-web --prefix P` beside the native build's install:
#   P/lib/ombrix-web/libombrix.a, libombrix_platform.a   (WebAssembly)
#   P/share/ombrix/web/   the page (index.html, ombrix.js, pre.js), serve.py,
#                         WEB.VDI, STANDARD.FNT with its licence
#   P/lib/cmake/Ombrix/OmbrixWebTargets.cmake, OmbrixWeb.cmake
# An application configured with emcmake finds them through find_package(Ombrix).
# The include folders and the headers as the native install has them.
include(${CMAKE_SOURCE_DIR}/cmake/installcommon.cmake)
ombrix_install_libraries(OmbrixWebTargets ${CMAKE_INSTALL_LIBDIR}/ombrix-web)
install(FILES ${OMBRIX_WEB_SOURCE}/index.html ${OMBRIX_WEB_SOURCE}/ombrix.js
              ${OMBRIX_WEB_SOURCE}/pre.js ${OMBRIX_WEB_VDI} ${OMBRIX_HOST_BIN}/STANDARD.FNT
              ${OMBRIX_HOST_BIN}/STANDARD.FNT.LICENSE
        DESTINATION ${OMBRIX_INSTALL_DATA}/web)
install(PROGRAMS ${OMBRIX_WEB_SOURCE}/serve.py DESTINATION ${OMBRIX_INSTALL_DATA}/web)
# The same package configuration as the native install's, so either may come first.
ombrix_install_package(OmbrixWebTargets)
