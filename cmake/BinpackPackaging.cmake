# A Debian package of everything `cmake --install` installs: `cpack -G DEB` in the build tree.
# The executables are linked statically by default, and the package then depends on nothing.

set(CPACK_PACKAGE_NAME binpack)
set(CPACK_PACKAGE_VENDOR "binpack developers")
set(CPACK_PACKAGE_CONTACT "binpack developers <binpack@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "binpack reads bins with integer capacities and items with integer sizes and prints the\n"
    "bin of every item: the first complete assignment of a depth-first search over the items,\n"
    "largest first, trying the bins in input order. When none exists, the item where the search\n"
    "got stuck deepest is dropped and the search repeats. binpack-draw draws an assignment as\n"
    "SVG. Also contains the library and its CMake package for find_package(binpack).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
if(NOT BINPACK_STATIC OR BINPACK_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
if(BINPACK_PYTHON_DEPENDS)  # the Python module, a shared object
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${BINPACK_PYTHON_DEPENDS}")
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packages)
include(CPack)
