# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on: fortified libc
# calls, the stack protector, format checks, relocations read-only and bound at start. The package's build
# must have them (scripts/package.sh); the normal build takes them too, as they cost nothing measurable
# there. Not with the sanitizers or the fuzzer, which bring their own checks, nor where dpkg-buildflags is
# missing. Only the hardening flags are taken: optimisation and debug information stay the build type's.
option(MARL_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
find_program(MARL_DPKG_BUILDFLAGS dpkg-buildflags)
if(MARL_HARDENING AND MARL_DPKG_BUILDFLAGS AND NOT MARL_BUILD_FUZZ AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${MARL_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-D_FORTIFY_SOURCE=")
        # glibc fortifies only optimised code, and warns elsewhere.
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
        list(APPEND MARL_HARDENING_FLAGS ${flag})
      elseif(flag MATCHES "^-fstack-protector|^-fstack-clash-protection$|^-fcf-protection|^-Wformat|^-Werror=format-security$")
        add_compile_options(${flag})
        list(APPEND MARL_HARDENING_FLAGS ${flag})
      elseif(flag MATCHES "^-Wl,-z,")
        add_link_options(${flag})
        list(APPEND MARL_HARDENING_FLAGS ${flag})
      endif()
    endforeach()
  endforeach()
  message(STATUS "Hardening: ${MARL_HARDENING_FLAGS}")
endif()
