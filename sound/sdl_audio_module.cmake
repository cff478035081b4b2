# The audio back end on Linux: SDL2_mixer, in a module of its own, vql-sdl-audio.so, which the
# program opens at run time only when there is a song to play, so vql itself links none of
# the audio libraries. Built next to vql, where the program looks first, and installed into
# ${CMAKE_INSTALL_LIBDIR}/vql with the song (the install component music, the package
# vql-music).
#
# Defines VQL_AUDIO_MODULE_FROM_PROGRAM (where the installed program finds the module,
# relative to its own folder), the target vql-sdl-audio, and the object library
# vql_sdl_audio_objects: the back end compiled once, for the module and for the tests that
# drive it directly.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VQL_AUDIO REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer alsa libmpg123)

file(RELATIVE_PATH VQL_AUDIO_MODULE_FROM_PROGRAM
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}/vql")

add_library(vql_sdl_audio_objects OBJECT sound/sdl_audio_back_end.cpp)
set_target_properties(vql_sdl_audio_objects PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(vql_sdl_audio_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vql_sdl_audio_objects PUBLIC PkgConfig::VQL_AUDIO ${CMAKE_DL_LIBS})
if(VQL_HARDENED)
  # The back end keeps no arrays on the stack, so the strong stack protector would guard
  # none of its functions; it guards all of them instead, at the cost of a few instructions
  # on calls made a few times a second at most.
  target_compile_options(vql_sdl_audio_objects PRIVATE -fstack-protector-all)
endif()

add_library(vql-sdl-audio MODULE)
target_link_libraries(vql-sdl-audio PRIVATE vql_sdl_audio_objects)
if(NOT VQL_SANITIZE)
  # The sanitizers' runtime comes with the program, so only then can all be resolved here.
  target_link_options(vql-sdl-audio PRIVATE LINKER:--no-undefined)
endif()
set_target_properties(vql-sdl-audio PROPERTIES
  PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
install(TARGETS vql-sdl-audio LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/vql" COMPONENT music)
