# What the native install (install.cmake) and the web build's (web/web.cmake)
# share: the folders of the package, the libraries with their include folders,
# the headers, and the package configuration.
include_guard(DIRECTORY)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OMBRIX_INSTALL_INCLUDE ${CMAKE_INSTALL_INCLUDEDIR}/ombrix)
set(OMBRIX_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/ombrix)
set(OMBRIX_INSTALL_CMAKE ${CMAKE_INSTALL_LIBDIR}/cmake/Ombrix)

# ombrix_install_libraries(<export set> <library folder>): the libraries into
# the folder, and the headers. An application includes <ombrix/...> from
# P/include; the headers include each other as "dialogs/dialog.h", from
# P/include/ombrix. Of the platform only its public face
# (OMBRIX_PLATFORM_PUBLIC), each in its room: the list that the tree's
# forwarding folder holds too (include.cmake).
function(ombrix_install_libraries export libdir)
  target_include_directories(ombrix_platform INTERFACE
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
                             $<INSTALL_INTERFACE:${OMBRIX_INSTALL_INCLUDE}>)
  install(TARGETS ombrix ombrix_platform ombrix_options EXPORT ${export}
          ARCHIVE DESTINATION ${libdir})
  foreach(header ${OMBRIX_INSTALLED_HEADERS})
    get_filename_component(dir ${header} DIRECTORY)
    install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION ${OMBRIX_INSTALL_INCLUDE}/${dir})
  endforeach()
  install(FILES ${OMBRIX_UMBRELLA} DESTINATION ${OMBRIX_INSTALL_INCLUDE})
endfunction()

# The export set's targets and the package configuration, the same for both
# installs so either may come first.
function(ombrix_install_package export)
  install(EXPORT ${export} NAMESPACE Ombrix:: DESTINATION ${OMBRIX_INSTALL_CMAKE})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OmbrixConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/OmbrixConfig.cmake
                                INSTALL_DESTINATION ${OMBRIX_INSTALL_CMAKE}
                                PATH_VARS OMBRIX_INSTALL_DATA)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/OmbrixConfigVersion.cmake
                                   VERSION 1.0 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  install(FILES ${CMAKE_BINARY_DIR}/OmbrixConfig.cmake
                ${CMAKE_BINARY_DIR}/OmbrixConfigVersion.cmake
                ${CMAKE_SOURCE_DIR}/cmake/OmbrixApplication.cmake
                ${CMAKE_SOURCE_DIR}/cmake/OmbrixRecordedTest.cmake
                ${CMAKE_SOURCE_DIR}/cmake/OmbrixWeb.cmake
          DESTINATION ${OMBRIX_INSTALL_CMAKE})
endfunction()
