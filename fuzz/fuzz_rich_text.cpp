// Fuzzes the text box: the input is a program of text-box operations
// (append a run of its bytes, tabs, hot regions, alignments, fonts and
// colours, flushes and new boxes) on a page with a hot set.  Whatever the
// program, the pending text stays within its buffer, format changes within
// the pending text, and drawing within the page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/hot.h"
#include "kavrel.h"
#include "platform/fonts.h"
#include "present/page.h"
#include "present/text_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  present::Page* page = present::CreatePage(nullptr);
  if (present::NewBlank(*page, 80, 60, {0, 0xFFFFFF, 0x808080}) != present::kPageOk) {
    present::DestroyPage(page);
    return 0;
  }
  KavrelHotSet* hots = CreateHot(80, 60);
  page->hotSet = imaging::FromHandle(hots);
  present::StartTextBox(*page, 2, 2, 70, 50);
  size_t i = 0;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const uint8_t op = next();
    switch (op % 9) {
      case 0: {
        const size_t wanted = next();  // before size - i: it moves i
        const size_t n = std::min<size_t>(wanted, size - i);
        present::AppendText(*page, std::string_view(reinterpret_cast<const char*>(data + i), n));
        i += n;
        break;
      }
      case 1: present::AppendTab(*page, static_cast<int8_t>(next())); break;
      case 2: present::SetTextHot(*page, static_cast<int8_t>(next()) * 3); break;
      case 3: present::SetTextAlignment(*page, "LCRBX"[next() % 5]); break;
      case 4: present::FlushText(*page); break;
      case 5: {
        int32_t x = static_cast<int8_t>(next()), y = static_cast<int8_t>(next());
        int32_t w = static_cast<int16_t>(next() << 8 | next()), h = static_cast<int8_t>(next()) * 4;
        present::StartTextBox(*page, x, y, w, h);
        break;
      }
      case 6:
        if (platform::FontRef f = platform::CreateFont({"Arial", 0, static_cast<int8_t>(next()), 400, false, true}))
          present::SetPageFont(*page, f);
        break;
      case 7: page->colour = next() * 0x010101u; break;
      case 8:
        page->text.tabWidth = static_cast<int8_t>(next());
        page->text.stops[next() % 10] = static_cast<int8_t>(next()) * 4;
        break;
    }
    if (page->text.pending.size() > present::kPendingTextSize) __builtin_trap();
    for (const present::FormatChange& c : page->text.formats)
      if (c.position > page->text.pending.size()) __builtin_trap();
  }
  present::FlushText(*page);
  present::DestroyPage(page);
  DestroyHotRegion(hots);
  return 0;
}
