# ombrix_add_application: one application on the toolkit, built into a folder
# it runs from.
#
#   ombrix_add_application(<target>
#     SOURCES <file.cpp>...
#     MENU <name.mnu>          compiled by mkrsc to <name>.rsc
#     INI <name.INI>           copied as it is
#     [HELP <file.HLP>...]     copied as they are (ONLINE.HLP, <NAME>.HLP)
#     [UTF8]                   the INI and HELP files are UTF-8: converted by
#                              mktext to code page 437 with CR LF line ends
#     [FILES <file>...]        further files copied beside the program
#     [OUTPUT_DIR <dir>]       default: the current binary folder
#     [RECORDED <script>...])  recorded sessions (OMBRIX_RECORD), each a test
#
# The program, the compiled menu, the INI and help files, the video drivers
# (HEADLESS.VDI, HEADL4.VDI, HEADLNC.VDI, SDL.VDI, X11.VDI) and the font STANDARD.FNT
# with its licence all land in OUTPUT_DIR, so `cd OUTPUT_DIR && ./<target>`
# runs it with VDIDir=. in its INI file. The menu and INI names must be the
# name the program passes to OpenMainApplication. Relative file names are
# relative to the current source folder.
#
# With UTF8 a character of an INI or help file that code page 437 lacks stops
# the build with mktext's message naming the file, line, column and
# character. FILES are always copied as they are.
#
# Each RECORDED script becomes a CTest test <target>_replay_<script name>
# (ombrix_add_recorded_test, OmbrixRecordedTest.cmake): replayed headless on
# the virtual clock, every `snap` compared with the picture beside the
# script. It runs in a copy of the files the program runs with, gathered in
# <target>_recorded/ of the current binary folder: the output folder itself
# may be the build folder, which holds the build's own files and the tests'
# output folders.
#
# Configured with emscripten against the installed package (emcmake cmake),
# the application becomes a web page instead: <target>.html and index.html
# in <build>/site with the program's folder (the compiled menu, the INI file
# with video=WEB, the help and further files, WEB.VDI and the font) as its
# file package (ombrix_web_program, OmbrixWeb.cmake); OUTPUT_DIR and
# RECORDED are not used there (recorded sessions replay natively).
#
# Installed, OmbrixConfig.cmake includes this file (after the imported targets
# Ombrix::ombrix, Ombrix::mkrsc and Ombrix::mktext, with OMBRIX_DATA_DIR the installed drivers);
# inside the toolkit's own tree the top CMakeLists.txt does, with the same
# names as aliases, OMBRIX_DATA_DIR the bin folder and OMBRIX_BUILD_TARGETS
# the targets that build the tool, the drivers and the font.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/OmbrixRecordedTest.cmake)

function(ombrix_add_application target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "UTF8" "MENU;INI;OUTPUT_DIR" "SOURCES;HELP;FILES;RECORDED")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ombrix_add_application(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES OR NOT ARG_MENU OR NOT ARG_INI)
    message(FATAL_ERROR "ombrix_add_application(${target}) needs SOURCES, MENU and INI")
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(out ${ARG_OUTPUT_DIR})

  if(EMSCRIPTEN)
    add_executable(${target} ${ARG_SOURCES})
    get_filename_component(menu ${ARG_MENU} ABSOLUTE)
    get_filename_component(menu_stem ${ARG_MENU} NAME_WE)
    set(rsc ${CMAKE_CURRENT_BINARY_DIR}/${target}-menu/${menu_stem}.rsc)
    add_custom_command(OUTPUT ${rsc}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}-menu
                       COMMAND $<TARGET_FILE:Ombrix::mkrsc> ${menu} ${rsc}
                       DEPENDS ${menu}
                       COMMENT "Compiling the menu ${menu_stem}.rsc of ${target}" VERBATIM)
    set(ini ${ARG_INI})
    set(help ${ARG_HELP})
    if(ARG_UTF8)  # converted as in the native build, into a folder of their own
      set(conv ${CMAKE_CURRENT_BINARY_DIR}/${target}-text)
      set(ini "")
      set(help "")
      foreach(file ${ARG_INI} ${ARG_HELP})
        get_filename_component(src ${file} ABSOLUTE)
        get_filename_component(name ${file} NAME)
        add_custom_command(OUTPUT ${conv}/${name}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${conv}
                           COMMAND $<TARGET_FILE:Ombrix::mktext> ${src} ${conv}/${name}
                           DEPENDS ${src}
                           COMMENT "Converting ${name} of ${target} to code page 437" VERBATIM)
        if(NOT ini)
          set(ini ${conv}/${name})
        else()
          list(APPEND help ${conv}/${name})
        endif()
      endforeach()
    endif()
    ombrix_web_program(${target} INDEX INI ${ini}
                       FILES ${rsc} ${help} ${ARG_FILES} ${OMBRIX_WEB_PAGE_DIR}/STANDARD.FNT
                             ${OMBRIX_WEB_PAGE_DIR}/STANDARD.FNT.LICENSE)
    return()
  endif()

  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Ombrix::ombrix)
  # The C++ runtime linked in (fewer symbols bound at start), unless the
  # sanitizers are on: their runtimes expect the shared one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT OMBRIX_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out})

  set(outputs "")
  # The menu, compiled from its readable source.
  get_filename_component(menu ${ARG_MENU} ABSOLUTE)
  get_filename_component(menu_stem ${ARG_MENU} NAME_WE)
  add_custom_command(OUTPUT ${out}/${menu_stem}.rsc
                     COMMAND $<TARGET_FILE:Ombrix::mkrsc> ${menu} ${out}/${menu_stem}.rsc
                     DEPENDS $<TARGET_FILE:Ombrix::mkrsc> ${menu}
                     COMMENT "Compiling the menu ${menu_stem}.rsc of ${target}" VERBATIM)
  list(APPEND outputs ${out}/${menu_stem}.rsc)

  # The INI and help files of a UTF-8 application, converted.
  set(copied ${ARG_INI} ${ARG_HELP} ${ARG_FILES})
  if(ARG_UTF8)
    set(copied ${ARG_FILES})
    foreach(file ${ARG_INI} ${ARG_HELP})
      get_filename_component(src ${file} ABSOLUTE)
      get_filename_component(name ${file} NAME)
      add_custom_command(OUTPUT ${out}/${name}
                         COMMAND $<TARGET_FILE:Ombrix::mktext> ${src} ${out}/${name}
                         DEPENDS $<TARGET_FILE:Ombrix::mktext> ${src}
                         COMMENT "Converting ${name} of ${target} to code page 437" VERBATIM)
      list(APPEND outputs ${out}/${name})
    endforeach()
  endif()

  # Text files as they are (code page 437 bytes, line ends kept).
  foreach(file ${copied})
    get_filename_component(src ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${out}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}/${name}
                       DEPENDS ${src} VERBATIM)
    list(APPEND outputs ${out}/${name})
  endforeach()

  # The drivers and the font of the toolkit.
  foreach(name HEADLESS.VDI HEADL4.VDI HEADLNC.VDI SDL.VDI X11.VDI STANDARD.FNT STANDARD.FNT.LICENSE)
    add_custom_command(OUTPUT ${out}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${OMBRIX_DATA_DIR}/${name} ${out}/${name}
                       DEPENDS ${OMBRIX_DATA_DIR}/${name} VERBATIM)
    list(APPEND outputs ${out}/${name})
  endforeach()
  # The desktop accessibility bridge, where the toolkit has one.
  if(TARGET ombrix_atspi OR EXISTS ${OMBRIX_DATA_DIR}/libombrix_atspi.so)
    add_custom_command(OUTPUT ${out}/libombrix_atspi.so
                       COMMAND ${CMAKE_COMMAND} -E copy ${OMBRIX_DATA_DIR}/libombrix_atspi.so
                               ${out}/libombrix_atspi.so
                       DEPENDS ${OMBRIX_DATA_DIR}/libombrix_atspi.so VERBATIM)
    list(APPEND outputs ${out}/libombrix_atspi.so)
  endif()

  add_custom_target(${target}_files DEPENDS ${outputs})
  # Inside the tree: the tool and the drivers are built first.
  if(OMBRIX_BUILD_TARGETS)
    add_dependencies(${target}_files ${OMBRIX_BUILD_TARGETS})
  endif()
  if(TARGET ombrix_atspi)
    add_dependencies(${target}_files ombrix_atspi)
  endif()
  add_dependencies(${target} ${target}_files)

  # Recorded sessions: the run folder's files (the program is copied in by
  # the check) in a folder of their own.
  if(ARG_RECORDED)
    set(run ${CMAKE_CURRENT_BINARY_DIR}/${target}_recorded)
    set(staged "")
    foreach(file ${outputs})
      get_filename_component(name ${file} NAME)
      add_custom_command(OUTPUT ${run}/${name}
                         COMMAND ${CMAKE_COMMAND} -E copy ${file} ${run}/${name}
                         DEPENDS ${file} VERBATIM)
      list(APPEND staged ${run}/${name})
    endforeach()
    add_custom_target(${target}_recorded ALL DEPENDS ${staged})
    add_dependencies(${target}_recorded ${target}_files)
    foreach(script ${ARG_RECORDED})
      ombrix_add_recorded_test(${target} SCRIPT ${script} DIR ${run})
    endforeach()
  endif()
endfunction()
