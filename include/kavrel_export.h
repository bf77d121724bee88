/* Export and calling-convention macros of the Kavrel C API. */
#ifndef KAVREL_EXPORT_H
#define KAVREL_EXPORT_H

#if defined(_WIN32)
#  if defined(KAVREL_BUILDING_LIBRARY)
#    define KAVREL_API __declspec(dllexport)
#  else
#    define KAVREL_API __declspec(dllimport)
#  endif
   /* The runtime's exports use the standard Windows calling convention;
      functions with a variable argument list cannot and use cdecl. */
#  define KAVREL_CALL __stdcall
#  define KAVREL_CDECL __cdecl
#else
#  define KAVREL_API __attribute__((visibility("default")))
#  define KAVREL_CALL
#  define KAVREL_CDECL
#endif

#ifdef __cplusplus
#  define KAVREL_EXTERN_C_BEGIN extern "C" {
#  define KAVREL_EXTERN_C_END }
#else
#  define KAVREL_EXTERN_C_BEGIN
#  define KAVREL_EXTERN_C_END
#endif

#endif
