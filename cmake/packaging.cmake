# Installing and packaging: drx and fontool, the help file where drx looks
# for it, the manual pages, the copyright and the changelog; `cpack` makes a
# Debian package of the same.
include(GNUInstallDirs)

# Who makes the package, and the contact its copyright file gives.
set(DRX_MAINTAINER "Seed d8be8964 maintainers <maintainers@users.noreply.c-seed-d8be8964.example>")

# The package's version is the release (project() above) and the revision
# of the changelog's newest entry; a release without its entry stops here,
# so the package, its changelog and `drx --version` never disagree.
set(DRX_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DRX_CHANGELOG})
file(STRINGS ${DRX_CHANGELOG} drx_changelog_top LIMIT_COUNT 1)
if(NOT drx_changelog_top MATCHES "^drx \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "${DRX_CHANGELOG}: the first line is not \"drx (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${DRX_CHANGELOG}: the newest entry is for ${CMAKE_MATCH_1}, the project "
                      "is ${PROJECT_VERSION}: add the release's entry")
endif()
set(DRX_PACKAGE_REVISION ${CMAKE_MATCH_2})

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

# The copyright (the licence of LICENSE, in the machine-readable form Debian
# reads) and the changelog, compressed, where Debian looks for them.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(DRX_GZIP)
  set(drx_changelog_out ${CMAKE_BINARY_DIR}/doc/changelog.Debian)
  add_custom_command(
    OUTPUT ${drx_changelog_out}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${DRX_CHANGELOG} ${drx_changelog_out}
    COMMAND ${DRX_GZIP} -9 -n -f ${drx_changelog_out}
    DEPENDS ${DRX_CHANGELOG})
  add_custom_target(changelog ALL DEPENDS ${drx_changelog_out}.gz)
  install(FILES ${drx_changelog_out}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${DRX_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian)
endif()

# lintian's overrides, each with the reason that the tag cannot apply.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME drx)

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
set(CPACK_PACKAGE_VENDOR "The DRX authors")
set(CPACK_PACKAGE_CONTACT "${DRX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DRX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen editor for Kolter dialing directories")
# The summary above is the first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "DRX edits the .FON dialing directories of the Kolter terminal program in
any xterm-compatible terminal: entries edited in place, blocks marked,
moved, sorted and packed, find, undo, two directories at once, and saves
that keep a backup. fontool converts directories to text and back.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DRX_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's programs are stripped; their debug information goes into a
# package of its own, drx-dbgsym (a .ddeb beside the .deb, found by the
# programs' build IDs under /usr/lib/debug/.build-id), so that the addresses
# of a failure report can still be read. `make install` keeps the programs
# as built, with their symbols; `make install-strip` strips them.
find_program(DRX_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
find_program(DRX_READELF NAMES ${CMAKE_READELF} readelf)
find_program(DRX_STRIP NAMES ${CMAKE_STRIP} strip)
find_program(DRX_DPKG_DEB dpkg-deb)
find_program(DRX_DPKG dpkg)
if(DRX_OBJCOPY AND DRX_READELF AND DRX_STRIP AND DRX_DPKG_DEB AND DRX_DPKG)
  execute_process(COMMAND ${DRX_DPKG} --print-architecture OUTPUT_VARIABLE drx_architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_STRIP_FILES OFF)  # split_debug.cmake strips, once it has kept the symbols
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/split_debug.cmake)
  set(CPACK_DRX_DBGSYM_OBJCOPY ${DRX_OBJCOPY})
  set(CPACK_DRX_DBGSYM_READELF ${DRX_READELF})
  set(CPACK_DRX_DBGSYM_STRIP ${DRX_STRIP})
  set(CPACK_DRX_DBGSYM_DPKG_DEB ${DRX_DPKG_DEB})
  set(CPACK_DRX_DBGSYM_ARCHITECTURE ${drx_architecture})
  set(CPACK_DRX_DBGSYM_VERSION ${PROJECT_VERSION}-${DRX_PACKAGE_REVISION})
  set(CPACK_DRX_DBGSYM_MAINTAINER "${DRX_MAINTAINER}")
else()
  message(STATUS "No objcopy, readelf, strip or dpkg-deb: the package's programs are stripped "
                 "without a drx-dbgsym package")
  set(CPACK_STRIP_FILES ON)
endif()
find_program(DRX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DRX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
