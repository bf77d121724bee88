// The FluidSynth functions the sequencer calls.  Include this instead of
// <fluidsynth.h>.
// They are reached through a table filled when FluidSynth is first used
// (platform/lazy_library.h): call Load() before the first call.
#pragma once

#include <fluidsynth.h>

#include <string>

#include "platform/lazy_library.h"

// One list drives both the table's declaration here and its definition in fluidsynth_api.cpp, so
// the two cannot drift apart. A new function needs its name here and a matching define below: with
// the define missing, a call would compile against the real prototype and bypass the table.
#define KAVREL_FLUIDSYNTH_FUNCTIONS(X) \
  X(delete_fluid_synth) \
  X(fluid_set_log_function) \
  X(fluid_settings_setint) \
  X(fluid_settings_setnum) \
  X(fluid_synth_all_notes_off) \
  X(fluid_synth_all_sounds_off) \
  X(fluid_synth_cc) \
  X(fluid_synth_channel_pressure) \
  X(fluid_synth_count_midi_channels) \
  X(fluid_synth_get_active_voice_count) \
  X(fluid_synth_key_pressure) \
  X(fluid_synth_noteoff) \
  X(fluid_synth_noteon) \
  X(fluid_synth_pitch_bend) \
  X(fluid_synth_program_change) \
  X(fluid_synth_sfload) \
  X(fluid_synth_system_reset) \
  X(fluid_synth_write_float) \
  X(new_fluid_settings) \
  X(new_fluid_synth)

namespace kavrel::platform::fluidsynth_api {

// Expanded before the defines below exist, because a name handed on through X could otherwise be
// replaced by its table expression. The file that fills the table expands the list again after
// this header, which is why it switches those defines off.
KAVREL_LAZY_DECLARATIONS(KAVREL_FLUIDSYNTH_FUNCTIONS)

}  // namespace kavrel::platform::fluidsynth_api

// Calls by the usual names go through the table; the file that fills it
// sees the real declarations.
#ifndef KAVREL_FLUIDSYNTH_API_TABLE
#define delete_fluid_synth (::kavrel::platform::fluidsynth_api::table.delete_fluid_synth)
// The macro's own name is not expanded again inside its replacement, so the member after "table."
// keeps its spelling.
#define fluid_set_log_function (::kavrel::platform::fluidsynth_api::table.fluid_set_log_function)
#define fluid_settings_setint (::kavrel::platform::fluidsynth_api::table.fluid_settings_setint)
#define fluid_settings_setnum (::kavrel::platform::fluidsynth_api::table.fluid_settings_setnum)
#define fluid_synth_all_notes_off (::kavrel::platform::fluidsynth_api::table.fluid_synth_all_notes_off)
#define fluid_synth_all_sounds_off (::kavrel::platform::fluidsynth_api::table.fluid_synth_all_sounds_off)
#define fluid_synth_cc (::kavrel::platform::fluidsynth_api::table.fluid_synth_cc)
#define fluid_synth_channel_pressure (::kavrel::platform::fluidsynth_api::table.fluid_synth_channel_pressure)
#define fluid_synth_count_midi_channels (::kavrel::platform::fluidsynth_api::table.fluid_synth_count_midi_channels)
#define fluid_synth_get_active_voice_count (::kavrel::platform::fluidsynth_api::table.fluid_synth_get_active_voice_count)
#define fluid_synth_key_pressure (::kavrel::platform::fluidsynth_api::table.fluid_synth_key_pressure)
#define fluid_synth_noteoff (::kavrel::platform::fluidsynth_api::table.fluid_synth_noteoff)
// Without a parameter list the name is replaced even where it is not called, as when its address
// is taken: fluid_synth_noteon(s, 0, 60, 100) becomes
// (::kavrel::platform::fluidsynth_api::table.fluid_synth_noteon)(s, 0, 60, 100).
#define fluid_synth_noteon (::kavrel::platform::fluidsynth_api::table.fluid_synth_noteon)
#define fluid_synth_pitch_bend (::kavrel::platform::fluidsynth_api::table.fluid_synth_pitch_bend)
#define fluid_synth_program_change (::kavrel::platform::fluidsynth_api::table.fluid_synth_program_change)
#define fluid_synth_sfload (::kavrel::platform::fluidsynth_api::table.fluid_synth_sfload)
#define fluid_synth_system_reset (::kavrel::platform::fluidsynth_api::table.fluid_synth_system_reset)
#define fluid_synth_write_float (::kavrel::platform::fluidsynth_api::table.fluid_synth_write_float)
#define new_fluid_settings (::kavrel::platform::fluidsynth_api::table.new_fluid_settings)
// Types such as fluid_synth_t need no entry: they come straight from the library's header.
#define new_fluid_synth (::kavrel::platform::fluidsynth_api::table.new_fluid_synth)
#endif
