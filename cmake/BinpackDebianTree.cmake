# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the installed tree of the Debian package, before it
# is packed: what Debian's policy asks of a package and `cmake --install` does not do. The
# programs and archives stripped as dh_strip strips them, the manual pages compressed, the
# copyright, the changelog and the lintian overrides added. Reads the CPACK_BINPACK_* variables
# that BinpackPackaging.cmake sets.

function(binpack_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}")
  endif()
endfunction()

set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT IS_DIRECTORY ${usr}/bin)
  message(FATAL_ERROR "no installed tree at ${usr}")
endif()

file(GLOB programs ${usr}/bin/*)
foreach(program IN LISTS programs)
  binpack_run(${CPACK_BINPACK_STRIP} --remove-section=.comment --remove-section=.note ${program})
endforeach()
file(GLOB_RECURSE archives ${usr}/lib/*.a)
foreach(archive IN LISTS archives)
  binpack_run(${CPACK_BINPACK_STRIP} --strip-debug --remove-section=.comment
              --remove-section=.note --enable-deterministic-archives ${archive})
endforeach()

# The Python module, a shared object: as dh_strip strips one.
file(GLOB_RECURSE modules ${usr}/lib/python3/*.so)
foreach(module IN LISTS modules)
  binpack_run(${CPACK_BINPACK_STRIP} --strip-unneeded --remove-section=.comment
              --remove-section=.note ${module})
endforeach()

# gzip -n leaves out the name and time, so that the same tree packs into the same bytes.
file(GLOB_RECURSE pages ${usr}/share/man/*.[1-9])
foreach(page IN LISTS pages)
  binpack_run(gzip -9nf ${page})
endforeach()

set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
configure_file(${CPACK_BINPACK_DEBIAN_FILES}/copyright ${doc}/copyright COPYONLY)
execute_process(COMMAND gzip -9nc ${CPACK_BINPACK_DEBIAN_FILES}/changelog
                OUTPUT_FILE ${doc}/changelog.Debian.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog: ${status}")
endif()
file(MAKE_DIRECTORY ${usr}/share/lintian/overrides)
configure_file(${CPACK_BINPACK_DEBIAN_FILES}/lintian-overrides
               ${usr}/share/lintian/overrides/${CPACK_PACKAGE_NAME} COPYONLY)
