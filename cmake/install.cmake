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
#   P/share/ombrix/modules/headless.so, sdl.so (driver modules for vdipack)
#   P/share/ombrix/template/           (a project to copy: CMakeLists.txt, main.cpp, ...)
#   P/bin/vdipack, mkfnt, mkrsc, mktext, helpcheck (imported as Ombrix::vdipack, ...)
#   P/bin/ombrix-replay-check, ombrix-keep-recording (recorded sessions as tests)
#   P/lib/cmake/Ombrix/OmbrixConfig.cmake, OmbrixApplication.cmake, OmbrixRecordedTest.cmake,
#                                      OmbrixWeb.cmake (the web build's install adds its parts: web/web.cmake)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OMBRIX_INSTALL_INCLUDE ${CMAKE_INSTALL_INCLUDEDIR}/ombrix)
set(OMBRIX_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/ombrix)
set(OMBRIX_INSTALL_CMAKE ${CMAKE_INSTALL_LIBDIR}/cmake/Ombrix)

# An application includes <ombrix/...> from P/include; the headers include
# each other as "dialogs/dialog.h", from P/include/ombrix.
target_include_directories(ombrix_platform INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
                                                     $<INSTALL_INTERFACE:${OMBRIX_INSTALL_INCLUDE}>)
install(TARGETS ombrix ombrix_platform ombrix_options EXPORT OmbrixTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The interface headers of the toolkit and of the layers it exposes; of the
# platform only its public face (OMBRIX_PLATFORM_PUBLIC), each in its room:
# the list that the tree's forwarding folder holds too (include.cmake).
foreach(header ${OMBRIX_INSTALLED_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION ${OMBRIX_INSTALL_INCLUDE}/${dir})
endforeach()
install(FILES ${OMBRIX_UMBRELLA} DESTINATION ${OMBRIX_INSTALL_INCLUDE})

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
foreach(module ombrix_headless ombrix_sdl)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${OMBRIX_INSTALL_DATA}/modules)
  endif()
endforeach()

# The project template: copy it, build it, run it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/template/ DESTINATION ${OMBRIX_INSTALL_DATA}/template
        USE_SOURCE_PERMISSIONS)

install(EXPORT OmbrixTargets NAMESPACE Ombrix:: DESTINATION ${OMBRIX_INSTALL_CMAKE})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OmbrixConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/OmbrixConfig.cmake
                              INSTALL_DESTINATION ${OMBRIX_INSTALL_CMAKE}
                              PATH_VARS OMBRIX_INSTALL_DATA)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OmbrixConfigVersion.cmake
                                 VERSION 1.0 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/OmbrixConfig.cmake ${CMAKE_BINARY_DIR}/OmbrixConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/OmbrixApplication.cmake
              ${CMAKE_SOURCE_DIR}/cmake/OmbrixRecordedTest.cmake
              ${CMAKE_SOURCE_DIR}/cmake/OmbrixWeb.cmake
        DESTINATION ${OMBRIX_INSTALL_CMAKE})
