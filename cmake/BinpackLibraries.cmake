# binpack_library(<name> SOURCES <file>... [LINKS <library>...]): one folder's static library.
#
# Every library of the tool's code is built the same way: its headers are named from the
# repository root ("solver/lp/pattern_lp.h"), the project's warnings and sanitizers apply, and
# LINKS names the libraries below it, which its own headers may include. A library links only
# downwards; the layers are drawn in solver/README.md.
#
# The sources are compiled once, into the object library <name>_objects: the static library is
# made of its objects, and so is the installed archive libbinpack.a, which holds every layer
# under the library's interface and so links on its own.
#
# The global property BINPACK_LIBRARIES lists the libraries in the order they were defined
# (lowest first), for the installed archive, the Python module and the fuzz build, which compile
# their sources (those of <name>_objects) again, position-independent or instrumented.
function(binpack_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_features(${name}_objects PUBLIC cxx_std_20)
  # A sanitized library needs the sanitizer runtime in whatever links it, so those flags travel
  # with it inside this tree; neither set of flags goes into the installed package.
  target_link_libraries(${name}_objects PUBLIC ${arg_LINKS} binpack_sanitize
                                        PRIVATE binpack_warnings)
  add_library(${name} STATIC)
  target_link_libraries(${name} PUBLIC ${name}_objects)
  set_property(GLOBAL APPEND PROPERTY BINPACK_LIBRARIES ${name})
endfunction()
