# The include prefix of an application: `#include <ombrix/ombrix.h>` for the
# whole toolkit, `#include <ombrix/dialogs/msgbox.h>` for one header. Read by
# the top CMakeLists.txt after the toolkit's folders and the platform's public
# face are known.
#
# Inside this tree the prefix is a forwarding folder, build/include/ombrix/,
# made at configure time: one small header for every header that is installed
# (abi/, the toolkit's folders, the platform's public face), each including
# the source header, and ombrix.h. It holds just what the package holds, so a
# program built here against <ombrix/...> builds against the installed
# package too. Installed, the headers lie in P/include/ombrix/ (install.cmake).
#
# ombrix.h is made from the folders' headers, lowest layer first, so a header
# added to a toolkit folder is in it without further ado.

set(OMBRIX_FORWARD_DIR ${CMAKE_BINARY_DIR}/include)
set(OMBRIX_UMBRELLA ${OMBRIX_FORWARD_DIR}/ombrix/ombrix.h)

# The installed headers, as paths below the source folder (and below P/include/ombrix/).
set(OMBRIX_INSTALLED_HEADERS "")
foreach(dir abi ${OMBRIX_TOOLKIT_DIRS})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  list(SORT headers)
  list(APPEND OMBRIX_INSTALLED_HEADERS ${headers})
endforeach()
foreach(header ${OMBRIX_PLATFORM_PUBLIC})
  list(APPEND OMBRIX_INSTALLED_HEADERS platform/${header})
endforeach()

# The forwarding headers; those left from headers that are gone are removed.
set(forwards "")
foreach(header ${OMBRIX_INSTALLED_HEADERS})
  set(forward ${OMBRIX_FORWARD_DIR}/ombrix/${header})
  list(APPEND forwards ${forward})
  file(CONFIGURE OUTPUT ${forward}
       CONTENT "// Forwards <ombrix/${header}> inside the source tree.\n#include \"${CMAKE_SOURCE_DIR}/${header}\"\n"
       @ONLY)
endforeach()
list(APPEND forwards ${OMBRIX_UMBRELLA})
file(GLOB_RECURSE present ${OMBRIX_FORWARD_DIR}/ombrix/*)
foreach(file ${present})
  if(NOT file IN_LIST forwards)
    file(REMOVE ${file})
  endif()
endforeach()

# The whole toolkit in one include: every header of its folders (abi/ and the
# platform come with them as far as they are needed).
set(umbrella "// The whole toolkit in one include: every header of its folders, lowest\n")
string(APPEND umbrella "// layer first. Made by the build (cmake/include.cmake) from the folders'\n")
string(APPEND umbrella "// headers. `#include <ombrix/dialogs/msgbox.h>` and the like name one.\n")
string(APPEND umbrella "#pragma once\n\n")
foreach(header ${OMBRIX_INSTALLED_HEADERS})
  string(REGEX MATCH "^[^/]+" dir ${header})
  if(dir IN_LIST OMBRIX_TOOLKIT_DIRS)
    string(APPEND umbrella "#include \"ombrix/${header}\"\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${OMBRIX_UMBRELLA} CONTENT "${umbrella}" @ONLY)

# Whatever links the toolkit gets the prefix: here the forwarding folder,
# installed P/include (and P/include/ombrix, where the headers find each other
# as "dialogs/dialog.h").
target_include_directories(ombrix PUBLIC $<BUILD_INTERFACE:${OMBRIX_FORWARD_DIR}>)
