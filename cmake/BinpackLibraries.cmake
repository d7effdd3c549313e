# binpack_library(<name> SOURCES <file>... [LINKS <library>...]): one folder's static library.
#
# Every library of the tool's code is built the same way: its headers are named from the
# repository root ("solver/lp/pattern_lp.h"), the project's warnings and sanitizers apply, and
# LINKS names the libraries below it, which its own headers may include. A library links only
# downwards; the layers are drawn in solver/README.md.
#
# The global property BINPACK_LIBRARIES lists the libraries in the order they were defined
# (lowest first), for the install rules and for the fuzz build, which compiles all their
# sources again with coverage instrumentation.
function(binpack_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  # A sanitized library needs the sanitizer runtime in whatever links it, so those flags travel
  # with it inside this tree; neither set of flags goes into the installed package.
  target_link_libraries(${name} PUBLIC ${arg_LINKS} $<BUILD_INTERFACE:binpack_sanitize>
                                PRIVATE $<BUILD_INTERFACE:binpack_warnings>)
  set_property(GLOBAL APPEND PROPERTY BINPACK_LIBRARIES ${name})
endfunction()
