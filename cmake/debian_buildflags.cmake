# Debian's hardening flags for every native Linux build: what dpkg-buildflags
# gives a package built with DEB_BUILD_MAINT_OPTIONS=hardening=+all (fortified
# libc calls, stack protector, format checks, relro and immediate binding),
# and position-independent executables. The package is made from whatever tree
# was built (scripts/check_package.sh), so every such tree is built this way.
#
# Left to CMake: optimisation and debug information (the build type decides),
# and the prefix map (dpkg-buildflags makes it from the directory it is run
# in). _FORTIFY_SOURCE needs optimisation; a Debug build goes without it.
# A sanitizer build goes without all of it (the sanitizers replace the
# fortified calls), as does any build with DARTLAUNCH_DEBIAN_BUILDFLAGS=OFF.
include(CheckPIESupported)

find_program(DARTLAUNCH_DPKG_BUILDFLAGS dpkg-buildflags)
if(DARTLAUNCH_DPKG_BUILDFLAGS AND NOT DARTLAUNCH_SANITIZE)
  set(default ON)
else()
  set(default OFF)
endif()
option(DARTLAUNCH_DEBIAN_BUILDFLAGS "Build with Debian's hardening flags (dpkg-buildflags)" ${default})

# True in builds whose programs are what the Debian package ships: hardened
# and optimised (the package test runs only there).
set(DARTLAUNCH_RELEASE_GRADE OFF)
if(NOT DARTLAUNCH_DEBIAN_BUILDFLAGS)
  return()
endif()
if(NOT DARTLAUNCH_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "DARTLAUNCH_DEBIAN_BUILDFLAGS is ON, but dpkg-buildflags is not installed (package dpkg-dev)")
endif()

# Flags of one kind (CPPFLAGS, CXXFLAGS, ...) as a list, without those CMake
# decides itself.
function(dartlaunch_debian_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DARTLAUNCH_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${text}")
  list(FILTER flags EXCLUDE REGEX "^-g[0-9a-z]*$|^-O.*$|^-f(file|debug|macro)-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

dartlaunch_debian_flags(CPPFLAGS cpp_flags)
dartlaunch_debian_flags(CFLAGS c_flags)
dartlaunch_debian_flags(CXXFLAGS cxx_flags)
dartlaunch_debian_flags(LDFLAGS link_flags)
foreach(flag IN LISTS cpp_flags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
foreach(flag IN LISTS c_flags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS cxx_flags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${link_flags})

check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(DARTLAUNCH_RELEASE_GRADE ON)
endif()
