# Installing and packaging: drx and fontool, the help file where drx looks
# for it, the manual pages; `cpack` makes a Debian package of the same.
include(GNUInstallDirs)

install(TARGETS drx fontool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# An installed drx finds DRX.HLP in share/drx beside the folder it runs
# from (/usr/bin/drx reads /usr/share/drx/DRX.HLP), so the two folders
# must keep that shape.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "drx looks for DRX.HLP in <its folder>/../share/drx; with "
                  "CMAKE_INSTALL_BINDIR=${CMAKE_INSTALL_BINDIR} and "
                  "CMAKE_INSTALL_DATADIR=${CMAKE_INSTALL_DATADIR} it will not find it there "
                  "(it still finds it through KOLTER or PATH).")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/DRX.HLP DESTINATION ${CMAKE_INSTALL_DATADIR}/drx)

# Manual pages, compressed as Debian wants them when gzip is at hand.
find_program(DRX_GZIP gzip)
set(drx_man_pages)
foreach(page drx.1 fontool.1)
  if(DRX_GZIP)
    set(out ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${out}
      COMMAND ${DRX_GZIP} -9 -n -f ${out}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page})
    list(APPEND drx_man_pages ${out}.gz)
  else()
    list(APPEND drx_man_pages ${PROJECT_SOURCE_DIR}/man/${page})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${drx_man_pages})
install(FILES ${drx_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The installed programs, run from a temporary prefix.
if(DRX_TESTS)
  add_test(NAME install
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install PROPERTIES LABELS install TIMEOUT 120)
endif()

# cpack: a .deb of the files above, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME drx)
set(CPACK_PACKAGE_VENDOR "DRX developers")
set(CPACK_PACKAGE_CONTACT "DRX developers <drx@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen editor for Kolter dialing directories")
# The summary above is the first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "DRX edits the .FON dialing directories of the Kolter terminal program in
any xterm-compatible terminal: entries edited in place, blocks marked,
moved, sorted and packed, find, undo, two directories at once, and saves
that keep a backup. fontool converts directories to text and back.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
find_program(DRX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DRX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
