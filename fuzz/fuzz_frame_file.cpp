// Fuzzes ".FRA" frame animations: the input is a file image, read and
// checked, and every frame it holds is drawn in order (and then backwards)
// by the player over a small background into a smaller page, so that
// tiles fall off both.  Whatever the bytes, reading fails or every chunk,
// tile and sprite is kept inside the file and the pictures.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/errors.h"
#include "kavrel.h"
#include "present/frame_file.h"
#include "present/frame_player.h"
#include "present/page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  using namespace kavrel::present;
  static FramePlayer* player = [] {
    auto* p = new FramePlayer(nullptr);
    NewBlank(*p->background, 90, 70, {});
    return p;
  }();
  static Page* page = [] {
    Page* p = CreatePage(nullptr);
    NewBlank(*p, 64, 48, {});
    return p;
  }();
  player->CloseFile();
  FrameFile file;
  if (ReadFrameFile({data, size}, file) != FrameFileError::kNone) return 0;
  player->fileName = "fuzz.fra";
  player->bytes.assign(data, data + size);
  player->file = std::move(file);
  player->cache.assign(player->file.directory.size(), std::nullopt);
  const int32_t count = std::min<int32_t>(player->FrameCount(), 64);
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < count; ++i) {
      const int32_t frame = pass == 0 ? i : count - 1 - i;
      try {
        DrawFrame(*player, *page, frame, -7 + frame % 13, -5, pass == 1, frame % 3 == 0);
      } catch (const base::ErrorDescription&) {
        // a corrupted chunk: a script error, as the player raises it
      }
    }
  return 0;
}
