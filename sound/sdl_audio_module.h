#pragma once

// The SDL2_mixer back end is built as a module of its own (vql-sdl-audio.so), which the
// program opens only when it has music to play, so that SDL2, SDL2_mixer and their many
// dependencies are not loaded at start-up. This is what the module and its loader share.

#include "sound/audio_back_end.h"

// The file name of the module.
inline constexpr char sdlAudioModuleName[] = "vql-sdl-audio.so";

// The name of the one function the module exports, and its type.
inline constexpr char sdlAudioModuleEntry[] = "vqlSdlAudioBackEnd";
using SdlAudioModuleEntry = AudioBackEnd* (*)();

// The module's SDL2_mixer back end, made on the first call and never destroyed; not started.
extern "C" [[gnu::visibility("default")]] AudioBackEnd* vqlSdlAudioBackEnd();
