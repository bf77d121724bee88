// The FFmpeg functions the video decoder calls (libavformat, libavcodec,
// libavutil, libswscale, libswresample).  Include this instead of their headers.
// They are reached through a table filled when FFmpeg is first used
// (platform/lazy_library.h): call Load() before the first call.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

#include "platform/lazy_library.h"

#define KAVREL_FFMPEG_FUNCTIONS(X) \
  X(av_channel_layout_default) \
  X(av_find_best_stream) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_move_ref) \
  X(av_frame_unref) \
  X(av_free) \
  X(av_freep) \
  X(av_log_set_level) \
  X(av_malloc) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_unref) \
  X(av_read_frame) \
  X(av_seek_frame) \
  X(av_strdup) \
  X(avcodec_alloc_context3) \
  X(avcodec_find_decoder) \
  X(avcodec_flush_buffers) \
  X(avcodec_free_context) \
  X(avcodec_open2) \
  X(avcodec_parameters_to_context) \
  X(avcodec_receive_frame) \
  X(avcodec_send_packet) \
  X(avformat_alloc_context) \
  X(avformat_close_input) \
  X(avformat_find_stream_info) \
  X(avformat_open_input) \
  X(avio_alloc_context) \
  X(avio_context_free) \
  X(avio_seek) \
  X(swr_alloc_set_opts2) \
  X(swr_convert) \
  X(swr_free) \
  X(swr_get_out_samples) \
  X(swr_init) \
  X(sws_freeContext) \
  X(sws_getCachedContext) \
  X(sws_scale)

namespace kavrel::platform::ffmpeg_api {

// Expanded inside this namespace, so the macros below reach the table by its full name from the
// global scope, whatever namespace the caller is in.
KAVREL_LAZY_DECLARATIONS(KAVREL_FFMPEG_FUNCTIONS)

}  // namespace kavrel::platform::ffmpeg_api

// Calls by the usual names go through the table; the file that fills it
// sees the real declarations.
#ifndef KAVREL_FFMPEG_API_TABLE
#define av_channel_layout_default (::kavrel::platform::ffmpeg_api::table.av_channel_layout_default)
// The name inside its own replacement is not expanded again, so it ends as the table's member. The
// FFmpeg headers must come before these macros, as they do above, or their declarations would be
// rewritten as well.
#define av_find_best_stream (::kavrel::platform::ffmpeg_api::table.av_find_best_stream)
#define av_frame_alloc (::kavrel::platform::ffmpeg_api::table.av_frame_alloc)
#define av_frame_free (::kavrel::platform::ffmpeg_api::table.av_frame_free)
#define av_frame_move_ref (::kavrel::platform::ffmpeg_api::table.av_frame_move_ref)
#define av_frame_unref (::kavrel::platform::ffmpeg_api::table.av_frame_unref)
#define av_free (::kavrel::platform::ffmpeg_api::table.av_free)
// These macros take no parameters, so they also replace a name used without a call. Code that
// passes av_free as a function, say, reads the table at that moment and needs Load() before it
// too.
#define av_freep (::kavrel::platform::ffmpeg_api::table.av_freep)
#define av_log_set_level (::kavrel::platform::ffmpeg_api::table.av_log_set_level)
#define av_malloc (::kavrel::platform::ffmpeg_api::table.av_malloc)
// The prefix av_ does not tell the library: the packet functions come from libavcodec,
// av_read_frame, av_seek_frame and av_find_best_stream from libavformat, and the frame and memory
// functions from libavutil. This matters when choosing which library must be among those named in
// ffmpeg_api.cpp.
#define av_packet_alloc (::kavrel::platform::ffmpeg_api::table.av_packet_alloc)
#define av_packet_free (::kavrel::platform::ffmpeg_api::table.av_packet_free)
#define av_packet_unref (::kavrel::platform::ffmpeg_api::table.av_packet_unref)
#define av_read_frame (::kavrel::platform::ffmpeg_api::table.av_read_frame)
#define av_seek_frame (::kavrel::platform::ffmpeg_api::table.av_seek_frame)
#define av_strdup (::kavrel::platform::ffmpeg_api::table.av_strdup)
#define avcodec_alloc_context3 (::kavrel::platform::ffmpeg_api::table.avcodec_alloc_context3)
#define avcodec_find_decoder (::kavrel::platform::ffmpeg_api::table.avcodec_find_decoder)
#define avcodec_flush_buffers (::kavrel::platform::ffmpeg_api::table.avcodec_flush_buffers)
#define avcodec_free_context (::kavrel::platform::ffmpeg_api::table.avcodec_free_context)
#define avcodec_open2 (::kavrel::platform::ffmpeg_api::table.avcodec_open2)
#define avcodec_parameters_to_context (::kavrel::platform::ffmpeg_api::table.avcodec_parameters_to_context)
#define avcodec_receive_frame (::kavrel::platform::ffmpeg_api::table.avcodec_receive_frame)
#define avcodec_send_packet (::kavrel::platform::ffmpeg_api::table.avcodec_send_packet)
// Inline functions in the FFmpeg headers were read before these macros, so calls inside them keep
// the library's own symbols and do not go through the table.
#define avformat_alloc_context (::kavrel::platform::ffmpeg_api::table.avformat_alloc_context)
#define avformat_close_input (::kavrel::platform::ffmpeg_api::table.avformat_close_input)
#define avformat_find_stream_info (::kavrel::platform::ffmpeg_api::table.avformat_find_stream_info)
#define avformat_open_input (::kavrel::platform::ffmpeg_api::table.avformat_open_input)
#define avio_alloc_context (::kavrel::platform::ffmpeg_api::table.avio_alloc_context)
#define avio_context_free (::kavrel::platform::ffmpeg_api::table.avio_context_free)
#define avio_seek (::kavrel::platform::ffmpeg_api::table.avio_seek)
#define swr_alloc_set_opts2 (::kavrel::platform::ffmpeg_api::table.swr_alloc_set_opts2)
#define swr_convert (::kavrel::platform::ffmpeg_api::table.swr_convert)
#define swr_free (::kavrel::platform::ffmpeg_api::table.swr_free)
#define swr_get_out_samples (::kavrel::platform::ffmpeg_api::table.swr_get_out_samples)
#define swr_init (::kavrel::platform::ffmpeg_api::table.swr_init)
#define sws_freeContext (::kavrel::platform::ffmpeg_api::table.sws_freeContext)
#define sws_getCachedContext (::kavrel::platform::ffmpeg_api::table.sws_getCachedContext)
#define sws_scale (::kavrel::platform::ffmpeg_api::table.sws_scale)
#endif
