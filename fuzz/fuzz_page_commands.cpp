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

#include "present/page.h"
#include "present/window.h"
#include "script_fuzzing.h"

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

// The files the scripts load: a picture with its map beside it and a set of
// small run-length coded sprites (from the sprite corpus).
void PrepareFolder() {
  using kavrel::fuzzing::Bitmap;
  using kavrel::fuzzing::WriteFile;
  WriteFile("pic.bmp", Bitmap(12, 8, 200));
  WriteFile("pic.hot", Bitmap(12, 8, 5));
  WriteFile("spr.bin", std::string("\x49\x44\x53\x50\x02\x00\x00\x00\x10\x00\x00\x00\x39\x00\x00\x00\x50\x4b\x53\x43\x07\x04\x06\x00\x04\x00\x03\x07\x12\x01\x02\x03\xb0\x61\x09\x03\x02\x65\x04\x03\x07\xb1\x0a\x03\x00\x05\x06\x07\x03\x06\x0b\x02\x00\x08\x02\x00\x08\x50\x4b\x58\x57\x07\x0c\x0c\x00\x0c\x00\x03\x00\xfe\xff\x04\x00\x02\x00\x03\x02\x63\x07\x03\x06\x11\x01\x02\xb0\x60\x03\x08", 88));
}

Task* FuzzTask() {
  static Task* task = [] {
    Task* t = kavrel::fuzzing::BuildFuzzTask("KavrelFuzzPage", true);
    if (!t->windows[0] || !t->windows[1] || !t->windows[0]->hots) std::abort();
    return t;
  }();
  return task;
}

}  // namespace

// The task is built before the first input, so that what it holds for the
// whole run is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzTask();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavrel::fuzzing::InScratchFolder scratch("kavrel-fuzz-page-commands", PrepareFolder);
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
  kavrel::fuzzing::RunFuzzScript(task, text.data(), text.size());
  return 0;
}
