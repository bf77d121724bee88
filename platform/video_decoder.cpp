// The video decoder over FFmpeg: opening and indexing a movie file, decoding
// pictures by frame number with seeking to key frames, decoding the sound
// track at open, and the 8-bit conversion through a nearest-colour table.
#include "platform/video_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/cinepak_changes.h"
#include "platform/cinepak_indexed.h"

#include "platform/ffmpeg_api.h"

namespace kavrel::platform {

// ---------------------------------------------------------------------------
// Nearest-colour table
// ---------------------------------------------------------------------------

namespace {

uint64_t NextTableSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

}  // namespace

NearestColourTable::NearestColourTable() : serial_(NextTableSerial()) {}

NearestColourTable::NearestColourTable(const PaletteEntry* palette) : serial_(NextTableSerial()) {
  for (int i = 0; i < 256; ++i) palette_[i] = {palette[i].red, palette[i].green, palette[i].blue, 0};
  // Each 5-bit level stands for the middle of its 8 values of 8 bits.
  for (int c = 0; c < 32768; ++c) {
    const int r = ((c >> 10) & 31) * 8 + 4, g = ((c >> 5) & 31) * 8 + 4, b = (c & 31) * 8 + 4;
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < 256; ++i) {
      const int dr = r - palette_[i].red, dg = g - palette_[i].green, db = b - palette_[i].blue;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
        if (d == 0) break;
      }
    }
    table_[c] = static_cast<uint8_t>(best);
  }
}

bool NearestColourTable::Matches(const PaletteEntry* palette) const {
  for (int i = 0; i < 256; ++i)
    if (palette[i].red != palette_[i].red || palette[i].green != palette_[i].green ||
        palette[i].blue != palette_[i].blue)
      return false;
  return true;
}

// ---------------------------------------------------------------------------
// Decoder state
// ---------------------------------------------------------------------------

namespace {

struct MemoryInput {
  const uint8_t* data = nullptr;
  int64_t size = 0, pos = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int bytes) {
  auto* m = static_cast<MemoryInput*>(opaque);
  const int64_t n = std::min<int64_t>(bytes, m->size - m->pos);
  if (n <= 0) return AVERROR_EOF;
  std::memcpy(buffer, m->data + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemoryInput*>(opaque);
  if (whence & AVSEEK_SIZE) return m->size;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m->pos; break;
    case SEEK_END: base = m->size; break;
    default: return -1;
  }
  if (offset > INT64_MAX - base) return -1;
  const int64_t to = base + offset;
  if (to < 0 || to > m->size) return -1;
  m->pos = to;
  return to;
}

// One row of 24-bit pixels through a nearest-colour table; r is the offset
// of red in a pixel (0 or 2), blue at 2 - r.
void ConvertRgbRow(const uint8_t* src, uint8_t* out, int n, int r, const uint8_t* table) {
  const int b = 2 - r;
  auto index = [&](const uint8_t* c) { return (c[r] & 0xF8u) << 7 | (c[1] & 0xF8u) << 2 | c[b] >> 3; };
  int x = 0;
  // Four pixels a step: their lookups do not wait on each other.
  for (; x + 4 <= n; x += 4, src += 12) {
    const uint32_t i0 = index(src), i1 = index(src + 3), i2 = index(src + 6), i3 = index(src + 9);
    out[x] = table[i0];
    out[x + 1] = table[i1];
    out[x + 2] = table[i2];
    out[x + 3] = table[i3];
  }
  for (; x < n; ++x, src += 3) out[x] = table[index(src)];
}

// One frame of the index: its timestamp and whether decoding may start there.
struct IndexEntry {
  int64_t time;
  bool key;
};

}  // namespace

struct VideoDecoder::State {
  MemoryInput memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* picture = nullptr;  // the last picture decoded
  int videoStream = -1, audioStream = -1;
  std::vector<IndexEntry> index;  // sorted by time: the frame numbers
  uint32_t rateNum = 15, rateDen = 1;
  int32_t decoded = -1;       // the frame in picture
  int32_t lastOut = -1;       // the frame the decoder gave last since the last seek
  bool drained = false;       // the end of the file was sent to the decoder
  std::vector<int16_t> sound;
  PcmFormat soundFormat{};
  std::vector<uint16_t> rgb;  // conversion scratch

  // Cinepak only: the blocks written by the packets sent since the last
  // picture kept, and those changed since the 8-bit picture was made.
  std::unique_ptr<CinepakChanges> pending, unconverted;
  // Cinepak's 24-bit pictures: the copy of the decoder's codebooks that
  // writes the 8-bit picture's blocks itself, while direct says that out8
  // is the decoder's own picture through the copy's table, so the packets
  // may write into it; the blocks it cannot write go to pending.
  std::unique_ptr<CinepakIndexer> indexer;
  bool direct = false;
  // Whether picture is the decoder's latest: no packet went in after it.
  bool inStep = false;
  uint64_t pictureSerial = 0;  // counts the pictures kept
  // The 8-bit picture of Picture8 and what it was made from.
  std::vector<uint8_t> out8;
  int outWidth = 0, outHeight = 0;
  uint64_t outTable = 0, outPicture = 0;

  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&picture);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // The frame number of a decoded picture by its timestamp; the one after
  // the last when it carries none.
  int32_t FrameOf(const AVFrame* f) const {
    const int64_t t = f->best_effort_timestamp;
    if (t == AV_NOPTS_VALUE) return lastOut + 1;
    auto it = std::lower_bound(index.begin(), index.end(), t,
                               [](const IndexEntry& e, int64_t v) { return e.time < v; });
    return static_cast<int32_t>(it - index.begin());
  }

  // The next picture out of the decoder into frame, reading packets as it
  // needs them.  False at the end of the file.
  bool NextPicture() {
    for (;;) {
      int r = avcodec_receive_frame(video, frame);
      if (r == 0) return true;
      if (r == AVERROR_EOF) return false;
      if (r != AVERROR(EAGAIN)) {
        // A broken stream: start over from the next packet.
        avcodec_flush_buffers(video);
        if (pending) pending->MarkAll();
        if (indexer) indexer->Lose();
      }
      if (drained) return false;
      for (;;) {
        r = av_read_frame(format, packet);
        if (r < 0) {
          drained = true;
          avcodec_send_packet(video, nullptr);
          break;
        }
        const bool ours = packet->stream_index == videoStream;
        if (ours) {
          const std::span<const uint8_t> bytes(packet->data, static_cast<size_t>(packet->size));
          bool takes = true;
          if (indexer) {
            takes = indexer->Apply(bytes, direct ? out8.data() : nullptr, *pending);
            if (!direct) pending->MarkAll();
          }
          inStep = false;
          r = avcodec_send_packet(video, packet);
          if (indexer && (r == 0) != takes) {
            // The copy and the decoder disagree about this packet: neither
            // its codebooks nor the blocks it wrote can be trusted.
            indexer->Lose();
            pending->MarkAll();
          }
        }
        av_packet_unref(packet);
        if (ours && r != AVERROR_INVALIDDATA) break;
      }
    }
  }

  bool SeekToKeyBefore(int32_t n) {
    int32_t k = n;
    while (k > 0 && !index[static_cast<size_t>(k)].key) --k;
    // Timestamps of the index are the stream's; seeking backward from there
    // lands on that key frame or one before it.
    if (av_seek_frame(format, videoStream, index[static_cast<size_t>(k)].time, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format, videoStream, index[0].time, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
      return false;
    avcodec_flush_buffers(video);
    if (pending) pending->MarkAll();
    drained = false;
    lastOut = k - 1;
    return true;
  }

  bool Decode(int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(index.size())) return false;
    if (n == decoded) return true;
    // Forward within reach of the decoder: go on; otherwise from a key frame.
    bool seek = n < lastOut + 1;
    if (!seek) {
      for (int32_t k = lastOut + 1; k <= n; ++k)
        if (index[static_cast<size_t>(k)].key && k > lastOut + 1) {
          seek = true;
          break;
        }
    }
    if (seek && !SeekToKeyBefore(n)) return false;
    while (NextPicture()) {
      const int32_t got = FrameOf(frame);
      lastOut = got;
      if (got >= n) {
        av_frame_unref(picture);
        av_frame_move_ref(picture, frame);
        decoded = got;
        inStep = true;
        ++pictureSerial;
        if (pending) {
          unconverted->Merge(*pending);
          pending->Clear();
        }
        return true;
      }
      av_frame_unref(frame);
    }
    if (!inStep) {
      // Packets went in after the picture kept: the 8-bit picture the
      // copy wrote into is ahead of it, and the next picture kept needs
      // every block.
      out8.clear();
      direct = false;
      if (pending) pending->MarkAll();
    }
    return false;
  }
};

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

AVCodecContext* OpenCodec(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;
  if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// Decodes every sound packet's samples to interleaved 16 bits at the
// track's rate, up to kMaxVideoSoundBytes.
class SoundCollector {
 public:
  SoundCollector(VideoDecoder::State& s) : s_(s) {}
  ~SoundCollector() { swr_free(&resampler_); }

  bool Start() {
    AVCodecContext* a = s_.audio;
    const int channels = std::clamp(a->ch_layout.nb_channels, 1, 2);
    int rate = a->sample_rate;
    if (rate < 100 || rate > 200000) return false;
    AVChannelLayout in = a->ch_layout, out{};
    av_channel_layout_default(&out, channels);
    if (in.nb_channels <= 0) return false;
    if (swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, rate, &in, a->sample_fmt, rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0)
      return false;
    s_.soundFormat = {static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16};
    return true;
  }

  void Packet(const AVPacket* packet) {
    if (!resampler_ || full_) return;
    if (avcodec_send_packet(s_.audio, packet) < 0 && packet) return;
    while (avcodec_receive_frame(s_.audio, s_.frame) == 0) {
      Convert(s_.frame);
      av_frame_unref(s_.frame);
    }
  }

  void Finish() {
    if (!resampler_) return;
    Packet(nullptr);
    const size_t limit = kMaxVideoSoundBytes / 2;
    if (s_.sound.size() > limit) s_.sound.resize(limit);
    const size_t frameSamples = s_.soundFormat.channels;
    s_.sound.resize(s_.sound.size() / frameSamples * frameSamples);
  }

 private:
  void Convert(const AVFrame* f) {
    const int channels = s_.soundFormat.channels;
    const int room = swr_get_out_samples(resampler_, f->nb_samples);
    if (room <= 0) return;
    const size_t at = s_.sound.size();
    if (at + static_cast<size_t>(room) * channels > kMaxVideoSoundBytes / 2) {
      full_ = true;
      return;
    }
    s_.sound.resize(at + static_cast<size_t>(room) * channels);
    uint8_t* out = reinterpret_cast<uint8_t*>(s_.sound.data() + at);
    const int got = swr_convert(resampler_, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    s_.sound.resize(at + static_cast<size_t>(std::max(got, 0)) * channels);
  }

  VideoDecoder::State& s_;
  SwrContext* resampler_ = nullptr;
  bool full_ = false;
};

bool OpenState(VideoDecoder::State& s, const char* path, std::string* error) {
  const std::string name = path ? path : "(memory)";
  // AVI and QuickTime only, read from the one file: no playlist or other
  // container may make the demuxer open further files or addresses.
  if (!s.format) s.format = avformat_alloc_context();
  if (!s.format) return Fail(error, name + ": out of memory");
  s.format->format_whitelist = av_strdup("avi,mov");
  s.format->protocol_whitelist = av_strdup("file");
  if (avformat_open_input(&s.format, path, nullptr, nullptr) < 0) return Fail(error, name + ": not a movie file");
  if (avformat_find_stream_info(s.format, nullptr) < 0) return Fail(error, name + ": corrupted file");
  s.videoStream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s.videoStream < 0) return Fail(error, name + ": no video stream");
  AVStream* vs = s.format->streams[s.videoStream];
  if (vs->codecpar->width < 1 || vs->codecpar->height < 1 || vs->codecpar->width > kMaxVideoSide ||
      vs->codecpar->height > kMaxVideoSide)
    return Fail(error, name + ": unusable picture size");
  s.video = OpenCodec(vs);
  if (!s.video) return Fail(error, name + ": unknown video codec");
  s.audioStream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, s.videoStream, nullptr, 0);
  if (s.audioStream >= 0) s.audio = OpenCodec(s.format->streams[s.audioStream]);
  if (s.video->codec_id == AV_CODEC_ID_CINEPAK && s.video->pix_fmt == AV_PIX_FMT_RGB24 && s.video->width > 0 &&
      s.video->height > 0) {
    s.pending = std::make_unique<CinepakChanges>(s.video->width, s.video->height);
    s.unconverted = std::make_unique<CinepakChanges>(s.video->width, s.video->height);
    s.indexer = std::make_unique<CinepakIndexer>(s.video->width, s.video->height, s.video->discard_damaged_percentage);
  }
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  s.picture = av_frame_alloc();
  if (!s.packet || !s.frame || !s.picture) return Fail(error, name + ": out of memory");

  // One pass over the packets: the index of the pictures and the sound.
  SoundCollector sound(s);
  const bool withSound = s.audio && sound.Start();
  while (av_read_frame(s.format, s.packet) >= 0) {
    if (s.packet->stream_index == s.videoStream && s.packet->size > 0) {
      int64_t t = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
      if (t == AV_NOPTS_VALUE) t = s.index.empty() ? 0 : s.index.back().time + 1;
      s.index.push_back({t, (s.packet->flags & AV_PKT_FLAG_KEY) != 0});
    } else if (withSound && s.packet->stream_index == s.audioStream) {
      sound.Packet(s.packet);
    }
    av_packet_unref(s.packet);
  }
  if (withSound) sound.Finish();
  if (s.index.empty()) return Fail(error, name + ": no video frames");
  std::stable_sort(s.index.begin(), s.index.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.time < b.time; });
  // Equal timestamps (a broken file): keep one frame per time.
  s.index.erase(std::unique(s.index.begin(), s.index.end(),
                            [](const IndexEntry& a, const IndexEntry& b) { return a.time == b.time; }),
                s.index.end());
  s.index.front().key = true;

  AVRational rate = vs->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = vs->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 1000 || av_q2d(rate) < 0.01) rate = AVRational{15, 1};
  s.rateNum = static_cast<uint32_t>(rate.num);
  s.rateDen = static_cast<uint32_t>(rate.den);

  if (!s.SeekToKeyBefore(0)) {
    // A stream that cannot seek: read it again from the start.
    if (avio_seek(s.format->pb, 0, SEEK_SET) < 0) return Fail(error, name + ": cannot seek");
  }
  s.lastOut = -1;
  if (!s.Decode(0)) return Fail(error, name + ": no frame decodes");
  return true;
}

}  // namespace

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : s_(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path, std::string* error) {
  if (!ffmpeg_api::Load()) {
    Fail(error, ffmpeg_api::Problem());
    return nullptr;
  }
  av_log_set_level(AV_LOG_QUIET);
  auto s = std::make_unique<State>();
  if (!OpenState(*s, path.c_str(), error)) return nullptr;
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(s)));
}

std::unique_ptr<VideoDecoder> VideoDecoder::OpenMemory(std::span<const uint8_t> bytes, std::string* error) {
  if (!ffmpeg_api::Load()) {
    Fail(error, ffmpeg_api::Problem());
    return nullptr;
  }
  av_log_set_level(AV_LOG_QUIET);
  auto s = std::make_unique<State>();
  s->memory = {bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  constexpr int kBuffer = 32768;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
  if (!buffer) return nullptr;
  s->io = avio_alloc_context(buffer, kBuffer, 0, &s->memory, ReadMemory, nullptr, SeekMemory);
  if (!s->io) {
    av_free(buffer);
    return nullptr;
  }
  s->format = avformat_alloc_context();
  if (!s->format) return nullptr;
  s->format->pb = s->io;
  s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (!OpenState(*s, nullptr, error)) return nullptr;
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(s)));
}

int VideoDecoder::Width() const { return s_->video->width > 0 ? s_->video->width : s_->format->streams[s_->videoStream]->codecpar->width; }
int VideoDecoder::Height() const { return s_->video->height > 0 ? s_->video->height : s_->format->streams[s_->videoStream]->codecpar->height; }
int32_t VideoDecoder::FrameCount() const { return static_cast<int32_t>(s_->index.size()); }
uint32_t VideoDecoder::RateNum() const { return s_->rateNum; }
uint32_t VideoDecoder::RateDen() const { return s_->rateDen; }
std::string VideoDecoder::CodecName() const { return s_->video->codec ? s_->video->codec->name : ""; }
bool VideoDecoder::DecodeFrame(int32_t n) { return s_->Decode(n); }
int32_t VideoDecoder::DecodedFrame() const { return s_->decoded; }
const std::vector<int16_t>& VideoDecoder::Sound() const { return s_->sound; }
PcmFormat VideoDecoder::SoundFormat() const { return s_->soundFormat; }

void VideoDecoder::ConvertTo8(uint8_t* pixels, int pitch, int width, int height, const NearestColourTable& table) {
  State& s = *s_;
  const AVFrame* p = s.picture;
  if (s.decoded < 0 || width < 1 || height < 1 || !p->data[0] || p->width < 1 || p->height < 1) return;
  // Pictures the old codecs give as 24-bit RGB need no scaler at their own
  // size: one table lookup a pixel.
  const auto fmt = static_cast<AVPixelFormat>(p->format);
  if ((fmt == AV_PIX_FMT_RGB24 || fmt == AV_PIX_FMT_BGR24) && width == p->width && height == p->height) {
    const int r = fmt == AV_PIX_FMT_RGB24 ? 0 : 2;
    for (int y = 0; y < height; ++y)
      ConvertRgbRow(p->data[0] + static_cast<ptrdiff_t>(y) * p->linesize[0],
                    pixels + static_cast<ptrdiff_t>(y) * pitch, width, r, table.Entries());
    return;
  }
  // The same size needs no filter; scaling uses a bilinear one.
  const int flags = (width == p->width && height == p->height) ? SWS_POINT : SWS_FAST_BILINEAR;
  s.scaler = sws_getCachedContext(s.scaler, p->width, p->height, static_cast<AVPixelFormat>(p->format), width, height,
                                  AV_PIX_FMT_RGB555LE, flags, nullptr, nullptr, nullptr);
  if (!s.scaler) return;
  // The scaler's vector code stores whole blocks past the end of a row and
  // of the picture: rows of a multiple of 64 bytes, and a spare row.
  const int rowPixels = (width + 31) & ~31;
  s.rgb.resize(static_cast<size_t>(rowPixels) * (height + 1));
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(s.rgb.data()), nullptr, nullptr, nullptr};
  int dstPitch[4] = {rowPixels * 2, 0, 0, 0};
  sws_scale(s.scaler, p->data, p->linesize, 0, p->height, dst, dstPitch);
  for (int y = 0; y < height; ++y) {
    const uint16_t* src = s.rgb.data() + static_cast<size_t>(y) * rowPixels;
    uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) out[x] = table.Lookup(src[x]);
  }
}

const uint8_t* VideoDecoder::Picture8(int width, int height, const NearestColourTable& table) {
  State& s = *s_;
  const AVFrame* p = s.picture;
  if (s.decoded < 0 || width < 1 || height < 1 || !p->data[0] || p->width < 1 || p->height < 1) return nullptr;
  const bool same = !s.out8.empty() && width == s.outWidth && height == s.outHeight && table.Serial() == s.outTable;
  if (same && s.outPicture == s.pictureSerial) return s.out8.data();
  const auto fmt = static_cast<AVPixelFormat>(p->format);
  // Cinepak's 24-bit pictures at their own size: only the blocks written
  // since the last conversion.
  const bool blocks = same && s.unconverted && (fmt == AV_PIX_FMT_RGB24 || fmt == AV_PIX_FMT_BGR24) &&
                      width == p->width && height == p->height && (width + 3) / 4 == s.unconverted->Columns() &&
                      (height + 3) / 4 == s.unconverted->Rows();
  if (!blocks) {
    s.out8.assign(static_cast<size_t>(width) * height, 0);
    ConvertTo8(s.out8.data(), width, width, height, table);
  } else if (s.unconverted->Any()) {
    const CinepakChanges& map = *s.unconverted;
    const int r = fmt == AV_PIX_FMT_RGB24 ? 0 : 2;
    const uint8_t* entries = table.Entries();
    for (int by = 0; by < map.Rows(); ++by) {
      const int y0 = by * 4, rows = std::min(4, height - y0);
      for (int bx = 0; bx < map.Columns();) {
        const CinepakChanges::Block mark = map.At(bx, by);
        if (mark == CinepakChanges::kUnchanged) {
          ++bx;
          continue;
        }
        const int x0 = bx * 4;
        if (mark == CinepakChanges::kQuarters && rows == 4 && x0 + 4 <= width) {
          // One colour per 2 x 2 quarter: one lookup each.
          for (int qy = 0; qy < 4; qy += 2) {
            const uint8_t* src = p->data[0] + static_cast<ptrdiff_t>(y0 + qy) * p->linesize[0] + x0 * 3;
            uint8_t* out = s.out8.data() + static_cast<size_t>(y0 + qy) * width + x0;
            for (int qx = 0; qx < 4; qx += 2) {
              const uint8_t* c = src + qx * 3;
              const uint8_t v = entries[(c[r] & 0xF8u) << 7 | (c[1] & 0xF8u) << 2 | c[2 - r] >> 3];
              out[qx] = out[qx + 1] = out[width + qx] = out[width + qx + 1] = v;
            }
          }
          ++bx;
          continue;
        }
        // A run of blocks needing every pixel, converted row by row.
        int end = bx + 1;
        while (end < map.Columns() && map.At(end, by) == CinepakChanges::kChanged) ++end;
        const int x1 = std::min(end * 4, width);
        for (int y = y0; y < y0 + rows; ++y)
          ConvertRgbRow(p->data[0] + static_cast<ptrdiff_t>(y) * p->linesize[0] + x0 * 3,
                        s.out8.data() + static_cast<size_t>(y) * width + x0, x1 - x0, r, entries);
        bx = end;
      }
    }
  }
  if (s.unconverted) s.unconverted->Clear();
  if (s.indexer) {
    // From here the packets write their blocks into this picture, when it
    // is the decoder's own at its size.
    s.direct = s.inStep && fmt == AV_PIX_FMT_RGB24 && width == s.video->width && height == s.video->height &&
               width == p->width && height == p->height;
    if (s.direct) s.indexer->UseTable(table.Entries(), table.Serial());
  }
  s.outWidth = width;
  s.outHeight = height;
  s.outTable = table.Serial();
  s.outPicture = s.pictureSerial;
  return s.out8.data();
}

}  // namespace kavrel::platform
