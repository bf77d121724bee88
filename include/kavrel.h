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

/* Never returns: ends the running task by raising its end signal (code 3).
   Installed as the thread's error handler while a task exists. */
KAVREL_API void KAVREL_CALL KavrelErrorHandler(void);

/* Replaces the host's user procedure (null removes it).  Returns the
   previous one, or null for a dead task. */
KAVREL_API KavrelUserProc KAVREL_CALL KavrelSetUserProc(KavrelTask *task, KavrelUserProc proc);

/* The task's profile path; with a null task, the path of the running program
   with its extension replaced by ".ini" (one static buffer for all callers). */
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
/* Runs the file from the given line; returns the script's value (0 for null). */
KAVREL_API int32_t KAVREL_CALL KavrelInterpreter(KavrelParFile *par, int32_t line);
/* Copies the event into the event variables, then as KavrelInterpreter. */
KAVREL_API int32_t KAVREL_CALL KavrelInterpreterEx(KavrelParFile *par, int32_t line, const KavrelEventInfo *event);

/* ===================================================================== */
/* Variables (names are exact and upper case; no type checks)             */
/* ===================================================================== */

/* Address of the variable's value.  A missing name shows
   "%s: variable not found" and ends the task (does not return). */
KAVREL_API void *KAVREL_CALL KavrelFindVar(KavrelTask *task, const char *name);
/* Address of the value, or null when there is no such variable. */
KAVREL_API void *KAVREL_CALL KavrelFindVarNoErr(KavrelTask *task, const char *name);
KAVREL_API int32_t KAVREL_CALL KavrelGetVal(KavrelTask *task, const char *name);
KAVREL_API double KAVREL_CALL KavrelGetFloat(KavrelTask *task, const char *name);
/* Copies the string value with its terminator into buffer (capacity + 1
   bytes); returns buffer. */
KAVREL_API char *KAVREL_CALL KavrelGetString(KavrelTask *task, const char *name, char *buffer);
KAVREL_API int32_t KAVREL_CALL KavrelSetVal(KavrelTask *task, const char *name, int32_t value);
KAVREL_API double KAVREL_CALL KavrelSetFloat(KavrelTask *task, const char *name, double value);
/* Copies at most the variable's capacity characters; returns the value. */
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
   thread's error handler. */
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
/* Resizes a block; contents kept, new bytes not cleared. */
KAVREL_API void *KAVREL_CALL Realloc(void *block, uint32_t size);
/* Releases a block; null is accepted. */
KAVREL_API void KAVREL_CALL Free(void *block);
/* A Malloc copy of the text. */
KAVREL_API char *KAVREL_CALL Strdup(const char *text);

/* ===================================================================== */
/* Data files: loading, unpacking and descrambling                        */
/* ===================================================================== */

/* Flags of LoadFile and LoadResourceData. */
#define KAVREL_LOAD_REPORT_ERROR   1  /* a missing or corrupt file is an error  */
#define KAVREL_LOAD_REPORT_WARNING 2  /* ... a warning (1 | 2: silent, as 0)    */
#define KAVREL_LOAD_NO_DESCRAMBLE  4
#define KAVREL_LOAD_NO_UNPACK      16

/* Reads a data file whole.  name: a file name as applications write it
   (backslashes, any letter case).  Unless KAVREL_LOAD_NO_UNPACK is set, a
   file of at least 7 bytes with "xxxxx" at offset 2 is unpacked; unless
   KAVREL_LOAD_NO_DESCRAMBLE is set, the data is then descrambled (decrypt).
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

KAVREL_EXTERN_C_END

#endif
