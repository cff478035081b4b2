# Hardened builds: the protections Debian builds its packages with, for every optimized build
# of the program, its module and its tests, so that a build by hand gets them too.
#
# On Linux the flags come from `dpkg-buildflags` with every hardening feature on, where it
# exists: those it gives only with hardening on, so neither its -O2 -g nor its paths. The
# fixed list below fills in what it does not give (an older dpkg knows neither stack clash nor
# control-flow protection) and stands in for it where there is no dpkg. Each flag of the list
# is used only when the compiler takes it, so a compiler without CET's instructions goes
# without them. Programs are position-independent executables.
#
# For Windows, with mingw-w64: the stack protector and _FORTIFY_SOURCE, whose checks live in
# libssp, linked into vql.exe like the rest of the runtime; ASLR with high entropy and DEP are
# the linker's defaults and stay on.
#
# _FORTIFY_SOURCE needs the optimizer, so a Debug build goes without it.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# The flags dpkg-buildflags gives for VARIABLE with every hardening feature on and not with
# them all off; empty without dpkg-buildflags.
function(vql_dpkg_hardening_flags variable out)
  set(${out} "" PARENT_SCOPE)
  find_program(VQL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT VQL_DPKG_BUILDFLAGS)
    return()
  endif()
  foreach(setting on off)
    set(features "+all")
    if(setting STREQUAL "off")
      set(features "-all")
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${features}
        ${VQL_DPKG_BUILDFLAGS} --get ${variable}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      return()
    endif()
    separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
  endforeach()
  set(hardening ${flags_on})
  if(flags_off)
    list(REMOVE_ITEM hardening ${flags_off})
  endif()
  set(${out} ${hardening} PARENT_SCOPE)
endfunction()

# True when some flag of LIST starts with PREFIX.
function(vql_has_flag_prefix list prefix out)
  set(found FALSE)
  foreach(flag IN LISTS ${list})
    string(FIND "${flag}" "${prefix}" at)
    if(at EQUAL 0)
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(VQL_HARDENING_COMPILE_FLAGS "")
set(VQL_HARDENING_DEFINITIONS "")
set(VQL_HARDENING_LINK_FLAGS "")

if(WIN32)
  list(APPEND VQL_HARDENING_COMPILE_FLAGS -fstack-protector-strong)
  list(APPEND VQL_HARDENING_DEFINITIONS -D_FORTIFY_SOURCE=2)
  list(APPEND VQL_HARDENING_LINK_FLAGS -fstack-protector-strong)
else()
  vql_dpkg_hardening_flags(CPPFLAGS dpkg_cpp)
  vql_dpkg_hardening_flags(CXXFLAGS dpkg_cxx)
  vql_dpkg_hardening_flags(LDFLAGS dpkg_ld)
  foreach(flag IN LISTS dpkg_cpp)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      list(APPEND VQL_HARDENING_DEFINITIONS ${flag})
    else()
      list(APPEND VQL_HARDENING_COMPILE_FLAGS ${flag})
    endif()
  endforeach()
  list(APPEND VQL_HARDENING_COMPILE_FLAGS ${dpkg_cxx})
  list(APPEND VQL_HARDENING_LINK_FLAGS ${dpkg_ld})

  # What dpkg-buildflags did not give, the compiler permitting.
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection
      -Wformat -Werror=format-security)
    string(REGEX REPLACE "=.*" "" name "${flag}")
    vql_has_flag_prefix(VQL_HARDENING_COMPILE_FLAGS "${name}" given)
    if(NOT given)
      string(MAKE_C_IDENTIFIER "VQL_COMPILER_TAKES${flag}" check)
      check_cxx_compiler_flag(${flag} ${check})
      if(${check})
        list(APPEND VQL_HARDENING_COMPILE_FLAGS ${flag})
      endif()
    endif()
  endforeach()
  if(NOT VQL_HARDENING_DEFINITIONS)
    list(APPEND VQL_HARDENING_DEFINITIONS -D_FORTIFY_SOURCE=2)
  endif()
  foreach(flag -Wl,-z,relro -Wl,-z,now)
    list(FIND VQL_HARDENING_LINK_FLAGS ${flag} at)
    if(at EQUAL -1)
      string(MAKE_C_IDENTIFIER "VQL_LINKER_TAKES${flag}" check)
      check_linker_flag(CXX ${flag} ${check})
      if(${check})
        list(APPEND VQL_HARDENING_LINK_FLAGS ${flag})
      endif()
    endif()
  endforeach()

  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

list(REMOVE_DUPLICATES VQL_HARDENING_COMPILE_FLAGS)
add_compile_options(${VQL_HARDENING_COMPILE_FLAGS})
# A compiler that defines _FORTIFY_SOURCE itself would otherwise warn of a redefinition.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;${VQL_HARDENING_DEFINITIONS}>")
add_link_options(${VQL_HARDENING_LINK_FLAGS})
set(VQL_HARDENED ON)
