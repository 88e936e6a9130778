# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the files it is about to pack:
# each program is stripped as Debian strips it, and its debug information
# goes into drx-dbgsym, a package of its own beside the .deb, found by the
# program's build ID (/usr/lib/debug/.build-id/XX/YYYY.debug) so that gdb
# and the addresses of a failure report can still be read.
#
# Reads the CPACK_DRX_DBGSYM_* variables that packaging.cmake puts into the
# cpack configuration, and CPACK_TEMPORARY_INSTALL_DIRECTORY.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${root}/usr/bin")
  # Some CMake versions stage the files one folder further down.
  file(GLOB root LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
endif()
set(debugRoot "${CPACK_TOPLEVEL_DIRECTORY}/dbgsym")
file(REMOVE_RECURSE "${debugRoot}")
set(buildIds)
foreach(program drx fontool)
  set(file "${root}/usr/bin/${program}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "split_debug: ${file} is not in the package")
  endif()
  execute_process(COMMAND ${CPACK_DRX_DBGSYM_READELF} -n "${file}" OUTPUT_VARIABLE notes
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "split_debug: ${program} has no build ID to find its symbols by")
  endif()
  set(debugFile "${debugRoot}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  list(APPEND buildIds "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  get_filename_component(debugFolder "${debugFile}" DIRECTORY)
  file(MAKE_DIRECTORY "${debugFolder}")
  execute_process(COMMAND ${CPACK_DRX_DBGSYM_OBJCOPY} --only-keep-debug --compress-debug-sections
                          "${file}" "${debugFile}" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${debugFile}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND ${CPACK_DRX_DBGSYM_STRIP} --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${file}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_DRX_DBGSYM_OBJCOPY} --add-gnu-debuglink=${debugFile} "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Its documentation is drx's, as for Debian's own debug packages.
file(MAKE_DIRECTORY "${debugRoot}/usr/share/doc")
file(CREATE_LINK drx "${debugRoot}/usr/share/doc/drx-dbgsym" SYMBOLIC)

# The control files: what dpkg reads, and the sums of the files.
file(GLOB_RECURSE debugFiles RELATIVE "${debugRoot}" "${debugRoot}/usr/lib/*")
list(SORT debugFiles)
set(sums "")
foreach(debugFile ${debugFiles})
  file(MD5 "${debugRoot}/${debugFile}" sum)
  string(APPEND sums "${sum}  ${debugFile}\n")
endforeach()
file(MAKE_DIRECTORY "${debugRoot}/DEBIAN")
file(WRITE "${debugRoot}/DEBIAN/md5sums" "${sums}")
list(JOIN buildIds " " buildIds)
execute_process(COMMAND du -sk --apparent-size "${debugRoot}/usr" OUTPUT_VARIABLE size)
string(REGEX MATCH "^[0-9]+" size "${size}")
file(WRITE "${debugRoot}/DEBIAN/control"
     "Package: drx-dbgsym\n"
     "Source: drx\n"
     "Version: ${CPACK_DRX_DBGSYM_VERSION}\n"
     "Auto-Built-Package: debug-symbols\n"
     "Architecture: ${CPACK_DRX_DBGSYM_ARCHITECTURE}\n"
     "Maintainer: ${CPACK_DRX_DBGSYM_MAINTAINER}\n"
     "Installed-Size: ${size}\n"
     "Depends: drx (= ${CPACK_DRX_DBGSYM_VERSION})\n"
     "Section: debug\n"
     "Priority: optional\n"
     "Description: debug symbols for drx\n"
     "Build-Ids: ${buildIds}\n")
set(out "${CPACK_PACKAGE_DIRECTORY}/drx-dbgsym_${CPACK_DRX_DBGSYM_VERSION}_${CPACK_DRX_DBGSYM_ARCHITECTURE}.ddeb")
execute_process(COMMAND ${CPACK_DRX_DBGSYM_DPKG_DEB} --root-owner-group --build "${debugRoot}" "${out}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "split_debug: ${out} generated")
