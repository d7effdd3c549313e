# The Python module `binpack`: python/binpack (the package) around binpack._binpack, the library
# bound with pybind11. Built when Debian's python3-pybind11 and python3-dev are there (or
# BINPACK_BUILD_PYTHON=ON insists), never in a sanitizer build, whose runtime a Python process
# does not load. The package is staged in <build>/python for the tests and installed under
# BINPACK_PYTHON_DIR.
#
# The module is a shared object, so it gets position-independent copies of the library's
# objects; the tool and libbinpack.a keep theirs as they are.

set(BINPACK_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python package binpack is installed, relative to the prefix")

set(binpack_python_default OFF)
if(NOT BINPACK_SANITIZE)
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  if(Python3_FOUND)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(Python3_FOUND AND pybind11_FOUND)
    set(binpack_python_default ON)
  else()
    message(STATUS "pybind11 or the Python headers not found: the Python module is not built")
  endif()
endif()
option(BINPACK_BUILD_PYTHON "Build the Python module (needs pybind11 and the Python headers)"
       ${binpack_python_default})
if(NOT BINPACK_BUILD_PYTHON)
  return()
endif()
if(BINPACK_SANITIZE)
  message(FATAL_ERROR "BINPACK_BUILD_PYTHON needs a build without BINPACK_SANITIZE")
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module REQUIRED)
find_package(pybind11 CONFIG REQUIRED)

set(binpack_python_stage ${PROJECT_BINARY_DIR}/python/binpack)
# The sources of the layers under the library, as libbinpack.a holds them, and of the picture.
get_property(binpack_python_layers GLOBAL PROPERTY BINPACK_LIBRARIES)
list(REMOVE_ITEM binpack_python_layers binpack_frontend)
set(binpack_python_sources)
foreach(target IN LISTS binpack_python_layers ITEMS binpack_draw)
  if(NOT target STREQUAL binpack_draw)
    set(target ${target}_objects)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    list(APPEND binpack_python_sources ${source})
  endforeach()
endforeach()
pybind11_add_module(binpack_python MODULE NO_EXTRAS python/binpack_module.cpp api/binpack.cpp
                    ${binpack_python_sources})
target_include_directories(binpack_python PRIVATE ${PROJECT_SOURCE_DIR}
                           ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
target_link_libraries(binpack_python PRIVATE binpack_warnings)
set_target_properties(binpack_python PROPERTIES OUTPUT_NAME _binpack
                      LIBRARY_OUTPUT_DIRECTORY ${binpack_python_stage})

set(binpack_python_files __init__.py __init__.pyi py.typed)
foreach(file IN LISTS binpack_python_files)
  configure_file(python/binpack/${file} ${binpack_python_stage}/${file} COPYONLY)
endforeach()

if(BINPACK_BUILD_TESTS)
  add_test(NAME python.unittest
           COMMAND ${Python3_EXECUTABLE} -m unittest -v test_binpack
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/python)
  set_tests_properties(python.unittest PROPERTIES ENVIRONMENT
    "PYTHONPATH=${PROJECT_BINARY_DIR}/python;BINPACK_TOOL=$<TARGET_FILE:binpack>;BINPACK_HARD_INSTANCE=${PROJECT_SOURCE_DIR}/tests/package/wide_over_100_1.txt")
endif()

install(TARGETS binpack_python LIBRARY DESTINATION ${BINPACK_PYTHON_DIR}/binpack
        COMPONENT python)
list(TRANSFORM binpack_python_files PREPEND python/binpack/)
install(FILES ${binpack_python_files} DESTINATION ${BINPACK_PYTHON_DIR}/binpack
        COMPONENT python)
# The module links the C++ runtime and needs the Python it was built for.
math(EXPR binpack_python_next_minor "${Python3_VERSION_MINOR} + 1")
set(BINPACK_PYTHON_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${binpack_python_next_minor}), libc6, libstdc++6, libgcc-s1")
