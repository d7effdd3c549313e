# What `cmake --install` puts under the prefix: the tool and its picture helper, their manual
# pages, and the library with its public header and a CMake package for find_package(binpack).

include(CMakePackageConfigHelpers)

install(TARGETS binpack binpack-draw
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES man/binpack.1 man/binpack-draw.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)

set(BINPACK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/binpack)
# The layers under binpack::solver, all but the command line's, are installed for linking only.
get_property(binpack_layers GLOBAL PROPERTY BINPACK_LIBRARIES)
list(REMOVE_ITEM binpack_layers binpack_frontend)
foreach(layer IN LISTS binpack_layers)
  string(REGEX REPLACE "^binpack_" "internal_" export_name ${layer})
  set_target_properties(${layer} PROPERTIES EXPORT_NAME ${export_name})
endforeach()
install(TARGETS binpack_solver ${binpack_layers} EXPORT binpackTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(FILES include/binpack/binpack.h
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
