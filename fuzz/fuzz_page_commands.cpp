// Driving the page, block and blit commands with coordinates and sizes from
// the whole 32-bit range.  The task has windows 1 and 2 with blank pages
// (160 by 120 and 40 by 30) in storage mode 1 and window 1's hot set; the
// input is read as statements: one byte picks a command from the table
// below, then four bytes for each of its numbers (most significant first),
// so that far values such as 2147483647 and -2147483648 are as likely as
// small ones.  Every script error is answered with Ignore silently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/page.h"
#include "present/window.h"

using namespace kavrel;
using namespace kavrel::kernel;

namespace {

// A command and the form of its numbers: '#' a page number (1 or 2),
// 'n' any 32-bit number, 'k' a key or mode, 's' a small size for pages.
struct Form {
  const char* word;
  const char* numbers;
  const char* tail;  // written after the numbers
};
constexpr Form kForms[] = {
    {"COPY", "##", ""},
    {"COPY", "##nnnn", ""},
    {"COPY", "##nnnnnn", ""},
    {"EXCHANGE", "##", ""},
    {"EXCHANGE", "##nnnn", ""},
    {"EXCHANGE", "##nnnnnn", ""},
    {"SPRITE", "##knnnn", ""},
    {"SPRITE", "##knnnnnn", ""},
    {"XCSPRITE", "##knnnn", ""},
    {"XCSPRITE", "##knnnnnn", ""},
    {"PLOT", "nn", ""},
    {"LINE", "nnnnk", ""},
    {"RECT", "nnnnk", ""},
    {"FRECT", "nnnnk", ""},
    {"CLIP", "nnnn", ""},
    {"CLIP", "", ""},
    {"CUT", "nnnn", ""},
    {"PASTE", "", ""},
    {"BLACK", "", ""},
    {"WHITE", "", ""},
    {"PSAVE", "#", ", \"o.bmp\""},
    {"PSAVE 1, \"o.bmp\",", "nnnn", ""},
    {"SCALING", "nnnn", ""},
    {"SCALING", "kkkk", ""},
    {"PAGE OPEN", "#ss", ""},
    {"PAGE CLOSE", "#", ""},
    {"PAGE SET", "#", ""},
    {"BLOCK", "nnnnk", ""},
    {"HOTBLOCK", "nnnnk", ""},
    {"XSPRITE DISPLAY \"spr.bin\",", "knn", ""},
    {"XSPRITE R90 \"spr.bin\",", "knnk", ""},
    {"XSPRITE ROTATE \"spr.bin\",", "knnn", ""},
    {"PIC", "#", ", \"pic.bmp\""},
    {"BLOCK", "nn", ", \"pic.bmp\", 3"},
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Number() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

std::string Script(const uint8_t* data, size_t size) {
  Reader in(data, size);
  std::string text;
  while (!in.Empty()) {
    const Form& f = kForms[in.Byte() % (sizeof kForms / sizeof kForms[0])];
    text += f.word;
    for (const char* n = f.numbers; *n; ++n) {
      text += n == f.numbers ? " " : ", ";
      const int32_t v = in.Number();
      switch (*n) {
        case '#': text += std::to_string(1 + (v & 1)); break;
        case 'k': text += std::to_string(static_cast<int8_t>(v)); break;
        case 's': text += std::to_string(1 + static_cast<uint32_t>(v) % 200); break;
        default: text += std::to_string(v); break;
      }
    }
    text += f.tail;
    text += "\r\n";
  }
  return text;
}

// An 8-bit bitmap file of w by h pixels of one value, grey palette.
std::string Bitmap(int32_t w, int32_t h, uint8_t value) {
  const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
  const size_t offset = 14 + 40 + 1024;
  std::string b(offset + stride * static_cast<size_t>(h), static_cast<char>(value));
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  std::memset(b.data(), 0, offset);
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, static_cast<uint32_t>(offset), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(46, 256, 4);
  for (uint32_t i = 0; i < 256; ++i) put(54 + 4 * i, i * 0x010101u, 4);
  return b;
}

void WriteFile(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

const std::string& Scratch() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kavrel-fuzz-page-commands-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(pattern) != 0) std::abort();
    WriteFile("pic.bmp", Bitmap(12, 8, 200));
    WriteFile("pic.hot", Bitmap(12, 8, 5));
    // A set of small run-length coded sprites (from the sprite corpus).
    WriteFile("spr.bin", std::string("\x49\x44\x53\x50\x02\x00\x00\x00\x10\x00\x00\x00\x39\x00\x00\x00\x50\x4b\x53\x43\x07\x04\x06\x00\x04\x00\x03\x07\x12\x01\x02\x03\xb0\x61\x09\x03\x02\x65\x04\x03\x07\xb1\x0a\x03\x00\x05\x06\x07\x03\x06\x0b\x02\x00\x08\x02\x00\x08\x50\x4b\x58\x57\x07\x0c\x0c\x00\x0c\x00\x03\x00\xfe\xff\x04\x00\x02\x00\x03\x02\x63\x07\x03\x06\x11\x01\x02\xb0\x60\x03\x08", 88));
    if (chdir(here) != 0) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

Task* FuzzTask() {
  static Task* task = [] {
    static platform::headless::HeadlessWindowSystem windows;
    windows.SetRecordMask(0);  // the record would grow with every input
    windows.SetTimeLimit(0);
    platform::SetMessageBoxEcho(false);
    platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
    if (KavrelRegisterWindowClass("KavrelFuzzPage", 0) != 1) std::abort();
    KavrelWindowClassEntry classes[10];
    for (auto& c : classes) c = {"KavrelFuzzPage", platform::kWsOverlappedWindow, 0, 0};
    Task* t = nullptr;
    try {
      BuildTask(&t, nullptr, classes, "no-such-file-for-fuzzing.par", 0);
    } catch (...) {
    }
    if (!t || !t->windows[0] || !t->windows[1] || !t->windows[0]->hots) std::abort();
    return t;
  }();
  return task;
}

// The scratch folder is current while a script runs.
class InScratch {
 public:
  InScratch() {
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(Scratch().c_str()) != 0) std::abort();
    home_ = here;
  }
  ~InScratch() {
    if (chdir(home_.c_str()) != 0) std::abort();
  }

 private:
  std::string home_;
};

}  // namespace

// The task is built before the first input, so that what it holds for the
// whole run is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzTask();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InScratch scratch;
  Task* task = FuzzTask();
  // The same start for every input: no scaling, no clip, mode 1, fresh
  // pages, window 1 current, no map, no memory blocks.
  std::memset(task->scaling, 0, sizeof task->scaling);
  present::SetPageMode(1);
  present::Window& first = *task->windows[0];
  present::Window& second = *task->windows[1];
  DestroyHotRegion(reinterpret_cast<KavrelHotSet*>(first.hots));
  for (present::Window* w : {&first, &second}) {
    w->page->hasClip = false;
    w->page->savedArea.clear();
    w->page->savedAt = {};
  }
  present::NewPage(second, 40, 30, {});
  present::NewPage(first, 160, 120, {});
  kernel::ReleaseTaskData(task);
  const std::string text = Script(data, size);
  std::unique_ptr<ParFile> par = ParFile::LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                         "FUZZ.PAR", task, false);
  if (par) {
    SetStatementLimit(2000);
    try {
      RunPar(par.get(), 1);
    } catch (const wsEnd&) {
    } catch (const ErrorDescription&) {
    }
    SetStatementLimit(0);
  }
  return 0;
}
