# The test support library and the literal reference, defined once for every directory that links
# them: the tests, and the benchmarks and fuzz targets, which can be built without the tests.
if(NOT TARGET binpack_literal_search)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/oracle ${PROJECT_BINARY_DIR}/tests/oracle)
endif()
