// Wave streams.  The refill runs as the buffer's position notification,
// every 50 ms of play, on the mixing thread (see platform/audio.h); the busy
// word keeps a refill and the closing apart.
#include "media/wave_stream.h"

#include <atomic>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "kavrel.h"
#include "media/wave.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "vars/live_objects.h"

namespace kavrel::media {

struct WaveStream : base::LowAllocated {
  uint32_t magic = 0;
  KavrelRiffFile* file = nullptr;
  KavrelWaveFormat* format = nullptr;
  KavrelChunkInfo data{}, riff{};
  std::unique_ptr<platform::SoundBuffer> buffer;
  uint32_t size = 0;
  uint32_t lastPosition = 0;
  uint32_t remaining = 0;  // after the end of the file: bytes of sound still ahead of the play position
  int finished = 0, fileEnded = 0;
  std::atomic<int> busy{0};
  platform::Handle window = platform::kNoWindow;
};

namespace {

vars::LiveObjects& LiveStreams() {
  static vars::LiveObjects live;
  return live;
}

uint8_t Silence(const KavrelWaveFormat& f) { return f.bitsPerSample == 8 ? 0x80 : 0; }

// Reads up to n bytes of the file into p, filling the rest with silence;
// false when the file had fewer.
bool ReadPart(WaveStream& s, uint8_t* p, uint32_t n) {
  uint32_t got = 0;
  if (n && WaveRead(s.file, n, p, &s.data, &got) != KAVREL_WAVE_OK) got = 0;
  if (got > n) got = n;
  if (got < n) std::memset(p + got, Silence(*s.format), n - got);
  return got == n;
}

void Tick(WaveStream& s) {
  if (s.busy.exchange(1)) return;
  uint32_t p = 0;
  s.buffer->GetPosition(&p, nullptr);
  if (p == s.lastPosition) {
    s.busy.store(0);
    return;
  }
  if (s.fileEnded && s.remaining == 0 && !s.finished) {
    s.finished = 1;
    s.buffer->SetNotify(0, nullptr);
    s.busy.store(0);
    if (s.window) platform::PostMessage(s.window, platform::kKavrelMsgWaveEnd, 0, reinterpret_cast<intptr_t>(&s));
    return;
  }
  const uint32_t advance = p > s.lastPosition ? p - s.lastPosition : s.size - s.lastPosition + p;
  uint8_t *first, *second;
  uint32_t firstBytes, secondBytes;
  if (s.buffer->Lock(s.lastPosition, advance, &first, &firstBytes, &second, &secondBytes) != platform::kAudioOk) {
    s.busy.store(0);
    return;
  }
  if (s.fileEnded) {
    s.remaining = s.remaining > advance ? s.remaining - advance : 0;
    std::memset(first, Silence(*s.format), firstBytes);
    if (second) std::memset(second, Silence(*s.format), secondBytes);
  } else {
    uint8_t* parts[2] = {first, second};
    uint32_t sizes[2] = {firstBytes, second ? secondBytes : 0};
    for (int i = 0; i < 2; ++i) {
      if (!parts[i] || !sizes[i]) continue;
      if (s.fileEnded) {
        std::memset(parts[i], Silence(*s.format), sizes[i]);
      } else if (!ReadPart(s, parts[i], sizes[i])) {
        s.fileEnded = 1;
        s.remaining = s.size - advance;
      }
    }
  }
  s.buffer->Unlock();
  s.lastPosition = (s.lastPosition + advance) % s.size;
  s.busy.store(0);
}

void Release(WaveStream* s) {
  s->buffer.reset();
  if (s->file || s->format) WaveCloseRead(&s->file, &s->format);
  LiveStreams().Remove(s);
  delete s;
}

}  // namespace

uint32_t WaveStreamBufferSize(uint32_t avgBytesPerSec, uint32_t blockAlign) {
  uint32_t size = static_cast<uint32_t>(uint64_t{avgBytesPerSec} * 12 / 10);
  return blockAlign ? size / blockAlign * blockAlign : size;
}

WaveStream* PlayWaveStream(platform::Handle window, platform::SoundSystem* system, const char* file) {
  if (!system || !file) return nullptr;
  auto* s = new WaveStream;
  if (!s) return nullptr;
  LiveStreams().Add(s);
  s->window = window;
  if (WaveOpen(file, &s->file, &s->format, &s->riff) != KAVREL_WAVE_OK) {
    Release(s);
    return nullptr;
  }
  const KavrelWaveFormat& f = *s->format;
  platform::PcmFormat format{f.channels, f.samplesPerSec, f.bitsPerSample};
  if (f.formatTag != kFormatPcm || !platform::IsMixable(format) ||
      WaveStartRead(&s->file, &s->data, &s->riff) != KAVREL_WAVE_OK) {
    Release(s);
    return nullptr;
  }
  // The record's own rate field is what the buffer's size comes from; one
  // that disagrees with the format is taken from the format instead.
  uint32_t avg = f.avgBytesPerSec;
  if (avg != format.rate * format.BlockAlign()) avg = format.rate * format.BlockAlign();
  s->size = WaveStreamBufferSize(avg, format.BlockAlign());
  s->buffer = system->CreateBuffer(format, s->size, nullptr);
  if (!s->buffer) {
    Release(s);
    return nullptr;
  }
  uint8_t *first, *second;
  uint32_t firstBytes, secondBytes;
  s->buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes);
  uint32_t got = 0;
  if (WaveRead(s->file, s->size, first, &s->data, &got) != KAVREL_WAVE_OK) {
    s->buffer->Unlock();
    Release(s);
    return nullptr;
  }
  if (got < s->size) {
    s->fileEnded = 1;
    s->remaining = got;
    std::memset(first + got, Silence(f), s->size - got);
  }
  s->buffer->Unlock();
  s->buffer->SetPosition(0);
  s->buffer->Play(true);
  // The refill: every 50 ms of play.
  s->buffer->SetNotify(avg / 20 ? avg / 20 : 1, [s](platform::SoundBuffer&) { Tick(*s); });
  s->magic = kWaveStreamMagic;
  return s;
}

void CloseWaveStream(void* handle) {
  if (!LiveStreams().Contains(handle)) return;
  auto* s = static_cast<WaveStream*>(handle);
  if (s->magic != kWaveStreamMagic) return;
  s->magic = 0;
  // Clearing the notification waits for a refill that is running (it holds
  // the mixer's lock); busy then is 0.
  if (!s->finished) s->buffer->SetNotify(0, nullptr);
  while (s->busy.load()) platform::Sleep(10);
  Release(s);
}

}  // namespace kavrel::media
