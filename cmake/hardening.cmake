# Hardening for the builds that are shipped: the distribution's own flags
# (dpkg-buildflags, with all its hardening features) where it is at hand,
# the same set by hand where it is not: fortified library calls, the stack
# protector, a position-independent executable, and relocations made
# read-only at start-up (-z relro -z now).
#
# Debug builds are left alone (_FORTIFY_SOURCE needs the optimiser) and so
# are the sanitizer and fuzzing builds, which bring checks of their own that
# the fortified calls would only get in the way of.
option(DRX_HARDEN "Build with the distribution's hardening flags (not in Debug, sanitizer or fuzz builds)" ON)

if(DRX_HARDEN AND NOT DRX_SANITIZE AND NOT DRX_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(DRX_DPKG_BUILDFLAGS dpkg-buildflags)
  if(DRX_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DRX_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      # The build type keeps choosing the optimisation and the debug
      # information, and the sources keep their paths for the debugger.
      list(FILTER flags EXCLUDE REGEX "^-O|^-g|prefix-map=")
      set(drx_hardening_${kind} ${flags})
    endforeach()
  else()
    set(drx_hardening_CPPFLAGS -D_FORTIFY_SOURCE=2)
    set(drx_hardening_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
    set(drx_hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now)
  endif()
  add_compile_options(${drx_hardening_CPPFLAGS} ${drx_hardening_CXXFLAGS})
  add_link_options(${drx_hardening_LDFLAGS})
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  message(STATUS "Hardening: ${drx_hardening_CPPFLAGS} ${drx_hardening_CXXFLAGS} "
                 "${drx_hardening_LDFLAGS} -fPIE -pie")
endif()
