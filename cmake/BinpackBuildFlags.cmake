# Compiler flags as usage requirements of two INTERFACE targets, so each target of the project
# states what it is built with and nothing leaks into code we do not own (GoogleTest, Google
# Benchmark, a consumer of the installed library).
#
#   binpack_warnings  -Wall -Wextra -Wpedantic, plus -Werror with BINPACK_WARNINGS_AS_ERRORS
#   binpack_sanitize  AddressSanitizer and UndefinedBehaviorSanitizer with BINPACK_SANITIZE

add_library(binpack_warnings INTERFACE)
target_compile_options(binpack_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(BINPACK_WARNINGS_AS_ERRORS)
  target_compile_options(binpack_warnings INTERFACE -Werror)
endif()

add_library(binpack_sanitize INTERFACE)
if(BINPACK_SANITIZE)
  target_compile_options(binpack_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(binpack_sanitize INTERFACE -fsanitize=address,undefined
                      -fno-sanitize-recover=all)
endif()

# binpack_use_build_flags(<target>...): our warnings and sanitizers for these targets.
function(binpack_use_build_flags)
  foreach(target IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE binpack_warnings binpack_sanitize)
  endforeach()
endfunction()

# binpack_use_build_flags_in(<dir>...): the same for every target defined in these directories
# and below them. The test, benchmark and fuzz trees define their targets without naming the
# flags; this gives each of them the project's flags where it is defined, once the tree is read.
# Imported targets (GoogleTest from the system) are never in these lists.
function(binpack_use_build_flags_in)
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        binpack_use_build_flags(${target})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(subdirs)
      binpack_use_build_flags_in(${subdirs})
    endif()
  endforeach()
endfunction()
