// The cairo functions the printing code calls.  Include this instead of
// cairo's headers.
// They are reached through a table filled when cairo is first used
// (platform/lazy_library.h): call Load() before the first call.
#pragma once

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

#include "platform/lazy_library.h"

// Routes cairo calls through a table of function pointers while callers go on using cairo's
// ordinary names. The list below is the single source of the table's entries: this header expands
// it into declarations, and cairo_api.cpp expands it again into definitions, along with the
// library's name. The macros at the end then turn each listed name into a table lookup. A newly
// used function needs a line in the list and a matching macro.
#define KAVREL_CAIRO_FUNCTIONS(X) \
  X(cairo_clip) \
  X(cairo_create) \
  X(cairo_destroy) \
  X(cairo_fill) \
  X(cairo_font_face_destroy) \
  X(cairo_font_face_set_user_data) \
  X(cairo_ft_font_face_create_for_ft_face) \
  X(cairo_ft_font_face_set_synthesize) \
  X(cairo_ft_scaled_font_lock_face) \
  X(cairo_ft_scaled_font_unlock_face) \
  X(cairo_get_scaled_font) \
  X(cairo_get_source) \
  X(cairo_image_surface_create) \
  X(cairo_image_surface_get_data) \
  X(cairo_image_surface_get_stride) \
  X(cairo_line_to) \
  X(cairo_move_to) \
  X(cairo_paint) \
  X(cairo_pattern_set_filter) \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata) \
  X(cairo_rectangle) \
  X(cairo_reset_clip) \
  X(cairo_restore) \
  X(cairo_save) \
  X(cairo_scale) \
  X(cairo_set_antialias) \
  X(cairo_set_font_face) \
  X(cairo_set_font_size) \
  X(cairo_set_line_cap) \
  X(cairo_set_line_width) \
  X(cairo_set_operator) \
  X(cairo_set_source_rgb) \
  X(cairo_set_source_surface) \
  X(cairo_show_page) \
  X(cairo_show_text_glyphs) \
  X(cairo_stroke) \
  X(cairo_surface_destroy) \
  X(cairo_surface_finish) \
  X(cairo_surface_flush) \
  X(cairo_surface_mark_dirty) \
  X(cairo_surface_status) \
  X(cairo_translate)

namespace kavrel::platform::cairo_api {

// Must follow cairo's own headers, which supply the types and prototypes of the listed functions.
KAVREL_LAZY_DECLARATIONS(KAVREL_CAIRO_FUNCTIONS)

}  // namespace kavrel::platform::cairo_api

// Calls by the usual names go through the table; the file that fills it
// sees the real declarations.
#ifndef KAVREL_CAIRO_API_TABLE
#define cairo_clip (::kavrel::platform::cairo_api::table.cairo_clip)
// The name on the right is not expanded again, since a macro is not replaced inside its own
// expansion, so it finds the table member. Cairo's headers are included above these macros, which
// leaves their prototypes untouched.
#define cairo_create (::kavrel::platform::cairo_api::table.cairo_create)
// These macros take no parameters, so a name used without a call, such as a destroy function
// passed as a callback, also yields the pointer from the table.
#define cairo_destroy (::kavrel::platform::cairo_api::table.cairo_destroy)
#define cairo_fill (::kavrel::platform::cairo_api::table.cairo_fill)
#define cairo_font_face_destroy (::kavrel::platform::cairo_api::table.cairo_font_face_destroy)
// Data attached here can carry a destroy function, which ties the life of a FreeType face to the
// cairo font face that uses it.
#define cairo_font_face_set_user_data (::kavrel::platform::cairo_api::table.cairo_font_face_set_user_data)
#define cairo_ft_font_face_create_for_ft_face (::kavrel::platform::cairo_api::table.cairo_ft_font_face_create_for_ft_face)
#define cairo_ft_font_face_set_synthesize (::kavrel::platform::cairo_api::table.cairo_ft_font_face_set_synthesize)
// Locking and unlocking a face go in pairs, so both entries are needed: the FreeType face belongs
// to the caller only between the two calls.
#define cairo_ft_scaled_font_lock_face (::kavrel::platform::cairo_api::table.cairo_ft_scaled_font_lock_face)
#define cairo_ft_scaled_font_unlock_face (::kavrel::platform::cairo_api::table.cairo_ft_scaled_font_unlock_face)
#define cairo_get_scaled_font (::kavrel::platform::cairo_api::table.cairo_get_scaled_font)
#define cairo_get_source (::kavrel::platform::cairo_api::table.cairo_get_source)
#define cairo_image_surface_create (::kavrel::platform::cairo_api::table.cairo_image_surface_create)
#define cairo_image_surface_get_data (::kavrel::platform::cairo_api::table.cairo_image_surface_get_data)
// Rows of an image surface may be padded, so code that walks the pixels must step by this stride
// rather than by width times pixel size.
#define cairo_image_surface_get_stride (::kavrel::platform::cairo_api::table.cairo_image_surface_get_stride)
#define cairo_line_to (::kavrel::platform::cairo_api::table.cairo_line_to)
#define cairo_move_to (::kavrel::platform::cairo_api::table.cairo_move_to)
#define cairo_paint (::kavrel::platform::cairo_api::table.cairo_paint)
#define cairo_pattern_set_filter (::kavrel::platform::cairo_api::table.cairo_pattern_set_filter)
// The PDF goes out through a write callback, which may still be called until the surface is
// finished. What its closure points to must last that long.
#define cairo_pdf_surface_create_for_stream (::kavrel::platform::cairo_api::table.cairo_pdf_surface_create_for_stream)
#define cairo_pdf_surface_set_metadata (::kavrel::platform::cairo_api::table.cairo_pdf_surface_set_metadata)
#define cairo_rectangle (::kavrel::platform::cairo_api::table.cairo_rectangle)
#define cairo_reset_clip (::kavrel::platform::cairo_api::table.cairo_reset_clip)
#define cairo_restore (::kavrel::platform::cairo_api::table.cairo_restore)
#define cairo_save (::kavrel::platform::cairo_api::table.cairo_save)
#define cairo_scale (::kavrel::platform::cairo_api::table.cairo_scale)
#define cairo_set_antialias (::kavrel::platform::cairo_api::table.cairo_set_antialias)
#define cairo_set_font_face (::kavrel::platform::cairo_api::table.cairo_set_font_face)
#define cairo_set_font_size (::kavrel::platform::cairo_api::table.cairo_set_font_size)
#define cairo_set_line_cap (::kavrel::platform::cairo_api::table.cairo_set_line_cap)
#define cairo_set_line_width (::kavrel::platform::cairo_api::table.cairo_set_line_width)
#define cairo_set_operator (::kavrel::platform::cairo_api::table.cairo_set_operator)
#define cairo_set_source_rgb (::kavrel::platform::cairo_api::table.cairo_set_source_rgb)
#define cairo_set_source_surface (::kavrel::platform::cairo_api::table.cairo_set_source_surface)
#define cairo_show_page (::kavrel::platform::cairo_api::table.cairo_show_page)
#define cairo_show_text_glyphs (::kavrel::platform::cairo_api::table.cairo_show_text_glyphs)
#define cairo_stroke (::kavrel::platform::cairo_api::table.cairo_stroke)
#define cairo_surface_destroy (::kavrel::platform::cairo_api::table.cairo_surface_destroy)
#define cairo_surface_finish (::kavrel::platform::cairo_api::table.cairo_surface_finish)
// Flush comes before touching an image surface's pixels directly, and mark_dirty after changing
// them, so that cairo does not work from stale contents.
#define cairo_surface_flush (::kavrel::platform::cairo_api::table.cairo_surface_flush)
#define cairo_surface_mark_dirty (::kavrel::platform::cairo_api::table.cairo_surface_mark_dirty)
// Cairo keeps errors in its objects instead of returning them from drawing calls, so a failure
// during output shows up when the status is asked for.
#define cairo_surface_status (::kavrel::platform::cairo_api::table.cairo_surface_status)
#define cairo_translate (::kavrel::platform::cairo_api::table.cairo_translate)
#endif
