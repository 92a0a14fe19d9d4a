# Installing the toolkit as a package: `cmake --install build --prefix P`
# puts the libraries, the headers, the video drivers, the font and the tools
# under P, with a CMake package configuration, so an application elsewhere
# builds with find_package(Ombrix) and links Ombrix::ombrix.
#
#   P/lib/libombrix.a, libombrix_platform.a
#   P/include/ombrix/ombrix.h         (the whole toolkit: <ombrix/ombrix.h>)
#   P/include/ombrix/<folder>/*.h     (<ombrix/dialogs/dialog.h>; of platform/
#                                      its public headers alone)
#   P/share/ombrix/*.VDI, STANDARD.FNT (the application's VDIDir and FontDir)
#   P/share/ombrix/modules/headless.so, sdl.so, x11.so (driver modules for vdipack)
#   P/share/ombrix/template/           (a project to copy: CMakeLists.txt, main.cpp, ...)
#   P/bin/vdipack, mkfnt, mkrsc, mktext, helpcheck (imported as Ombrix::vdipack, ...)
#   P/bin/ombrix-replay-check, ombrix-keep-recording (recorded sessions as tests)
#   P/lib/cmake/Ombrix/OmbrixConfig.cmake, OmbrixApplication.cmake, OmbrixRecordedTest.cmake,
#                                      OmbrixWeb.cmake (the web build's install adds its parts: web/web.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/installcommon.cmake)

# The libraries and the interface headers of the toolkit and of the layers it
# exposes.
ombrix_install_libraries(OmbrixTargets ${CMAKE_INSTALL_LIBDIR})

# Drivers and the font, as the build left them in the bin folder.
install(FILES ${OMBRIX_BIN_DIR}/HEADLESS.VDI ${OMBRIX_BIN_DIR}/HEADL4.VDI
              ${OMBRIX_BIN_DIR}/HEADLNC.VDI ${OMBRIX_BIN_DIR}/SDL.VDI ${OMBRIX_BIN_DIR}/X11.VDI
              ${OMBRIX_BIN_DIR}/STANDARD.FNT ${OMBRIX_BIN_DIR}/STANDARD.FNT.LICENSE
        DESTINATION ${OMBRIX_INSTALL_DATA})
# The desktop accessibility bridge, which a program loads from its own folder
# when OMBRIX_ACCESS asks for it (built when ATK is installed).
if(TARGET ombrix_atspi)
  install(TARGETS ombrix_atspi LIBRARY DESTINATION ${OMBRIX_INSTALL_DATA})
endif()

# The tools, also as imported targets of the package (Ombrix::mkrsc, ...).
foreach(tool vdipack mkfnt mkrsc mktext helpcheck)
  if(TARGET ${tool})
    install(TARGETS ${tool} EXPORT OmbrixTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# A recorded session as a test: the replay checker and the script that keeps
# a recording in an application's source folder.
if(TARGET ombrix-replay-check)
  install(TARGETS ombrix-replay-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/ombrix-keep-recording DESTINATION ${CMAKE_INSTALL_BINDIR})

# The driver modules, so vdipack of the prefix can pack a driver of its own parameters.
foreach(module ombrix_headless ombrix_sdl ombrix_x11)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${OMBRIX_INSTALL_DATA}/modules)
  endif()
endforeach()

# The project template: copy it, build it, run it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/template/ DESTINATION ${OMBRIX_INSTALL_DATA}/template
        USE_SOURCE_PERMISSIONS)

ombrix_install_package(OmbrixTargets)
