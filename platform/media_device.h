// The media-device interface: devices opened by type, driven by numbered
// commands in the open/play/stop/set/status/close style of the classic
// Media Control Interface, with its command numbers, flags, status items,
// time formats and error numbers, and completion reported as MM_MCINOTIFY
// window messages.
//
// Device types (the list in media_devices.cpp; a type is opened by its
// number or its name):
// - waveaudio (0x20A): one wave file played through the mixer.  Times in
//   milliseconds.
// - sequencer (0x20B): one standard MIDI file (formats 0 and 1) rendered by
//   FluidSynth with a General MIDI soundfont into the mixer.  Times in
//   milliseconds.  The soundfont is SetSoundFont's, else the environment
//   variable KAVREL_SOUNDFONT, else the first of the Debian soundfonts that
//   exists; without one the file still opens, but the output-port status
//   (0x4003) and play fail with kMciErrNoMidiDevice.
// - cdaudio (0x204): the disc in the CD drive.  The drive is the folder the
//   environment variable KAVREL_CDROM names (through the file-name
//   resolver, so "D:" is KAVREL_DRIVE_D's folder): a disc is a folder of
//   track files track01.wav, track02.flac, ... (.wav .flac .ogg .mp3, what
//   libsndfile decodes; tracks count from 01 up to the first missing
//   number) or a cue sheet (*.cue) with its image.  No folder, or one with
//   neither, is an empty drive.  Times in MSF or TMSF (default MSF).
// Other types (video) add entries to the list.
//
// Commands take a device, a command number, flags and a parameter record
// that the command reads and fills; the result is 0 or an MCI error number.
// Open gives a new device number (from 1 up, never 0); close with
// kMediaAllDevices closes every device.
//
// Notifications: a command given kMciNotify with a window posts
// MM_MCINOTIFY (wParam the code, lParam the device) to that window when it
// completes.  Every command but play completes at once.  A play completes
// with kMciNotifySuccessful when its last sample has been mixed; a play that
// is stopped, or whose device is closed, gets kMciNotifyAborted, and one
// that another play with kMciNotify replaces gets kMciNotifySuperseded.  A
// play given kMciWait returns when it ends (sleeping in 10 ms steps, which
// moves a virtual clock); nothing is posted for it.
//
// Sound: the devices play through the process's one mixer and audio output
// (platform/audio.h): on the virtual device a play started at virtual
// millisecond t is heard from output frame t * 44100 / 1000 and is in
// --audio-out; runs are repeatable (the synthesiser runs without reverb and
// chorus, in fixed blocks of 64 frames, events on block boundaries).
//
// Threads: every function may be called from any thread; devices share the
// mixer's lock.  Notifications are posted from the mixing thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window_types.h"

namespace kavrel::platform {

using MediaDeviceId = uint32_t;
inline constexpr MediaDeviceId kMediaAllDevices = 0xFFFF;

// Commands.
inline constexpr uint32_t kMciOpen = 0x803, kMciClose = 0x804, kMciPlay = 0x806, kMciSeek = 0x807,
                          kMciStop = 0x808, kMciPause = 0x809, kMciSet = 0x80D, kMciStatus = 0x814,
                          kMciResume = 0x855;

// Flags of every command.
inline constexpr uint32_t kMciNotify = 0x1, kMciWait = 0x2;
// Play and seek.
inline constexpr uint32_t kMciFrom = 0x4, kMciTo = 0x8;
// Status.
inline constexpr uint32_t kMciTrack = 0x10, kMciStatusItem = 0x100;
// Open.
inline constexpr uint32_t kMciOpenShareable = 0x100, kMciOpenElement = 0x200, kMciOpenTypeId = 0x1000,
                          kMciOpenType = 0x2000, kMciWaveOpenBuffer = 0x10000;
// Set.
inline constexpr uint32_t kMciSetTimeFormat = 0x400;

// Device types.
inline constexpr uint32_t kMciDevTypeCdAudio = 0x204, kMciDevTypeWaveAudio = 0x20A, kMciDevTypeSequencer = 0x20B;

// Status items.
inline constexpr uint32_t kMciStatusLength = 1, kMciStatusPosition = 2, kMciStatusNumberOfTracks = 3,
                          kMciStatusMode = 4, kMciStatusMediaPresent = 5, kMciStatusTimeFormat = 6,
                          kMciStatusReady = 7, kMciStatusCurrentTrack = 8, kMciSeqStatusPort = 0x4003;
// Modes (kMciStatusMode).
inline constexpr uint32_t kMciModeNotReady = 524, kMciModeStop = 525, kMciModePlay = 526, kMciModePause = 529,
                          kMciModeOpen = 530;
// Time formats.
inline constexpr uint32_t kMciFormatMilliseconds = 0, kMciFormatMsf = 2, kMciFormatTmsf = 10;
// The sequencer's output port answer: the MIDI mapper.
inline constexpr uint32_t kMidiMapper = 0xFFFFFFFF;

// Notification codes (wParam of MM_MCINOTIFY).
inline constexpr uint32_t kMciNotifySuccessful = 1, kMciNotifySuperseded = 2, kMciNotifyAborted = 4,
                          kMciNotifyFailure = 8;

// Errors.
inline constexpr uint32_t kMciOk = 0;
inline constexpr uint32_t kMciErrInvalidDeviceId = 257, kMciErrUnrecognizedCommand = 261, kMciErrHardware = 262,
                          kMciErrInvalidDeviceName = 263, kMciErrOutOfMemory = 264,
                          kMciErrDeviceNotReady = 276, kMciErrFileNotFound = 275,
                          kMciErrUnsupportedFunction = 274, kMciErrOutOfRange = 282,
                          kMciErrBadTimeFormat = 293, kMciErrInvalidFile = 296, kMciErrMissingParameter = 273,
                          kMciErrNoMidiDevice = 343;

// What a command reads and fills.  Each command uses the fields its flags
// name; device types that need more (a video's window and rectangles) add
// fields here.
struct MediaParams {
  Handle notifyWindow = kNoWindow;  // kMciNotify: where MM_MCINOTIFY goes
  // Open.
  uint32_t deviceType = 0;  // kMciOpenType | kMciOpenTypeId: a device-type number
  std::string typeName;     // kMciOpenType alone: a device-type name ("waveaudio")
  std::string element;      // kMciOpenElement: the file (as the script names it; resolved here)
  uint32_t bufferSeconds = 0;  // kMciWaveOpenBuffer
  MediaDeviceId device = 0;    // the device open made
  // Play and seek: positions in the device's time format.
  uint32_t from = 0, to = 0;
  // Status: the item, its track (kMciTrack), and the answer.
  uint32_t item = 0, track = 0;
  uint32_t value = 0;
  // Set.
  uint32_t timeFormat = 0;  // kMciSetTimeFormat
};

// Sends one command.  0 or an MCI error number; an unknown device is
// kMciErrInvalidDeviceId, a command the device does not have
// kMciErrUnrecognizedCommand.
uint32_t SendMediaCommand(MediaDeviceId device, uint32_t command, uint32_t flags, MediaParams& params);

// The soundfont of sequencers opened from now on (empty: the environment
// variable, then the installed ones).  The path as the script names it.
void SetSoundFont(const std::string& path);
// The soundfont a sequencer would load now, resolved; empty when none exists.
std::string SoundFontPath();
// How many times the process's synthesiser has been made (each loads its
// soundfont, about 0.2 s for a full GM font).  Stops, seeks and plays from
// a new place reuse the one there is.
uint64_t SynthesiserBuilds();

// Auxiliary audio devices (the classic aux API): the CD line is device 0
// while a CD drive is configured, named "CD Audio"; none otherwise.  Its
// volume (low 16 bits left, high 16 right, 0xFFFF full) scales the CD's
// sound in the mixer.  The volume calls return 0 or 2 (a bad device).
int AuxDeviceCount();
std::string AuxDeviceName(int device);
uint32_t AuxGetVolume(int device, uint32_t* volume);
uint32_t AuxSetVolume(int device, uint32_t volume);

}  // namespace kavrel::platform
