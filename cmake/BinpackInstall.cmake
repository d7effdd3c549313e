# What `cmake --install` puts under the prefix: the tool and its picture helper, their manual
# pages, the library (one archive) with its public headers, a CMake package for
# find_package(binpack) and a pkg-config file, and the Python module where it is built (see
# BinpackPython.cmake).

include(CMakePackageConfigHelpers)

install(TARGETS binpack binpack-draw
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES man/binpack.1 man/binpack-draw.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)

set(BINPACK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/binpack)
install(TARGETS binpack_solver EXPORT binpackTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(FILES include/binpack/binpack.h ${PROJECT_BINARY_DIR}/include/binpack/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/binpack COMPONENT library)
install(EXPORT binpackTargets NAMESPACE binpack:: DESTINATION ${BINPACK_CMAKE_DIR}
        COMPONENT library)

configure_package_config_file(cmake/binpackConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/binpackConfig.cmake
  INSTALL_DESTINATION ${BINPACK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/binpackConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/binpackConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/binpackConfigVersion.cmake
        DESTINATION ${BINPACK_CMAKE_DIR} COMPONENT library)

# binpack.pc names its directories relative to its own, so the tree can move (cpack installs it
# under /usr).
set(BINPACK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH binpack_pc_to_prefix /${BINPACK_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" binpack_pc_to_prefix "${binpack_pc_to_prefix}")
configure_file(cmake/binpack.pc.in ${CMAKE_CURRENT_BINARY_DIR}/binpack.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/binpack.pc DESTINATION ${BINPACK_PKGCONFIG_DIR}
        COMPONENT library)
