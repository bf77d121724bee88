/*
 * kavrel.h - the flat C API of the Kavrel runtime (libkvrlkern).
 *
 * A host creates a task, runs PAR scripts in it, reads and writes script
 * variables and deletes it again.  Every function here has C linkage.
 * Functions taking a task check the handle first and return the documented
 * failure value (0 or null) for a null or dead task, unless stated otherwise.
 *
 * Addresses handed out (variable values, PAR files, tasks) stay valid until
 * the object that owns them is destroyed; on 64-bit builds they all lie
 * below 4 GiB so that scripts can hold them as 32-bit values.
 */
#ifndef KAVREL_H
#define KAVREL_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include "kavrel_export.h"

KAVREL_EXTERN_C_BEGIN

typedef struct KavrelTask KavrelTask;       /* one running application */
typedef struct KavrelParFile KavrelParFile; /* one loaded PAR script */

/* The twelve members of an event, all signed 32-bit. */
typedef struct KavrelEventInfo {
  int32_t type, animation, timer, command, hot, window, key, mouseX, mouseY, button, oldHot, valid;
} KavrelEventInfo;

/* The host's user procedure: sees every event before the scripts do. */
typedef int32_t (KAVREL_CALL *KavrelUserProc)(KavrelTask *task, KavrelEventInfo *event);

/* ===================================================================== */
/* Task life cycle                                                        */
/* ===================================================================== */

/* Runs one PAR file in a task without windows and deletes the task again.
   name: the file; without a '.' in it ".par" is appended; null takes the
   process's first command-line argument (0 when there is none).
   printErrors: nonzero prints the first script error to standard output and
   ends the task instead of showing a box.
   Returns 1 when the file ran to its end, 0 when the task was ended (STOP, a
   fatal error, a script error with printErrors set). */
KAVREL_API int32_t KAVREL_CALL KavrelExecute(const char *name, int32_t printErrors);

/* Shuts a task down and releases it.  logo: nonzero allows the exit logo.
   Returns 1, or 0 for a null or dead task (nothing changes then). */
KAVREL_API int32_t KAVREL_CALL KavrelDeleteTaskEx(KavrelTask *task, int32_t logo);
/* KavrelDeleteTaskEx with logo 1. */
KAVREL_API int32_t KAVREL_CALL KavrelDeleteTask(KavrelTask *task);

/* No C++ exception leaves any function of this header.  When a script ends
   its task inside a call (STOP, a fatal error, Abort in an error box, the
   error handler below) that call returns its failure value and the task is
   marked as ended: it stays allocated, every later call that takes it does
   nothing and returns failure, and only KavrelTaskEnded and
   KavrelDeleteTask(Ex) still act on it.  Delete it as usual.

   Whether the task was ended by one of its scripts.  code, when not null,
   receives the exit code of the end (3 for a fatal error or an error box's
   Abort; STOP's own code) and is left alone otherwise.  Returns 1 when the
   task has ended, 0 while it runs and for a null or deleted task. */
KAVREL_API int32_t KAVREL_CALL KavrelTaskEnded(KavrelTask *task, int32_t *code);

/* Never returns: ends the running task by raising its end signal (code 3).
   Installed as the thread's error handler while a task exists; it is meant
   to be called from within the runtime (ErrorMessage and the error boxes),
   whose exported functions catch the signal.  A host must not call it
   directly: nothing of the host's would catch it. */
KAVREL_API void KAVREL_CALL KavrelErrorHandler(void);

/* Replaces the host's user procedure (null removes it).  Returns the
   previous one, or null for a dead task. */
KAVREL_API KavrelUserProc KAVREL_CALL KavrelSetUserProc(KavrelTask *task, KavrelUserProc proc);

/* The task's profile path; with a null task, the path of the host module
   (KavrelSetHostModule; the running program by default) with its extension
   replaced by ".ini" (one static buffer for all callers). */
KAVREL_API const char *KAVREL_CALL KavrelGetProfile(KavrelTask *task);

/* POSIX hosts: the argument vector that scripts see through ARGC and ARG
   (entry 0 is the program path).  The strings are copied.  Without a call the
   process's own arguments are used. */
KAVREL_API void KAVREL_CALL KavrelSetArguments(int32_t argc, const char *const *argv);

/* ===================================================================== */
/* PAR files                                                              */
/* ===================================================================== */

/* Loads a PAR file for the host (nothing appended).  flags: 1 reports a
   missing file as an error, 2 as a warning, 0 silently.  Returns the file,
   or null when it cannot be read.  Free it with KavrelFreePar. */
KAVREL_API KavrelParFile *KAVREL_CALL KavrelLoadPar(KavrelTask *task, const char *path, int32_t flags);
/* The one-line file "return 0" named NULLPAR; null when memory is short. */
KAVREL_API KavrelParFile *KAVREL_CALL KavrelCreateEmptyPar(KavrelTask *task);
/* Releases a PAR file; null is accepted. */
KAVREL_API void KAVREL_CALL KavrelFreePar(KavrelParFile *par);
/* Runs the file from the given line; returns the script's value, or 0 for
   null, for a file of an ended task, or when the run ended the task (see
   KavrelTaskEnded). */
KAVREL_API int32_t KAVREL_CALL KavrelInterpreter(KavrelParFile *par, int32_t line);
/* Copies the event into the event variables, then as KavrelInterpreter. */
KAVREL_API int32_t KAVREL_CALL KavrelInterpreterEx(KavrelParFile *par, int32_t line, const KavrelEventInfo *event);

/* ===================================================================== */
/* Variables (names are exact and upper case; no type checks)             */
/* ===================================================================== */

/* These take the task handle without checking its magic word; a null handle
   gives the failure value named.  The last character of a name gives the
   type: '$' string, '@' double, anything else 32-bit integer.  The accessors
   do not check it, but never read or write beyond the value of the variable
   found (a smaller value reads as if zero-extended and is written cut).
   Addresses returned belong to the task and stay valid until it is
   deleted.  Call them on the task's thread.

   A missing name in KavrelFindVar and in every getter and setter beeps,
   shows "%s: variable not found" and calls the thread's error handler; the
   task's handler ends the task (KavrelTaskEnded then reports code 3) and
   the accessor returns its failure value, as it does when a handler of the
   host's returns.  An ended task gives the failure value without a look. */

/* Address of the variable's value (a string's capacity is the byte before
   it).  Null: null or ended task, or the name is missing. */
KAVREL_API void *KAVREL_CALL KavrelFindVar(KavrelTask *task, const char *name);
/* Address of the value, or null when there is no such variable (nothing is
   reported). */
KAVREL_API void *KAVREL_CALL KavrelFindVarNoErr(KavrelTask *task, const char *name);
/* The integer value; 0 on failure. */
KAVREL_API int32_t KAVREL_CALL KavrelGetVal(KavrelTask *task, const char *name);
/* The double value; 0.0 on failure. */
KAVREL_API double KAVREL_CALL KavrelGetFloat(KavrelTask *task, const char *name);
/* Copies the string value with its terminator into buffer (capacity + 1
   bytes; the caller owns it); returns buffer, or null on failure or for a
   null buffer. */
KAVREL_API char *KAVREL_CALL KavrelGetString(KavrelTask *task, const char *name, char *buffer);
/* Stores the integer; returns it (0 for a null task). */
KAVREL_API int32_t KAVREL_CALL KavrelSetVal(KavrelTask *task, const char *name, int32_t value);
/* Stores the double; returns it (0.0 for a null task). */
KAVREL_API double KAVREL_CALL KavrelSetFloat(KavrelTask *task, const char *name, double value);
/* Copies at most the variable's capacity characters (strncpy: the rest of
   the capacity is NUL-filled; the value always ends in a NUL since it holds
   capacity + 1 bytes); null text is taken as "".  Returns the value's
   address, or null on failure. */
KAVREL_API char *KAVREL_CALL KavrelSetString(KavrelTask *task, const char *name, const char *text);

/* ===================================================================== */
/* Expressions and numbers                                                */
/* ===================================================================== */

/* Evaluates an expression of numbers, operators and mathematical functions
   (no variables).  Returns 1 and stores the value (floats truncated) in
   *result, or 0 when the text holds no expression or evaluation failed. */
KAVREL_API int32_t KAVREL_CALL EvalExpression(const char *text, int32_t *result);
/* Reads an integer as scripts do: '$' hex, "0b" binary, "0x" hex, a leading
   0 is decimal, '-' negates.  end, when not null, receives the first unread
   character.  A null text gives 0. */
KAVREL_API int32_t KAVREL_CALL strtolong(const char *text, char **end);

/* ===================================================================== */
/* Error and message hooks (per thread)                                   */
/* ===================================================================== */

typedef void (KAVREL_CALL *KavrelErrorProc)(void);
/* text: the message; isError: 1 for ErrorMessage, 0 for WarningMessage.
   The result is what WarningMessage returns. */
typedef int32_t (KAVREL_CALL *KavrelMessageProc)(const char *text, int32_t isError);

/* Shows an error (or hands it to the message handler), then calls the
   thread's error handler.  While the host has a task on this thread that
   handler is the task's (KavrelErrorHandler): the end signal it raises
   stays inside this call, which returns, and the thread's newest task is
   marked as ended with code 3 (KavrelTaskEnded).  The same holds for
   WarningMessage answered with Abort (it then returns 3), for outofmemory
   and the file messages below, and for every export that reports through
   them (Malloc, LoadFile, LoadHot, ...), which return their failure value. */
KAVREL_API void KAVREL_CDECL ErrorMessage(const char *format, ...);
/* Shows a warning with Abort/Retry/Ignore (repeated while Retry is chosen;
   Abort calls the error handler), or asks the message handler.  Returns the
   answer: 3 abort, 4 retry, 5 ignore, or the handler's result. */
KAVREL_API int32_t KAVREL_CDECL WarningMessage(const char *format, ...);
/* Caption of the library's message boxes (at most 79 characters kept). */
KAVREL_API void KAVREL_CALL SetErrorAppName(const char *name);
/* Replace this thread's hooks; each returns the previous one. */
KAVREL_API KavrelErrorProc KAVREL_CALL SetErrorHandler(KavrelErrorProc handler);
KAVREL_API KavrelMessageProc KAVREL_CALL SetMessageHandler(KavrelMessageProc handler);
/* "Out of memory. %d bytes required" as an error. */
KAVREL_API void KAVREL_CALL outofmemory(int32_t size);
/* "%s: File not found", "%s: corrupted file", "%s: unable to create file":
   the plain forms as errors, the warn forms as warnings (their answer is
   returned). */
KAVREL_API void KAVREL_CALL filenotfound(const char *name);
KAVREL_API int32_t KAVREL_CALL warnfilenotfound(const char *name);
KAVREL_API void KAVREL_CALL fileerror(const char *name);
KAVREL_API int32_t KAVREL_CALL warnfileerror(const char *name);
KAVREL_API void KAVREL_CALL filesaveerror(const char *name);
KAVREL_API int32_t KAVREL_CALL warnfilesaveerror(const char *name);

/* ===================================================================== */
/* Memory (every buffer a loader hands out is released with Free)         */
/* ===================================================================== */

/* size zero-filled bytes below 4 GiB; exhaustion goes through outofmemory. */
KAVREL_API void *KAVREL_CALL Malloc(uint32_t size);
/* Resizes a block; contents kept, bytes it grows by read as 0. */
KAVREL_API void *KAVREL_CALL Realloc(void *block, uint32_t size);
/* Releases a block; null is accepted. */
KAVREL_API void KAVREL_CALL Free(void *block);
/* A Malloc copy of the text. */
KAVREL_API char *KAVREL_CALL Strdup(const char *text);

/* ===================================================================== */
/* Services exported by number alone (ordinals 1 to 10 on Windows)        */
/* ===================================================================== */

/* 1, 2: sprintf and vsprintf into buffer (the caller sizes it). */
KAVREL_API int KAVREL_CDECL KavrelSprintf(char *buffer, const char *format, ...);
KAVREL_API int KAVREL_CDECL KavrelVsprintf(char *buffer, const char *format, va_list args);
/* 3: x to the power y. */
KAVREL_API double KAVREL_CDECL KavrelPow(double x, double y);
/* 4: splits "d:\dir\name.ext"; each output may be null, else must hold
   the part (260 bytes are always enough). */
KAVREL_API void KAVREL_CDECL KavrelSplitPath(const char *path, char *drive, char *dir, char *name, char *ext);
/* 5: the reverse of KavrelSplitPath. */
KAVREL_API void KAVREL_CDECL KavrelMakePath(char *path, const char *drive, const char *dir, const char *name,
                                            const char *ext);
/* 6: strtol. */
KAVREL_API long KAVREL_CDECL KavrelStrtol(const char *text, char **end, int base);
/* 7: case-insensitive comparison of at most count characters. */
KAVREL_API int KAVREL_CDECL KavrelStrnicmp(const char *a, const char *b, size_t count);
/* 8: sscanf. */
KAVREL_API int KAVREL_CDECL KavrelSscanf(const char *text, const char *format, ...);
/* 9, 10: the argument count and vector scripts see (ARGC, ARG). The vector
   is valid until the next call on the same thread. */
KAVREL_API int KAVREL_CDECL KavrelArgc(void);
KAVREL_API char **KAVREL_CDECL KavrelArgv(void);
/* Wave and AIFF files                                                    */
/* ===================================================================== */

/* Results of the Wave functions.  The step functions (WaveOpenFile to
   WaveCloseWriteFile) may also pass on a file-I/O code from 257 to 266:
   261 cannot read, 262 cannot write, 263 cannot seek, 265 chunk not found. */
#define KAVREL_WAVE_OK 0
#define KAVREL_WAVE_CANNOT_OPEN 57600  /* 0xE100: the file or resource cannot be opened */
#define KAVREL_WAVE_NOT_WAVE 57601     /* 0xE101: not a wave or AIFF file, or its header is damaged */
#define KAVREL_WAVE_TRUNCATED 57603    /* 0xE103: the file ends inside the sample data */
#define KAVREL_WAVE_CANNOT_WRITE 57604 /* 0xE104: the file cannot be created or written */

/* A sound's format, 18 bytes without padding, followed in memory by
   extraSize bytes (none for PCM, tag 1).  Loaders hand it out as one Malloc
   block; release it with Free. */
#pragma pack(push, 1)
typedef struct KavrelWaveFormat {
  uint16_t formatTag;      /* 1: PCM */
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;     /* bytes of one sample frame */
  uint16_t bitsPerSample;
  uint16_t extraSize;      /* bytes that follow the record */
} KavrelWaveFormat;
#pragma pack(pop)

/* One RIFF chunk: what descending into it or creating it records. */
typedef struct KavrelChunkInfo {
  uint32_t id;         /* four characters, the first in the low byte */
  uint32_t size;       /* bytes of the data part; the data chunk of a file
                          being read counts down the bytes not yet read */
  uint32_t formType;   /* RIFF chunks: the form type ("WAVE") */
  uint32_t dataOffset; /* file offset of the data part */
  uint32_t flags;
} KavrelChunkInfo;

/* An open sound file of the step functions. */
typedef struct KavrelRiffFile KavrelRiffFile;

/* The file's I/O buffer while WaveStartDataWrite to WaveCloseWriteFile write
   into it directly.  Callers only keep it between those calls. */
typedef struct KavrelRiffBufferInfo {
  uint32_t flags;        /* set by the writer when the buffer holds new bytes */
  uint32_t bufferSize;
  uint8_t *buffer;
  uint8_t *next;         /* where the next byte goes */
  uint8_t *endRead;
  uint8_t *endWrite;     /* one past the last byte that fits */
  int64_t bufferOffset;  /* file offset of buffer[0] */
  int64_t diskOffset;
} KavrelRiffBufferInfo;

/* Opens a RIFF WAVE file for reading and reads its format.
   name: the file (application form, resolved on this system), or null to
   read from the handle already in *file, from its current position.
   On success *file is the open file, *format a new record (Free it, or
   WaveCloseReadFile), *riffChunk the RIFF chunk; the file stands after the
   fmt chunk.  Failure: 57600 the file cannot be opened, 57601 no RIFF WAVE
   header or no complete fmt chunk (of at least 16 bytes); the file is
   closed and *file is null. */
KAVREL_API int32_t KAVREL_CALL WaveOpenFile(const char *name, KavrelRiffFile **file, KavrelWaveFormat **format,
                                            KavrelChunkInfo *riffChunk);
/* Moves to the data chunk of a file from WaveOpenFile: *dataChunk receives
   it, with size = bytes of samples.  Failure: 57600 for a null *file, 263
   or 265 (no data chunk); the file is closed and *file is null (the format
   stays the caller's). */
KAVREL_API int32_t KAVREL_CALL WaveStartDataRead(KavrelRiffFile **file, KavrelChunkInfo *dataChunk,
                                                 KavrelChunkInfo *riffChunk);
/* Reads at most size bytes of samples, never more than dataChunk->size,
   which counts down.  *read receives the bytes read (also on failure).
   Failure: 57603 the file ended inside the data chunk, 261 a read error; the
   file stays open. */
KAVREL_API int32_t KAVREL_CALL WaveReadFile(KavrelRiffFile *file, uint32_t size, uint8_t *buffer,
                                            KavrelChunkInfo *dataChunk, uint32_t *read);
/* Frees *format and closes *file; both become null.  Either may be null.
   Returns 0. */
KAVREL_API int32_t KAVREL_CALL WaveCloseReadFile(KavrelRiffFile **file, KavrelWaveFormat **format);

/* Creates (or empties) a RIFF WAVE file for writing and writes the fmt
   chunk: the first 16 bytes of format for PCM, the whole record with its
   extra bytes otherwise (then also a fact chunk, which WaveCloseWriteFile
   fills in).  *chunk and *riffChunk receive the chunks.  Failure: 57604;
   nothing stays open and *file is null. */
KAVREL_API int32_t KAVREL_CALL WaveCreateFile(const char *name, KavrelRiffFile **file, const KavrelWaveFormat *format,
                                              KavrelChunkInfo *chunk, KavrelChunkInfo *riffChunk);
/* Starts the data chunk and hands out the file's buffer in *info.
   Failure: 262; the file is closed and *file is null. */
KAVREL_API int32_t KAVREL_CALL WaveStartDataWrite(KavrelRiffFile **file, KavrelChunkInfo *dataChunk,
                                                  KavrelRiffBufferInfo *info);
/* Appends size bytes of samples through the buffer in *info.  *written
   receives the bytes taken (also on failure).  Failure: 57604; the file
   stays open. */
KAVREL_API int32_t KAVREL_CALL WaveWriteFile(KavrelRiffFile *file, uint32_t size, const uint8_t *data,
                                             KavrelChunkInfo *dataChunk, uint32_t *written,
                                             KavrelRiffBufferInfo *info);
/* Finishes a file from WaveCreateFile: writes out the buffer, fills in the
   sizes of the data and RIFF chunks, stores samples in the fact chunk when
   the file has one, and closes it; *file becomes null.  Returns 0 (also for
   a null *file), or 57604 when something could not be written (the file is
   closed all the same). */
KAVREL_API int32_t KAVREL_CALL WaveCloseWriteFile(KavrelRiffFile **file, KavrelChunkInfo *dataChunk,
                                                  KavrelChunkInfo *riffChunk, KavrelRiffBufferInfo *info,
                                                  uint32_t samples);

/* Reads a whole RIFF WAVE or AIFF file (the first four bytes decide).
   On success *size receives the bytes of samples, *format a new record and
   *data a new block holding the samples as little-endian PCM (8-bit
   unsigned); release both with Free.  *frames receives the sample frames
   for AIFF files and is left unchanged for wave files; size and frames may
   be null.  *format and *data are null after a failure, which leaves
   nothing open or allocated: 57600 cannot open, 57601 not a wave or AIFF
   file, 57603 the file ends inside the samples, or a file-I/O code. */
KAVREL_API int32_t KAVREL_CALL WaveLoadFile(const char *name, uint32_t *size, uint32_t *frames,
                                            KavrelWaveFormat **format, uint8_t **data);
/* WaveLoadFile on the bytes of a resource of a module (name and type as
   strings).  57600 when there is no such resource. */
KAVREL_API int32_t KAVREL_CALL WaveLoadResource(void *module, const char *name, const char *type, uint32_t *size,
                                                uint32_t *frames, KavrelWaveFormat **format, uint8_t **data);
/* WaveLoadFile on a file image in memory.  No length is passed: the image
   is taken to be as long as its header says (RIFF or FORM size + 8), and
   that many bytes must be readable.  null image: 57600. */
KAVREL_API int32_t KAVREL_CALL WaveLoadFromMemory(const void *image, uint32_t *size, uint32_t *frames,
                                                  KavrelWaveFormat **format, uint8_t **data);
/* Writes a RIFF WAVE file: format, then size bytes of samples; samples goes
   into the fact chunk of non-PCM files.  Returns 0 or the first failure
   (57604 when the file cannot be created or written). */
KAVREL_API int32_t KAVREL_CALL WaveSaveFile(const char *name, uint32_t size, uint32_t samples,
                                            const KavrelWaveFormat *format, const uint8_t *data);
/* Writes an AIFF file of size bytes of little-endian PCM samples (8-bit
   unsigned) with the given sample frames (stored as given).  The samples
   follow the SSND header directly, without the offset and block-size words
   of standard AIFF, so other programs do not read these files; this
   library does.  The rate is 11025 Hz with samplesPerSec / 22050 or-ed into
   the low byte of its exponent: 11025 below 22050 Hz (8000 is stored as
   11025), 22050 below 44100, 44100 below 66150 (48000 is stored as 44100).
   Returns 0, or 57604 when the file cannot be created or written (a file
   cut short may be left behind). */
KAVREL_API int32_t KAVREL_CALL AiffSaveFile(const char *name, uint32_t size, uint32_t frames,
                                            const KavrelWaveFormat *format, const uint8_t *data);
/* Sound buffers and wave streams (DirectSound style)                     */

/* A sound-system object: the factory of sound buffers and streams.  Every
   sound system of a process plays through the one output (SDL2 audio; the
   virtual device in headless runs; silence, with one warning in the debug
   output, when no device can be opened). */
typedef struct KavrelSoundSystem KavrelSoundSystem;
/* A sound buffer: one whole sound, played once or looping.  Every DS
   function checks the handle first (a live buffer with magic "DSBF"): an
   invalid one makes it do nothing and return 0. */
typedef struct KavrelSoundBuffer KavrelSoundBuffer;
/* A running wave stream. */
typedef struct KavrelWaveStream KavrelWaveStream;

/* Status bits of DSGetStatus. */
#define KAVREL_DS_PLAYING 1
#define KAVREL_DS_BUFFERLOST 2
#define KAVREL_DS_LOOPING 4
/* Posted to the window of a wave stream when it has been played: wParam 0,
   lParam the stream. */
#define KAVRELMSG_WAVEEND 0x536

/* A new sound system for hosts on POSIX (on Windows the host makes its own
   DirectSound object).  Opens the audio output on first use; never null
   unless memory is short.  Release it with KavrelReleaseSoundSystem after
   its buffers and streams. */
KAVREL_API KavrelSoundSystem *KAVREL_CALL KavrelCreateSoundSystem(void);
/* Releases a sound system; null is accepted. */
KAVREL_API void KAVREL_CALL KavrelReleaseSoundSystem(KavrelSoundSystem *ds);

/* A new sound buffer; with a file name it is loaded as DSLoadBuffer does (a
   failed load still gives the empty buffer).  Release it with
   DSDeleteBuffer. */
KAVREL_API KavrelSoundBuffer *KAVREL_CALL DSCreateBuffer(KavrelSoundSystem *ds, const char *file);
/* The same, loading from a resource when name is not null. */
KAVREL_API KavrelSoundBuffer *KAVREL_CALL DSCreateBufferRsc(KavrelSoundSystem *ds, void *module, const char *name,
                                                             const char *type);
/* Empties the buffer and frees it; the handle becomes invalid. */
KAVREL_API void KAVREL_CALL DSDeleteBuffer(KavrelSoundBuffer *buf);
/* Loads a whole wave or AIFF file (PCM of 8 or 16 bits, mono or stereo,
   any rate; IMA and Microsoft ADPCM, mu-law and A-law are decoded).  1, or
   0 (the buffer keeps what it held) when the file cannot be read or its
   format cannot be played. */
KAVREL_API int32_t KAVREL_CALL DSLoadBuffer(KavrelSoundBuffer *buf, KavrelSoundSystem *ds, const char *file);
/* The same from a resource (WaveLoadResource). */
KAVREL_API int32_t KAVREL_CALL DSLoadResource(KavrelSoundBuffer *buf, KavrelSoundSystem *ds, void *module,
                                              const char *name, const char *type);
/* Stops and releases the sound; returns 0. */
KAVREL_API int32_t KAVREL_CALL DSEmptyBuffer(KavrelSoundBuffer *buf);
/* Plays from the current position, looping when loop is not 0.  0, or a
   DirectSound-style error code (0x88780032 while the buffer is empty). */
KAVREL_API int32_t KAVREL_CALL DSPlayBuffer(KavrelSoundBuffer *buf, int32_t loop);
/* DSPlayBuffer; reserved is not used. */
KAVREL_API int32_t KAVREL_CALL DSPlayBufferEx(KavrelSoundBuffer *buf, int32_t loop, int32_t reserved);
/* Stops and rewinds.  0, or an error code. */
KAVREL_API int32_t KAVREL_CALL DSStopBuffer(KavrelSoundBuffer *buf);
/* Stops where it is.  0, or an error code. */
KAVREL_API int32_t KAVREL_CALL DSPauseBuffer(KavrelSoundBuffer *buf);
/* Volume in hundredths of a decibel: 0 full, -10000 silence; 0, or
   0x80070057 out of range. */
KAVREL_API int32_t KAVREL_CALL DSSetVolume(KavrelSoundBuffer *buf, int32_t volume);
/* KAVREL_DS_PLAYING, with KAVREL_DS_LOOPING when it loops; 0 when stopped
   or empty. */
KAVREL_API int32_t KAVREL_CALL DSGetStatus(KavrelSoundBuffer *buf);
/* A new buffer sharing the sound (its own position and volume), with the
   same sound system and file name; null when there is no sound to share. */
KAVREL_API KavrelSoundBuffer *KAVREL_CALL DSDuplicateBuffer(KavrelSoundBuffer *buf);

/* Streams a PCM wave file through a 1.2-second buffer refilled every
   50 ms; posts KAVRELMSG_WAVEEND to window (0: none) once it has been
   played.  Null when ds is null or the file cannot be read, is not PCM or
   has a format that cannot be played. */
KAVREL_API KavrelWaveStream *KAVREL_CALL DSPlayWaveFile(uint32_t window, KavrelSoundSystem *ds, const char *file);
/* Stops and frees the stream; nothing for a handle that is not a running
   stream (closing twice is harmless). */
KAVREL_API void KAVREL_CALL DSCloseWaveFile(KavrelWaveStream *stream);

/* Data files: loading, unpacking and descrambling                        */
/* ===================================================================== */

/* Flags of LoadFile and LoadResourceData. */
#define KAVREL_LOAD_REPORT_ERROR   1  /* a missing or corrupt file is an error  */
#define KAVREL_LOAD_REPORT_WARNING 2  /* ... a warning (1 | 2: silent, as 0)    */
#define KAVREL_LOAD_NO_DESCRAMBLE  4
#define KAVREL_LOAD_NO_UNPACK      16

/* Reads a data file whole.  name: a file name as applications write it
   (backslashes, any letter case).  Unless KAVREL_LOAD_NO_UNPACK is set, a
   file with "xxxxx" at offset 2 is unpacked when its whole header is there,
   its coded size fits in the bytes after the header and its unpacked size is
   no more than those bytes can decode to; any other file (a text line of 'x'
   characters, say) is plain data.  Unless KAVREL_LOAD_NO_DESCRAMBLE is set,
   the data is then descrambled (decrypt).
   A missing file is reported as the two low bits of flags say ("%s: File not
   found"), and so is a packed file whose contents are corrupt ("%s:
   corrupted file").  length, when not null, receives the data length (0 on
   failure).  Returns a new buffer holding the data, a carriage return (13)
   and a zero byte, or null; release it with Free. */
KAVREL_API void *KAVREL_CALL LoadFile(const char *name, int32_t flags, uint32_t *length);

/* As LoadFile, on resource `name` of `type` in module (null: this library).
   name and type: texts, or numbers as pointer values below 0x10000 ("#123"
   is the number 123).  Only flags 4 and 16 count; nothing is reported.  A
   packed resource that does not unpack is returned as a plain copy.  Returns
   a new buffer (data, carriage return, zero byte; release it with Free), or
   null when the resource is missing.  On POSIX the resources of a module are
   the files TYPE/NAME in the folder named after the module's file up to its
   first '.' plus ".res" (LOGO.DLL -> LOGO.res/RCDATA/#100). */
KAVREL_API void *KAVREL_CALL LoadResourceData(void *module, const char *name, const char *type, int32_t flags,
                                              uint32_t *length);

/* The bytes of a resource in place, not copied (do not free or change
   them); valid for the life of the module.  Null when missing. */
KAVREL_API const void *KAVREL_CALL GetResourcePointer(void *module, const char *name, const char *type);

/* Unpacks a packed stream: a header (H = byte 0, at least 13; the tag
   "xxx" + method + "x" at offset 2 with method '4', '5' or 'x'; the coded
   size and the unpacked size N at offsets 7 and 11, little-endian) followed
   by lh5-coded data at offset 2 + H.  Coded data that ends early reads as
   zero bits.  unpackedSize, when not null, receives N (0 on failure).
   Returns a new buffer of N + 1 bytes, the last one 0 (release it with
   Free), or null when the stream is not a packed stream, when its coded
   data is corrupt, or when memory is short (outofmemory is called then).
   Thread-safe: callers are serialised on the unpacker's lock. */
KAVREL_API void *KAVREL_CALL Unpack(const void *stream, uint32_t size, uint32_t *unpackedSize);

/* Descrambles a scrambled block in place: a buffer that starts with the
   signature 0x9DE29BEE (little-endian), a masked key length K (1 to 128),
   the key and the data.  The plain data replaces the buffer's contents from
   offset 0, and its length (size - 5 - K) is returned.  Any other buffer
   (shorter than 4 bytes, another signature, a key length of 0 or above 128,
   or too short for its key) is left alone and size is returned. */
KAVREL_API uint32_t KAVREL_CALL decrypt(void *buffer, uint32_t size);

/* ===================================================================== */
/* Task start-up and the host module                                      */
/* ===================================================================== */

/* One of the ten window classes a host describes its windows with (window 1
   first). */
typedef struct KavrelWindowClassEntry {
  const char *className; /* a window class the host has registered */
  uint32_t style;        /* window style */
  int32_t childOfFirst;  /* nonzero: a child of window 1 */
  int32_t create;        /* nonzero: the window is created at all */
} KavrelWindowClassEntry;

/* Builds a task for an application and runs its init script.
   hostInstance: the host's module handle (null: the host module, see
   KavrelSetHostModule); the profile is that module's path with its
   extension replaced by ".ini".  classes: the host's ten window classes, or
   null for a task without windows; entry 1 is set to childOfFirst 0 and
   create 1 in the caller's table.  With a table the ten windows are
   created hidden (their classes must have KavrelProc as procedure and 8
   bytes of window extra; with the profile's fullscreen setting window 1 is
   a popup over the screen and 2 to 10 its children), and timers 1 (50 ms)
   and 2 (100 ms) run on window 1; a window system must be installed.
   out: receives the task handle before anything can fail, so that hooks
   called during the start-up see it.  When the start-up fails (a start-up
   file is missing, a script error ends the init script, the init script
   ends the task) whatever was built is released and *out is null; the
   cause has been reported through the error and message hooks (a box, or
   the thread's message handler) before.  No C++ exception leaves this
   function.  A null out does nothing.  Delete the task with
   KavrelDeleteTask. */
KAVREL_API void KAVREL_CALL KavrelInitTask(void *hostInstance, KavrelWindowClassEntry *classes, KavrelTask **out);

/* POSIX hosts: names the host module, the program file the application
   belongs to (for example "/opt/game/GAME.EXE"), so that its profile
   (GAME.INI, found without regard to case) is the one read; the file need
   not exist.  path null or empty names the running executable again.
   Returns a module handle that stands for that file (it may be passed to
   KavrelInitTask; valid for the life of the process), or null.  Call it
   before creating tasks; it changes KavrelGetProfile(null) too. */
KAVREL_API void *KAVREL_CALL KavrelSetHostModule(const char *path);
/* Hot regions: which numbered region lies under a point of a page        */
/* ===================================================================== */

/* A hot-region set: a byte map of region numbers (one byte per cell) over
   a coordinate space of dimensionWidth by dimensionHeight (the page).  The
   map may be coarser or finer than the coordinates: a point (x, y) lies in
   cell (x * mapWidth / dimensionWidth, y * mapHeight / dimensionHeight),
   rounded down (a zero dimension leaves the coordinate as it is).  Cells
   read from files hold 255 for "no region"; maps made empty hold 0.  A set
   comes from Malloc, so its address fits a 32-bit script value.  Every
   function first checks that the handle is a live set and otherwise does
   nothing and returns 0 (-1 for GetHot and HotRect); null is accepted. */
typedef struct KavrelHotSet KavrelHotSet;

/* A rectangle: left and top inside, right and bottom just outside. */
typedef struct KavrelRect {
  int32_t left, top, right, bottom;
} KavrelRect;

/* Flags of LoadHot, LoadHotFromMemory, LoadHotBlock and its memory form. */
#define KAVREL_HOT_REPORT_ERROR   1  /* a missing or corrupted file is an error */
#define KAVREL_HOT_REPORT_WARNING 2  /* ... a warning (1 | 2: silent, as 0)     */
#define KAVREL_HOT_ORIGINAL       4  /* LoadHot: load into the original map     */

/* KillHot's newValue that restores cells from the original map. */
#define KAVREL_HOT_FROM_ORIGINAL 1000

/* A new set over width by height coordinates, without maps.  Null when
   memory is short (outofmemory has been called).  Release it with
   DeleteHot. */
KAVREL_API KavrelHotSet *KAVREL_CALL CreateHot(int32_t width, int32_t height);
/* Clears the set's magic word and frees its maps and the record; the handle
   is invalid afterwards. */
KAVREL_API void KAVREL_CALL DeleteHot(KavrelHotSet *set);
/* 1 for a live set, else 0. */
KAVREL_API int32_t KAVREL_CALL isHot(KavrelHotSet *set);
/* Sets the coordinate space (the maps stay as they are).  Returns width. */
KAVREL_API int32_t KAVREL_CALL SetHotDimension(KavrelHotSet *set, int32_t width, int32_t height);
/* Makes sure there is a current map.  When one of nonzero size exists
   nothing changes and its height is returned.  Otherwise a map of
   dimensionWidth / 4 by dimensionHeight / 4 cells, all 0, is made and 0 is
   returned (no map is made when either is 0, or when memory is short). */
KAVREL_API int32_t KAVREL_CALL CreateHotRegion(KavrelHotSet *set);
/* Frees the current map (its size becomes 0 by 0).  Returns 0. */
KAVREL_API int32_t KAVREL_CALL DestroyHotRegion(KavrelHotSet *set);
/* Reads a ".HOT" file: an 8-bit uncompressed Windows bitmap, plain or
   packed, whose pixel values are the cell values (its palette is ignored);
   the map takes the bitmap's size, rows turned top-down.  name: a file name
   as applications write it.  flags: KAVREL_HOT_REPORT_ERROR or _WARNING
   choose how a missing file ("%s: File not found") or one that is not such
   a bitmap ("%s: corrupted file") is reported; KAVREL_HOT_ORIGINAL puts
   the map into the original map instead of the current one.  Returns 1, or
   0 with the maps unchanged. */
KAVREL_API int32_t KAVREL_CALL LoadHot(KavrelHotSet *set, const char *name, int32_t flags);
/* LoadHot on a bitmap file image in memory ("BM" first; messages name it
   "Memory").  No length is passed: dib must hold as many bytes as its
   headers describe.  The image stays the caller's. */
KAVREL_API int32_t KAVREL_CALL LoadHotFromMemory(KavrelHotSet *set, const void *dib, int32_t flags);
/* The region under (x, y): 0 to 254, or -1 when there is no current map,
   the point lies outside it (negative coordinates included) or its cell
   holds 255. */
KAVREL_API int32_t KAVREL_CALL GetHot(KavrelHotSet *set, int32_t x, int32_t y);
/* Fills the rectangle (x, y, width, height) in coordinates with region
   value (its low byte), making a map first when there is none
   (CreateHotRegion).  The rectangle is scaled to cells, widened by one cell
   to the right (downwards) when the map is coarser than the coordinates
   across (down), so partly covered cells count, and clipped to the map.
   Returns 0, or the width (else the height) when it is 0 or negative, in
   which case nothing is done. */
KAVREL_API int32_t KAVREL_CALL HotBlock(KavrelHotSet *set, int32_t x, int32_t y, int32_t width, int32_t height,
                                        int32_t value);
/* *rect receives the bounding rectangle, in coordinates, of the cells of
   the current map that hold region.  Returns 0 when the region occurs;
   otherwise -1 and *rect is all 0 (also for region 256 or more, a set
   without a map, and a dead set).  rect must not be null (-1 then). */
KAVREL_API int32_t KAVREL_CALL HotRect(KavrelHotSet *set, int32_t region, KavrelRect *rect);
/* Renumbers the current map.  newValue KAVREL_HOT_FROM_ORIGINAL: the cells
   holding region take the value of the same cell of the original map,
   provided both maps have the same number of cells (else nothing happens).
   region -1: every cell becomes 0.  Otherwise the cells holding region
   become newValue (its low byte).  Returns region, or 0 when the map was
   cleared or nothing could be done. */
KAVREL_API int32_t KAVREL_CALL KillHot(KavrelHotSet *set, int32_t region, int32_t newValue);
/* Copies the top-left part of an 8-bit bitmap file (plain or packed) into
   the current map with its top-left corner at (x, y) in coordinates.
   width and height (coordinates; negative: the whole bitmap) are scaled
   to cells and cut to the bitmap and to the map; cells outside the map
   are never written.  key 0 to 255: bitmap pixels of that value are not
   copied; any other key copies all.  flags as for LoadHot (the original
   map bit has no meaning).  Returns 1, or 0 when there is no current map
   or the file cannot be read (the map is unchanged). */
KAVREL_API int32_t KAVREL_CALL LoadHotBlock(KavrelHotSet *set, const char *name, int32_t x, int32_t y,
                                            int32_t width, int32_t height, int32_t flags, int32_t key);
/* LoadHotBlock from a bitmap file image in memory, as LoadHotFromMemory
   takes it. */
KAVREL_API int32_t KAVREL_CALL LoadHotBlockFromMemory(KavrelHotSet *set, const void *dib, int32_t x, int32_t y,
                                                      int32_t width, int32_t height, int32_t flags, int32_t key);
/* Keeps a copy of the current map (replacing an earlier copy; without a
   current map the earlier copy is dropped).  Returns the bytes saved. */
KAVREL_API int32_t KAVREL_CALL HotSave(KavrelHotSet *set);
/* Replaces the current map by the copy HotSave kept, which is then
   forgotten.  Returns 1 when restored, 0 when there was no copy (the map
   is unchanged). */
KAVREL_API int32_t KAVREL_CALL HotRestore(KavrelHotSet *set);
/* Arrays                                                                 */
/* ===================================================================== */

/* An array is a growable table of 32-bit integers (type 0), strings (1) or
   doubles (2), held by handle.  Every element can be read and written as an
   integer, a double or text; the conversions are those of the element type.
   Indexes are unsigned: a negative index is out of range.  Every function
   below except CreateArray first checks the handle as isArray does and
   returns its failure value for an invalid one (null, stale or garbage
   handles included).  Arrays are not locked: use one from one thread. */
#define KAVREL_ARRAY_INT    0
#define KAVREL_ARRAY_STRING 1
#define KAVREL_ARRAY_FLOAT  2

/* 1 when handle is a live array, else 0.  Safe on any value: the handle is
   looked up among the live arrays before it is read. */
KAVREL_API int32_t KAVREL_CALL isArray(void *handle);
/* A new array of type with size elements (a negative size counts as 0), all
   0, never-set strings or 0.0.  Returns the handle (release it with
   DeleteArray), or null for another type. */
KAVREL_API void *KAVREL_CALL CreateArray(int32_t type, int32_t size);
/* Destroys the array; the handle becomes invalid.  1, or 0. */
KAVREL_API int32_t KAVREL_CALL DeleteArray(void *handle);
/* Sets every element to 0, a never-set string or 0.0.  1, or 0. */
KAVREL_API int32_t KAVREL_CALL ClearArray(void *handle);
/* Changes the size: new elements read as 0, never-set strings or 0.0;
   strings cut off are freed.  Element addresses become invalid.  1, or 0
   (also for a negative size). */
KAVREL_API int32_t KAVREL_CALL ExpandArray(void *handle, int32_t size);
/* Element index as text ("%d", the string, "%g") into buffer: at most
   length - 1 characters, always terminated.  1, or 0 for a bad index. */
KAVREL_API int32_t KAVREL_CALL ArrayToString(void *handle, int32_t index, char *buffer, int32_t length);
/* Element index as an integer into *value (strings by strtolong, doubles
   truncated toward zero).  1, or 0 for a bad index. */
KAVREL_API int32_t KAVREL_CALL ArrayToIntEx(void *handle, int32_t index, int32_t *value);
/* The same as the result; 2147483647 for an invalid handle or index. */
KAVREL_API int32_t KAVREL_CALL ArrayToInt(void *handle, int32_t index);
/* Stores text at index (integers by strtolong, doubles as a decimal number
   or by strtolong when that gives 0; strings are copied).  1, or 0. */
KAVREL_API int32_t KAVREL_CALL StringToArray(void *handle, int32_t index, const char *text);
/* Stores an integer at index (strings get its decimal text).  1, or 0. */
KAVREL_API int32_t KAVREL_CALL IntToArray(void *handle, int32_t index, int32_t value);
/* Writes elements start, start + 1, ... (count of them; a negative count:
   to the end) to a text file, one a line ended by CR LF, each as its text
   (at most 259 characters) with codes 1 and 2 written as '^' and '~', codes
   3 to 8 as the escape character (GetFilterChar) and the digit, line feed
   and carriage return as the escape character and 'n' or 'r'.  The file is
   written under a temporary name and renamed over the old one.  flags: 1
   reports a file that cannot be written as an error, 2 as a warning ("%s:
   unable to create file").  1, or 0 when the file cannot be written (the
   old file is left as it was). */
KAVREL_API int32_t KAVREL_CALL SaveArray(void *handle, const char *name, int32_t start, int32_t count,
                                         int32_t flags);
/* Reads the lines of a text file (LoadFile with flags & 7) into elements
   start, start + 1, ..., at most count of them (count < 1: all), skipping
   the first firstLine - 1 lines, and undoes the substitutions of SaveArray
   (the escape character before 't' gives a tab, before a digit that code,
   before '0' ends the line, before anything else that character).  Lines
   longer than 255 characters are cut after their last blank (which is
   dropped) or after the 255th character.  The array grows as needed unless
   flags has 8.  Returns the number of elements read, 0 (start negative, or
   beyond the end with flag 8, or fewer lines than firstLine), or -1 when the
   file cannot be read. */
KAVREL_API int32_t KAVREL_CALL LoadArray(void *handle, const char *name, int32_t start, int32_t count,
                                         int32_t firstLine, int32_t flags);
/* Sorts count elements from start (count <= 0 or past the end: to the end),
   ascending for direction >= 0, descending otherwise.  Strings order as the
   Windows comparison lstrcmp does (letters by base letter, then accents,
   then lower case before upper case; hyphens and apostrophes count last);
   never-set strings come first.  1, or 0 for an invalid handle. */
KAVREL_API int32_t KAVREL_CALL SortArray(void *handle, int32_t start, int32_t count, int32_t direction);
/* Stores the names of the files (not folders) matching pattern ("PAR\*.PAR",
   letter case ignored) from element 0 on, growing the array unless flags has
   8; elements after the names keep their values.  Returns the number of
   names, 0 when nothing matches (the array is then unchanged). */
KAVREL_API int32_t KAVREL_CALL DirArray(void *handle, const char *pattern, int32_t flags);
/* Number of elements, or -1. */
KAVREL_API int32_t KAVREL_CALL GetArraySize(void *handle);
/* KAVREL_ARRAY_INT, _STRING or _FLOAT, or -1. */
KAVREL_API int32_t KAVREL_CALL GetArrayType(void *handle);
/* The escape character of array files on the calling thread ('\' at
   first); SetFilterChar replaces it and returns the previous one. */
KAVREL_API char KAVREL_CALL GetFilterChar(void);
KAVREL_API char KAVREL_CALL SetFilterChar(char c);

/* ===================================================================== */
/* Memory blocks                                                          */
/* ===================================================================== */

/* A memory block is a data file read whole into memory, held by handle.
   Every function below except CreateMemoryBlock checks the handle as
   isMemoryBlock does first (any value is safe to pass). */

/* Reads the file with LoadFile (flags as there: 1 a missing file is an
   error, 2 a warning, 4 do not descramble, 16 do not unpack).  Returns the
   handle (release it with FreeMemoryBlock), or null when LoadFile fails. */
KAVREL_API void *KAVREL_CALL CreateMemoryBlock(const char *name, int32_t flags);
/* Frees the block and its content; the handle becomes invalid.  Nothing for
   an invalid handle. */
KAVREL_API void KAVREL_CALL FreeMemoryBlock(void *handle);
/* 1 when handle is a live memory block, else 0. */
KAVREL_API int32_t KAVREL_CALL isMemoryBlock(void *handle);
/* Bytes of content (a carriage return follows them), or 0. */
KAVREL_API int32_t KAVREL_CALL memoryGetLength(void *handle);
/* The content, owned by the block; null for an invalid handle. */
KAVREL_API void *KAVREL_CALL memoryGetAddress(void *handle);
/* The name the block was loaded from (at most 255 characters), owned by the
   block; null for an invalid handle. */
KAVREL_API const char *KAVREL_CALL memoryGetFileName(void *handle);
/* The bitmap file image in the block: when the content starts with "BM",
   the content itself (copy 0) or a new copy of it; otherwise the content
   unpacked (Unpack) when that gives "BM" data, in a new buffer.  Null when
   the block holds no bitmap or the handle is invalid.  Release what this
   returns with memoryFreeBitmap. */
KAVREL_API void *KAVREL_CALL memoryGetBitmap(void *handle, int32_t copy);
/* Frees a bitmap from memoryGetBitmap unless it is the block's content;
   nothing for an invalid handle or a bitmap not starting with "BM". */
KAVREL_API void KAVREL_CALL memoryFreeBitmap(void *handle, void *bitmap);
/* Bitmaps and surfaces                                                   */
/* ===================================================================== */

/* Handles of device bitmaps, contexts, palettes and cursors: nonzero 32-bit
   values of the platform layer (0 means none). */
typedef uint32_t KavrelSurface;

/* Reads a picture file, plain ("BM") or packed, as a packed DIB: the whole
   bitmap file image (file header first, the information header 14 bytes
   in) in one block.  The picture is checked: header, sizes and pixel rows
   must lie inside the file.  errorMode 1 reports a missing file as an error
   ("%s: File not found") and a corrupt one likewise ("%s: corrupted file");
   2 as warnings; other values are silent.  Returns the block (release it
   with Free) or null. */
KAVREL_API void *KAVREL_CALL LoadBitmapFile(const char *name, int32_t errorMode);

/* The same for resource `name` of `type` in module (null: this library),
   holding a whole bitmap file, plain or packed.  Nothing is reported; null
   when the resource is missing or holds no valid picture (a resource in the
   standard form, starting with the information header, gives null: read it
   with LoadBitmapEx).  Release the result with Free. */
KAVREL_API void *KAVREL_CALL LoadBitmapResource(void *module, const char *name, const char *type);

/* Makes a device bitmap from the bitmap resource (type 2) `name` of module,
   and stores a palette made from its colour table in *palette (0 when it
   has none; untouched when the resource is missing; palette may be null).
   Returns the bitmap, or 0.  The caller owns both: DeleteSurfaceObject. */
KAVREL_API KavrelSurface KAVREL_CALL LoadBitmapEx(void *module, const char *name, KavrelSurface *palette);

/* A device bitmap from an information header (with its colour table after
   it) and the pixel rows; palette is selected while converting and may be
   0.  Returns the bitmap (the caller's) or 0. */
KAVREL_API KavrelSurface KAVREL_CALL DIBToDDB(const void *infoHeader, const void *pixels, KavrelSurface palette);

/* A screen-compatible bitmap of width by height, black, or white when white
   is nonzero.  Returns the bitmap (the caller's) or 0. */
KAVREL_API KavrelSurface KAVREL_CALL CreateEmptyBitmap(int32_t width, int32_t height, int32_t white);

/* The number of bits set in value. */
KAVREL_API int32_t KAVREL_CALL GetBitCount(uint32_t value);

/* Deletes a bitmap, palette, cursor or memory context made by this library.
   Returns 1, or 0 for an unknown handle or a bitmap still selected. */
KAVREL_API int32_t KAVREL_CALL DeleteSurfaceObject(KavrelSurface object);

/* ===================================================================== */
/* Sprites                                                                */
/* ===================================================================== */

/* Sprites are run-length coded 8-bit images with transparency ("PKSC",
   "PKSW", "PKXW"), alone or in a set ("IDSP": count, offsets).  sprite: a
   set or one sprite; index selects from a set (0 .. count - 1) and is
   ignored for a single sprite.  pixels and infoHeader: an 8-bit picture
   (stride (width + 3) & ~3; positive height: rows bottom-up).  Positions
   count from the picture's top-left.  mirrorX, mirrorY: nonzero mirrors.

   The drawing functions return 1 when drawn (or nothing to draw) and 0
   when refused: another kind tag, an index outside the set, a "PKXW"
   header too short, a picture that is not 8-bit, or a malformed stream (a
   run before the first row start, a row longer than the sprite, more rows
   than it has, a row whose runs disagree with its length).  Drawing stops
   at the fault; pixels already written stay.  No pixel is ever written
   outside the picture (nor outside the clip rectangle of the Ex forms),
   whatever the stream holds.  The sprite is read only as far as its row
   lengths lead.  Every function here, the size queries included, reads the
   sprite under a fault guard: a set or sprite cut short of the bytes its
   offsets and lengths promise, whose reading runs into memory that cannot
   be read, gives 0 (pixels already written stay) instead of ending the
   process. */

/* Draws the sprite with its first stored pixel at (x, y); mirrorX extends
   it leftwards, mirrorY upwards; "PKXW" offsets move the position. */
KAVREL_API int32_t KAVREL_CALL DIBDisplaySprite(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                int32_t mirrorX, int32_t mirrorY, const void *sprite, int32_t index);
/* As DIBDisplaySprite, writing only inside the inclusive rectangle
   left..right, top..bottom (a Windows rectangle passes right - 1 and
   bottom - 1). */
KAVREL_API int32_t KAVREL_CALL DIBDisplaySpriteEx(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                  int32_t mirrorX, int32_t mirrorY, int32_t left, int32_t top,
                                                  int32_t right, int32_t bottom, const void *sprite, int32_t index);
/* As DIBDisplaySprite, every sprite pixel in the low byte of colour. */
KAVREL_API int32_t KAVREL_CALL DIBMaskSprite(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                             int32_t mirrorX, int32_t mirrorY, const void *sprite, int32_t index,
                                             int32_t colour);
/* Stores the frame width and height in size[0], size[1] (size may be
   null).  Returns 1, or 0 when the sprite's byte 4 is not 7 or the index is
   outside the set. */
KAVREL_API int32_t KAVREL_CALL GetSpriteSize(const void *sprite, int32_t index, int32_t *size);
/* Stores the frame size, the offsets ("PKXW"; else 0, 0) and the stored
   size ("PKXW"; else the frame size), each pointer two int32 and nullable.
   Returns 1, or 0 as GetSpriteSize and for a "PKXW" header below 12. */
KAVREL_API int32_t KAVREL_CALL GetSpriteSizeEx(const void *sprite, int32_t index, int32_t *size, int32_t *offset,
                                               int32_t *storedSize);

/* ===================================================================== */
/* Transformed sprites                                                    */
/* ===================================================================== */

/* As DIBDisplaySprite(Ex), each written value v replaced by table[v]
   (table: 256 bytes; null refuses). */
KAVREL_API int32_t KAVREL_CALL DIBTranslateSprite(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                  int32_t mirrorX, int32_t mirrorY, const void *sprite,
                                                  int32_t index, const uint8_t *table);
KAVREL_API int32_t KAVREL_CALL DIBTranslateSpriteEx(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                    int32_t mirrorX, int32_t mirrorY, int32_t left, int32_t top,
                                                    int32_t right, int32_t bottom, const void *sprite,
                                                    int32_t index, const uint8_t *table);
/* The sprite turned a quarter clockwise: stored pixel (i, j) at
   (x - j, y + i); mirrorX gives x + j, mirrorY y - i. */
KAVREL_API int32_t KAVREL_CALL DIBRotateSprite90(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                 int32_t mirrorX, int32_t mirrorY, const void *sprite,
                                                 int32_t index);
KAVREL_API int32_t KAVREL_CALL DIBRotateSprite90Ex(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                   int32_t mirrorX, int32_t mirrorY, int32_t left, int32_t top,
                                                   int32_t right, int32_t bottom, const void *sprite,
                                                   int32_t index);
/* The sprite turned clockwise by angle degrees: within half a degree of a
   quarter turn by the routines above, otherwise in 13-bit fixed point with
   each pixel written three times.  A non-finite angle gives 0.  The Ex form
   takes right = bottom = -1 as the whole picture. */
KAVREL_API int32_t KAVREL_CALL DIBRotateSprite(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                               double angle, int32_t mirrorX, int32_t mirrorY, const void *sprite,
                                               int32_t index);
KAVREL_API int32_t KAVREL_CALL DIBRotateSpriteEx(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                 double angle, int32_t mirrorX, int32_t mirrorY, int32_t left,
                                                 int32_t top, int32_t right, int32_t bottom, const void *sprite,
                                                 int32_t index);

/* ===================================================================== */
/* Blocks and transparent blits                                           */
/* ===================================================================== */

/* Copies |w| by |h| pixels from (sx, sy) of the source picture to (x, y)
   of the destination (both 8-bit): h < 0 writes the rows upwards from y,
   w < 0 the columns leftwards from x.  Cut to both pictures.  Returns 1, 0
   when a picture is not 8-bit. */
KAVREL_API int32_t KAVREL_CALL DIBCopyBlock(void *dstPixels, const void *dstHeader, int32_t x, int32_t y, int32_t w,
                                            int32_t h, const void *srcPixels, const void *srcHeader, int32_t sx,
                                            int32_t sy);
/* Fills |w| by |h| pixels with the low byte of colour: columns x .. x+w-1
   (w < 0: x+w+1 .. x), rows down from y (h < 0: up).  Cut to the picture.
   Returns 1, 0 when the picture is not 8-bit. */
KAVREL_API int32_t KAVREL_CALL DIBSetBlock(void *pixels, const void *infoHeader, int32_t x, int32_t y, int32_t w,
                                           int32_t h, int32_t colour);
/* Saves the block at (x, y), w by h, into saved ("SSAV", w, h, x, y as
   16-bit values, then the rows top first, each (w + 3) & ~3 bytes): the
   caller allocates 12 + h * ((w + 3) & ~3) bytes.  Negative x, y shorten
   the block; it is cut at the picture's edges.  Returns 1, 0 when the
   picture is not 8-bit. */
KAVREL_API int32_t KAVREL_CALL DIBGetBlock(void *saved, int32_t w, int32_t h, const void *pixels,
                                           const void *infoHeader, int32_t x, int32_t y);
/* Puts a saved block back where it was taken (cut to the picture).  Returns
   1, or 0 when it does not start with "SSAV" or the picture is not 8-bit. */
KAVREL_API int32_t KAVREL_CALL DIBPutBlock(void *pixels, const void *infoHeader, const void *saved);
/* Copies w by h pixels between contexts except where the source holds the
   key colour (white with whiteKey, else black).  Returns 1, or 0 when a
   work object cannot be made. */
KAVREL_API int32_t KAVREL_CALL TransBlt(KavrelSurface dst, int32_t x, int32_t y, int32_t w, int32_t h,
                                        KavrelSurface src, int32_t sx, int32_t sy, int32_t whiteKey);
/* Exchanges the two areas except where the source holds the key colour.
   Returns 1, or 0 when a work object cannot be made. */
KAVREL_API int32_t KAVREL_CALL TransXchgBlt(KavrelSurface dst, int32_t x, int32_t y, int32_t w, int32_t h,
                                            KavrelSurface src, int32_t sx, int32_t sy, int32_t whiteKey);
/* A 32 by 32 cursor from the area at (x, y) of bitmap (read with palette,
   which may be 0), hot spot (hotX, hotY): dark pixels black, bright ones
   white, bright pure red inverting, the rest transparent.  module is not
   used on POSIX.  Returns the cursor (DeleteSurfaceObject) or 0. */
KAVREL_API KavrelSurface KAVREL_CALL CreateCursorFromBitmap(void *module, int32_t x, int32_t y, int32_t hotX,
                                                            int32_t hotY, KavrelSurface bitmap,
                                                            KavrelSurface palette);
/* The size of a text split at line feeds: width of the widest line, height
   the sum of (line height + 1).  Measured with the system font's fixed
   metrics (8 by 16 pixels a character) until the platform measures fonts;
   context is not used yet.  Stores width, height in size[0], size[1] (size
   may be null) and returns the height; 0 for a null text. */
KAVREL_API int32_t KAVREL_CALL GetTextDimension(KavrelSurface context, const char *text, int32_t *size);
/* Centres a window on the screen, keeping its size: left = (screen width -
   window width) / 2, top likewise (halving by arithmetic shift), repainted.
   window is a window handle of the platform's window system.  Returns 1
   when the window was moved, 0 for a handle that is no window. */
KAVREL_API int32_t KAVREL_CALL CenterWindow(uint32_t window);
/* Compares two length-prefixed strings: the shorter (the first when equal
   in length) against the start of the other, bytes unsigned; -1 when the
   shorter one's byte is the smaller at the first difference, else 1; when
   all match, 0 for equal lengths, else 1.  Null pointers are refused with
   0. */
KAVREL_API int32_t KAVREL_CALL pstrcmp(const uint8_t *first, const uint8_t *second);
/* A zero-terminated string against a length-prefixed one, as strcmp with
   unsigned bytes: -1, 0 or 1 (0 when either is null). */
KAVREL_API int32_t KAVREL_CALL cpstrcmp(const char *text, const uint8_t *pascal);

/* ===================================================================== */
/* 3D sprites and matrices                                                */
/* ===================================================================== */

/* Fixed point: 8192 stands for 1.0; floats are converted by truncating
   toward zero (not-a-number gives 0, values past the 32-bit range are
   limited to it).  Angles are in degrees unless stated. */

/* An integer rotation matrix: row 0 is where one step along the sprite's x
   axis goes, row 1 for y, row 2 for z; columns are screen x, screen y and
   depth. */
typedef struct KavrelMatrix3 {
  int32_t m[3][3];
} KavrelMatrix3;
/* How far one unit of depth moves the image: d units of depth land
   d * px / 8192 to the side and d * py / 8192 down. */
typedef struct KavrelProjection {
  int32_t px, py;
} KavrelProjection;

/* Fills *out with scale * 8192 times a product of the rotations Rx(ax),
   Ry(ay), Rz(az): order 84 Ry.Rx.Rz, 98 Rx.Ry.Rz, 140 Ry.Rz.Rx, 266
   Rx.Rz.Ry, 273 Rz.Rx.Ry, any other value Rz.Ry.Rx.  Rz(c) has rows
   (cos c, sin c, 0), (-sin c, cos c, 0), (0, 0, 1); Rx and Ry likewise.
   Returns 1, 0 for a null out. */
KAVREL_API int32_t KAVREL_CALL CreateRotationMatrix(KavrelMatrix3 *out, float ax, float ay, float az, float scale,
                                                    int32_t order);
/* Stores nine floats times 8192, given column by column (c0, c1, c2 are
   column 0 of rows 0, 1, 2).  Returns 1, 0 for a null out. */
KAVREL_API int32_t KAVREL_CALL SetRotationMatrix(KavrelMatrix3 *out, float c0, float c1, float c2, float c3, float c4,
                                                 float c5, float c6, float c7, float c8);
/* A matrix orienting the sprite along (dx, dy, dz), rolled by roll and
   scaled.  flags pick the components: 1 or 2 take x or y as the first
   (else z), 8 or 0x10 the second, 0x40 or 0x80 the third; 0x200 turns the
   direction round, 0x800 adds 180 to roll.  A zero direction gives the
   identity.  Returns 1, 0 for a null out. */
KAVREL_API int32_t KAVREL_CALL CreateRotationMatrixD(KavrelMatrix3 *out, float dx, float dy, float dz, float roll,
                                                     float scale, int32_t flags);
/* mode nonzero: px = cos(angle) * scale * 8192, py = sin(angle) * scale *
   8192, scale limited to at most 1, angle in radians when mode has 0x100.
   mode 0: px = angle * 8192, py = scale * 8192, each at most 8192.
   Returns 1, 0 for a null out. */
KAVREL_API int32_t KAVREL_CALL SetProjection(KavrelProjection *out, float angle, float scale, int32_t mode);

/* 3D sprites: "3DSP" (a byte per voxel) or "3DSX" (two, the first drawn),
   or a container "3DCP" of the same object at full, half and quarter
   resolution.  A sprite is handed over by address without its length:
   within the bytes its offsets promise, bad offsets, bad run codes and
   lines that do not fill their axis are refused; a sprite cut short, whose
   reading runs into memory that cannot be read, is refused too (the three
   functions below read under a fault guard, drawing stops there). */

/* info (7 int32, may be null): size x, y, z, pivot x, y, z, and 1 for
   "3DSX" or 0 for "3DSP"; a container reports its full-resolution sprite.
   Returns 1, or 0 for null or another tag. */
KAVREL_API int32_t KAVREL_CALL Get3dSpriteInfo(const void *sprite, int32_t *info);
/* The rectangle the sprite drawn at (x, y, z) covers: the voxel box's
   projected corners, widened by two pixels to the left, the top and the
   right; the bottom edge is moved up by two pixels like the top.  rect may
   be null.  Returns 1, or 0 as Get3dSpriteInfo or for a null matrix or
   projection. */
KAVREL_API int32_t KAVREL_CALL Get3dSpriteRect(int32_t x, int32_t y, int32_t z, const void *sprite,
                                               const KavrelMatrix3 *matrix, const KavrelProjection *projection,
                                               KavrelRect *rect);
/* Draws the sprite turned by matrix, its pivot voxel at (x, y) moved by z
   units of depth, into an 8-bit picture, back to front, each voxel a 2 by
   2 block.  A container picks its full-resolution sprite when the largest
   squared row length of the matrix is at least 16000001, the quarter one
   below 4000001 (the matrix multiplied by 4), else the half one (by 2); the
   multiplied matrix is written back to *matrix.  Pixels outside the picture
   are dropped.  Returns 1, or 0 for another tag, a malformed sprite
   (drawing stops there), a picture that is not 8-bit, or a null matrix or
   projection. */
KAVREL_API int32_t KAVREL_CALL DIBDisplay3dSprite(void *pixels, const void *infoHeader, int32_t x, int32_t y,
                                                  int32_t z, const void *sprite, KavrelMatrix3 *matrix,
                                                  const KavrelProjection *projection);

/* 4 by 4 float matrices: 16 floats row by row, for row vectors ((x, y, z,
   1) times the matrix; the translation is in elements 12, 13, 14).  Angles
   in radians.  Each function returns out, or null when a pointer is null;
   out may be one of the inputs. */

/* The shared all-zero and identity matrices (read-only, never freed). */
KAVREL_API const float *KAVREL_CALL ZeroMatrix(void);
KAVREL_API const float *KAVREL_CALL IdentityMatrix(void);
/* Identity with [1][1] = cos, [1][2] = -sin, [2][1] = sin, [2][2] = cos. */
KAVREL_API float *KAVREL_CALL RotateXMatrix(float *out, float angle);
/* Identity with [0][0] = cos, [0][2] = sin, [2][0] = -sin, [2][2] = cos. */
KAVREL_API float *KAVREL_CALL RotateYMatrix(float *out, float angle);
/* Identity with [0][0] = cos, [0][1] = -sin, [1][0] = sin, [1][1] = cos. */
KAVREL_API float *KAVREL_CALL RotateZMatrix(float *out, float angle);
/* Identity with row 3 = (dx, dy, dz, 1). */
KAVREL_API float *KAVREL_CALL TranslateMatrix(float *out, float dx, float dy, float dz);
/* Diagonal (sx, sy, sz, 1). */
KAVREL_API float *KAVREL_CALL ScaleMatrix(float *out, float sx, float sy, float sz);
/* All 0 but [0][0] = [1][1] = cos(fov / 2), [2][2] = q = sin(fov / 2) /
   (1 - near / far), [2][3] = sin(fov / 2), [3][2] = -near * q. */
KAVREL_API float *KAVREL_CALL ProjectionMatrix(float *out, float nearPlane, float farPlane, float fieldOfView);
/* The look-at matrix of a camera at from (3 floats) looking at at, up
   giving the up direction; columns 0, 1, 2 of the upper 3 by 3 are right,
   true up and view, row 3 moves from to the origin; a nonzero roll
   multiplies by RotateZMatrix(-roll) on the right. */
KAVREL_API float *KAVREL_CALL ViewMatrix(float *out, const float *from, const float *at, const float *up, float roll);
/* out = b x a. */
KAVREL_API float *KAVREL_CALL MatrixMult(const float *a, const float *b, float *out);
KAVREL_API float *KAVREL_CALL MatrixTranspose(float *out, const float *in);
/* The inverse (LU decomposition with partial pivoting).  Null, with out
   unchanged, when a row of in is all zero. */
KAVREL_API float *KAVREL_CALL MatrixInverse(float *out, const float *in);
/* out (3 floats) = (x, y, z, 1) x matrix with x, y, z divided by w. */
KAVREL_API float *KAVREL_CALL TransformVector(float *out, const float *in, const float *matrix);
/* TransformVector with the transposed inverse; null when there is none. */
KAVREL_API float *KAVREL_CALL TransformNormal(float *out, const float *in, const float *matrix);

/* ===================================================================== */
/* Palettes and colour corrections                                        */
/* ===================================================================== */

/* A logical palette: version word 0x300, entry count word, then red,
   green, blue and a flag byte per entry (KAVREL_PC_RESERVED,
   KAVREL_PC_NOCOLLAPSE).  Those returned here come from Malloc: release
   them with Free.  Palette handles are KavrelSurface values; on this
   system a DirectDraw palette is one too.  A palette device is a screen of
   8 bits or less (the headless screen without a window system). */
#define KAVREL_PC_RESERVED   1
#define KAVREL_PC_NOCOLLAPSE 4

/* A palette of 2^bits entries of the picture's colour table (0 entries
   above 8 bits), flags 0; colours used is not consulted.  Null for a null
   header or when memory is short. */
KAVREL_API void *KAVREL_CALL PaletteFromDIB(const void *infoHeader);
/* A new 256-entry palette.  On a palette device: the system palette's
   colours, the first and last s = static colours / 2 entries kept, entries
   s to min(count, 256) - s - 1 from logPalette flagged no-collapse (or
   reserved when equal to one of the last s system colours), the remaining
   middle entries flagged no-collapse.  Elsewhere a copy of logPalette as
   256 entries.  Null for null. */
KAVREL_API void *KAVREL_CALL CreateIdentityPalette(const void *logPalette);
/* CreateIdentityPalette(PaletteFromDIB(infoHeader)). */
KAVREL_API void *KAVREL_CALL IdentityPaletteFromDIB(const void *infoHeader);
/* The entries and flags of a palette handle; null for an unknown one. */
KAVREL_API void *KAVREL_CALL GetLogPalette(KavrelSurface palette);
/* Realises 256 black no-collapse entries on the screen and removes them
   again, so that the next palette realised maps in order. */
KAVREL_API void KAVREL_CALL ClearSystemPalette(void);
/* Palette devices only.  takeOver nonzero while the system palette is in
   static use: saves the 23 window-element colours (the first time only),
   switches to no-static use and sets the elements to black and white.
   takeOver 0: back to static use, the saved colours restored. */
KAVREL_API void KAVREL_CALL SetSystemPaletteUseEx(int32_t takeOver);
/* Copies the palette's entries into the colour table of an 8-bit picture
   with 256 colours (colours used becomes 256; entries past the palette's
   count are cleared).  Returns 1, or 0 for null arguments, an unknown
   palette or another picture. */
KAVREL_API int32_t KAVREL_CALL DIBSetPalette(void *infoHeader, KavrelSurface palette);
/* Maps every pixel of an 8-bit, 256-colour, uncompressed picture to the
   nearest entry of a 256-entry palette and puts the palette into the
   colour table.  The pixels rewritten are the image size, or height x row
   stride when that is 0, never more than the rows hold.  Returns 1, or 0
   for null arguments, a palette of another size, another picture, or a
   compressed one (colours used has become 256 then). */
KAVREL_API int32_t KAVREL_CALL DIBMapToPalette(void *pixels, void *infoHeader, KavrelSurface palette);
/* 255 * (value / 255)^(1 / gamma) + 0.5 rounded down; 255 when value >=
   255 or gamma > 10, else 0 when value <= 0 or gamma < 0.1 (or not a
   number); value itself for gamma 1. */
KAVREL_API int32_t KAVREL_CALL Gamma(int32_t value, double gamma);
/* Palette entries of a DirectDraw pixel format (its flags word at offset
   4): 256, 16, 4, 2, or 0; 0 for null. */
KAVREL_API int32_t KAVREL_CALL GetDDPalSizeFromFlags(const void *pixelFormat);
/* The entries of a palette by its capabilities (those of its size): 2, 4,
   16 or 256; -1 for 0 or an unknown handle. */
KAVREL_API int32_t KAVREL_CALL GetDDPalSize(KavrelSurface palette);
/* Capabilities for a palette size: up to 2 DDPCAPS_1BIT (0x100), 4
   DDPCAPS_2BIT (0x200), 16 DDPCAPS_4BIT (1), 256 DDPCAPS_8BIT |
   DDPCAPS_ALLOW256 (0x44); 0 above. */
KAVREL_API uint32_t KAVREL_CALL PalSizeToCaps(int32_t entries);
/* A 256-entry palette from the picture's colour table (2^bits entries, the
   rest black); directDraw is not used on this system.  Returns the palette
   (the caller's: DeleteSurfaceObject), or 0 above 8 bits or for null. */
KAVREL_API KavrelSurface KAVREL_CALL DDPaletteFromBitmap(void *directDraw, const void *infoHeader);
/* Events, windows and the message loop                                   */
/* ===================================================================== */

/* A window of the platform's window system: a nonzero 32-bit handle. */
typedef uint32_t KavrelWindow;
/* The idle function of KavrelMessageLoopEx: 1 after a message was handled,
   0 when none was waiting. */
typedef void (KAVREL_CALL *KavrelIdleProc)(int32_t handled);

/* Dispatches an event with type code and every other member 0: the user
   procedure, then the event variables and the global and current PAR
   files; then windows 1 to 10 repaint what is invalid.  Returns the
   dispatch result (what the user procedure returned when it kept the
   event, else the current PAR file's value; for EV_CLOSE the OR of the
   global and current file's values), 0 for a dead or ended task and when a
   script ended the task (KavrelTaskEnded tells which). */
KAVREL_API int32_t KAVREL_CALL KavrelSendEvent(KavrelTask *task, int32_t code);
/* The same with the host's record; its mouse position is converted to
   script coordinates in place when the event carries one.  0 for a dead
   task or a null record. */
KAVREL_API int32_t KAVREL_CALL KavrelSendEventEx(KavrelTask *task, KavrelEventInfo *event);
/* Sends EV_INIT, shows window 1 with the show command (0 hide, 1 normal,
   5 show, ...), then gets, translates and dispatches messages until the
   quit message.  Returns its exit code, or the code of the end signal when
   a script ended the task (STOP, a fatal error: 3; the task is marked as
   ended then); 0 for a dead or ended task. */
KAVREL_API int32_t KAVREL_CALL KavrelMessageLoop(KavrelTask *task, int32_t show);
/* As KavrelMessageLoop, but peeks: after each message handled idle gets 1,
   when none was waiting 0 (idle may be null).  Headless, when idle returns
   and still nothing is waiting, the loop waits for the virtual clock, so a
   run ends when its input is over. */
KAVREL_API int32_t KAVREL_CALL KavrelMessageLoopEx(KavrelTask *task, int32_t show, KavrelIdleProc idle);
/* A task-modal warning box "Unable to initialize", caption "Kavrel", for
   hosts that failed before a task existed.  Returns the box's answer. */
KAVREL_API int32_t KAVREL_CALL KavrelInitError(void);
/* Removes pending messages of the calling thread without dispatching them,
   by kind: 0x1 mouse moves, 0x2/0x4/0x8 left up/down/double-click,
   0x10/0x20/0x40 right, 0x80/0x100/0x200 middle, 0x400 key down, key up
   and characters, 0x800 timers; other bits are ignored, -1 removes all. */
KAVREL_API void KAVREL_CALL FlushMessages(int32_t flags);
/* The window procedure of the task's windows: give it to every window
   class of a class table (8 bytes of window extra).  Messages for windows
   that are not a live task's go to the default procedure. */
KAVREL_API intptr_t KAVREL_CALL KavrelProc(KavrelWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
/* POSIX hosts: registers a window class with KavrelProc as its procedure
   and 8 bytes of window extra; background is the 0xRRGGBB colour the
   default procedure erases with.  Returns 1, or 0 when the name is null,
   empty or taken, or no window system is installed. */
KAVREL_API int32_t KAVREL_CALL KavrelRegisterWindowClass(const char *name, uint32_t background);

/* Sets the task's trace level (0 off; 1 the message handlers' trace lines;
   2 and more also every statement) as the profile's trace setting does with
   diagnostics on.  Returns the previous level, or -1 for a dead task. */
KAVREL_API int32_t KAVREL_CALL KavrelSetTraceLevel(KavrelTask *task, int32_t level);

/* Pages (the value of _HPAGE), used without validation: a null or dead
   page is undefined behaviour.  The cached drawing context of the page's
   picture (counted; give each back with pageReleaseDC). */
KAVREL_API KavrelSurface KAVREL_CALL pageGetDC(void *page);
KAVREL_API void KAVREL_CALL pageReleaseDC(void *page, KavrelSurface dc);
/* The page's palette (the default palette without a picture). */
KAVREL_API KavrelSurface KAVREL_CALL pageGetPalette(void *page);
/* The page's picture (an 8-bit section), 0 without one.  Owned by the page. */
KAVREL_API KavrelSurface KAVREL_CALL pageGetBitmap(void *page);

/* Headless runs: the deterministic window system (virtual clock, scripted
   input, virtual screen).  Starts it with a screen of width by height and
   a time limit in virtual milliseconds (negative: none); it is the window
   system until KavrelHeadlessStop.  Returns 1, or 0 when one is already
   running or a size is below 1. */
KAVREL_API int32_t KAVREL_CALL KavrelHeadlessStart(int32_t width, int32_t height, int64_t untilMs);
/* Adds the input stream of a file (the format of the headless input
   scripts: one "TIME ACTION ARGUMENTS" item a line).  Returns 1, or 0 with
   the parser's message ("FILE:LINE: ...") copied into error (errorSize
   bytes, may be null). */
KAVREL_API int32_t KAVREL_CALL KavrelHeadlessLoadInput(const char *path, char *error, int32_t errorSize);
/* Writes the virtual screen as it is now as a PNG file; 1, or 0. */
KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteScreenshot(const char *path);
/* Records the run from now on into the file at path (created, or emptied),
   one line an entry ("TIME KIND ..."), written as the entries happen.  A run
   without a log records nothing, so a long run does not grow.  1, or 0. */
KAVREL_API int32_t KAVREL_CALL KavrelHeadlessStartLog(const char *path);
/* Finishes the log: for the path of KavrelHeadlessStartLog, everything
   recorded so far is on the disk; another path receives a copy of what the
   run kept in memory (nothing in a run started here).  1, or 0 when not all
   of it could be written. */
KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteLog(const char *path);
/* The virtual time in milliseconds, -1 when no headless system runs. */
KAVREL_API int64_t KAVREL_CALL KavrelHeadlessTime(void);
/* Writes everything the virtual audio device mixed since the headless run
   started, silence included, as a 44100 Hz 16-bit stereo wave file (a
   sound started at virtual second 2 starts at sample 88200); 1, or 0. */
KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteAudio(const char *path);
/* Uninstalls the headless system (after the task is deleted). */
KAVREL_API void KAVREL_CALL KavrelHeadlessStop(void);

/* Any display backend: starts the one named by backend ("sdl",
   "headless"; null or empty: the first available, a real display before
   headless) with a screen of width by height, a time limit in milliseconds
   on its clock (real on a display; negative: none) and a pixel scale (0:
   the largest at which that screen fits the display; headless ignores it).
   The KavrelHeadless functions above then act on it: input scripts (their
   times count on its clock), screenshots (read back from what a display
   shows), the run's time and KavrelHeadlessStop.  Returns 1, or 0 when none
   starts, one already runs, a size is below 1 or the scale negative. */
KAVREL_API int32_t KAVREL_CALL KavrelDisplayStart(const char *backend, int32_t width, int32_t height,
                                                  int64_t untilMs, int32_t scale);
/* The name of the running display backend ("sdl", "headless"), null when
   none runs.  Owned by the library. */
KAVREL_API const char *KAVREL_CALL KavrelDisplayName(void);

KAVREL_EXTERN_C_END

#endif
