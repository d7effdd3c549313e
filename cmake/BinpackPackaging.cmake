# A Debian package of everything `cmake --install` installs: `cpack -G DEB` in the build tree.
# The executables are linked statically by default, and the package then depends on nothing.
# BinpackDebianTree.cmake makes the installed tree a clean Debian package before it is packed:
# stripped, its manual pages compressed, with a copyright file, a changelog and the lintian
# overrides of cmake/debian/.

set(binpack_debian ${PROJECT_SOURCE_DIR}/cmake/debian)
# What the package's files are made from: a change to any of them configures the tree again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
             ${binpack_debian}/changelog ${binpack_debian}/lintian-overrides
             ${binpack_debian}/lintian-overrides-static)

# The changelog's latest entry names the package's version: the project's, then the revision.
file(STRINGS ${binpack_debian}/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^binpack \\(([^-]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: no version in its first line: ${latest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "cmake/debian/changelog is at ${CMAKE_MATCH_1}, the project at "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# The copyright file in Debian's machine-readable format, its licence text that of LICENSE (the
# MIT licence, which Debian calls Expat): every line indented, an empty one written as a dot.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" licence_start)
string(SUBSTRING "${licence}" ${licence_start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n" "\n " licence "${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
set(binpack_debian_files ${CMAKE_CURRENT_BINARY_DIR}/debian)
file(WRITE ${binpack_debian_files}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: binpack\n"
  "Upstream-Contact: binpack developers <binpack@example.invalid>\n"
  "\n"
  "Files: *\n"
  "Copyright: 2027 The binpack authors\n"
  "License: Expat\n"
  " ${licence}\n")
configure_file(${binpack_debian}/changelog ${binpack_debian_files}/changelog COPYONLY)

set(CPACK_PACKAGE_NAME binpack)
set(CPACK_PACKAGE_VENDOR "The binpack authors")
set(CPACK_PACKAGE_CONTACT "binpack developers <binpack@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 79 characters: lintian's limit is 80 with the leading space.
set(CPACK_PACKAGE_DESCRIPTION
    "binpack reads bins with integer capacities and items with integer sizes and\n"
    "prints the bin of every item: the first complete assignment of a depth-first\n"
    "search over the items, largest first, trying the bins in input order. When\n"
    "none exists, the item where the search got stuck deepest is dropped and the\n"
    "search repeats. binpack-draw draws an assignment as SVG. Also contains the\n"
    "library and its CMake package for find_package(binpack).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(binpack_static_programs OFF)
if(BINPACK_STATIC AND NOT BINPACK_SANITIZE)
  set(binpack_static_programs ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
if(BINPACK_PYTHON_DEPENDS)  # the Python module, a shared object
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${BINPACK_PYTHON_DEPENDS}")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/BinpackDebianTree.cmake)
set(CPACK_BINPACK_STRIP ${CMAKE_STRIP})
set(CPACK_BINPACK_DEBIAN_FILES ${binpack_debian_files})
# Each warning lintian would give, with the reason it does not apply, for this build's programs.
file(READ ${binpack_debian}/lintian-overrides overrides)
if(binpack_static_programs)
  file(READ ${binpack_debian}/lintian-overrides-static static_overrides)
  string(APPEND overrides "${static_overrides}")
endif()
file(WRITE ${binpack_debian_files}/lintian-overrides "${overrides}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packages)
include(CPack)
