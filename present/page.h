// Pages: the 8-bit picture behind a window with its palette slot, its
// changed-area record and its cached drawing context, and every operation
// on pages.  The operations live in one file per job: page.cpp (storage,
// context, changed area), page_pictures.cpp (picture files in and out),
// page_drawing.cpp (drawing in the page colour), page_blocks.cpp (copies,
// exchanges, the saved area) and page_sprites.cpp; the pixel work itself is
// done on the picture's imaging::Surface8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/alloc.h"
#include "imaging/surface.h"
#include "platform/surfaces.h"
#include "platform/window_system.h"
#include "platform/fonts.h"
#include "present/palette_manager.h"
#include "present/text_state.h"

namespace kavrel::imaging {
struct ColourCorrection;
struct HotSet;
}
namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

// ---------------------------------------------------------------------------
// Page
// ---------------------------------------------------------------------------

inline constexpr uint32_t kPageMagic = 0x45474150;  // "PAGE"

// Operation results of the page functions.
inline constexpr int32_t kPageOk = 0, kPageNoPicture = 1, kPageCreateFailed = 2, kPageNotAPage = 3,
                         kPageOutside = 5, kPageOverlap = 6, kPageNoDestination = 7;

struct Page : base::LowAllocated {
  uint32_t magic = kPageMagic;
  kernel::Task* task = nullptr;
  // The picture: an 8-bit section with a 256-entry colour table in both
  // storage modes (this system's screen has no palette, so a device bitmap
  // would only cost a conversion; the mode is kept for PAGE MODE).  Rows
  // are stored top-down: pixels is row 0, pitch bytes from row to row.
  platform::SurfaceHandle picture = 0;
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, pitch = 0;
  uint32_t colour = 0xFFFFFF;    // drawing colour (COLORREF), white at creation
  int32_t paletteSlot = kNoPaletteSlot;
  // The area changed since the window last took it, as one bounding box.
  platform::Rect changedRect{};
  platform::Rect changedRegion{};
  bool hasChanged = false;
  int32_t changedErase = 0;
  platform::SurfaceHandle context = 0;  // cached memory context
  int32_t contextUses = 0;
  platform::SurfaceHandle savedBitmap = 0, savedPalette = 0;  // displaced from the context
  // The area kept by SaveArea: w by h pixels from savedAt, rows packed.
  base::LowVector<uint8_t> savedArea;
  platform::Rect savedAt{};
  imaging::HotSet* hotSet = nullptr;    // the window's hot set (not owned)
  // The clip region of drawing (CLIP): pixels outside it are left alone.
  bool hasClip = false;
  platform::Rect clip{};
  // The text font (null: the system font, as for a drawing context; it is
  // made only when text needs it, so that building a task's twenty pages
  // loads no font) and the text box.
  platform::FontRef font;
  TextBox text;

  bool HasPicture() const { return picture != 0; }
  imaging::Surface8 Pixels() const { return {pixels, pitch, width, height}; }
};

// The storage mode of all pages (PAGE MODE): 0 at start.
int32_t PageMode();
// Releases every page's picture and sets the mode (SetMode of every page).
void SetPageMode(int32_t mode);

Page* CreatePage(kernel::Task* task);
void DestroyPage(Page* page);
bool IsPage(const Page* page);

// The cached memory context with the picture and palette selected; nested
// calls return the same context.  ReleaseContext counts down and deletes it
// at 0; a context other than the cached one is ignored.
platform::SurfaceHandle GetContext(Page& page);
void ReleaseContext(Page& page, platform::SurfaceHandle context);
// Makes a font the page's text font (and the cached context's).
void SetPageFont(Page& page, platform::FontRef font);
// The font the page's text is drawn in: its own, else the system font.
inline platform::FontRef TextFont(const Page& page) { return page.font ? page.font : platform::SystemFont(); }

// Records a changed rectangle (null: the whole picture).  Every edge is kept
// within 2^30 of the origin, so that the record's sizes, and its corners
// moved into a window, stay representable.
void MarkChanged(Page& page, const platform::Rect* rect, bool erase);
// The same for left <= x < right, top <= y < bottom given in 64 bits.
void MarkEdges(Page& page, int64_t left, int64_t top, int64_t right, int64_t bottom);
// Takes the changed area (false when there is none) and clears it.
bool TakeChanged(Page& page, platform::Rect& area, bool& erase);

// A blank picture of w by h, black, with the palette (empty: the default).
// Returns kPageOk or kPageCreateFailed.
int32_t NewBlank(Page& page, int32_t w, int32_t h, const LogicalPalette& palette);
// Reads an 8-bit picture file (plain or packed).  The colour corrections,
// when given, are applied to the picture's colour table before it becomes
// the page's palette.  Returns 1 when the palette slot changed, 0 when it
// stayed, -1 without a picture (reported through the loader with
// errorMode).
int32_t LoadPicture(Page& page, const char* file, int32_t errorMode, const imaging::ColourCorrection* corrections);
// The same for a picture file's bytes (a memory block's picture), which
// are only read; -1 when they hold no picture (nothing is reported then).
int32_t LoadPictureData(Page& page, const uint8_t* bytes, size_t size, const imaging::ColourCorrection* corrections);
// Fills the whole picture (inside the clip region) with the palette entry
// nearest to a colour.
void Fill(Page& page, uint32_t colour);
// Sets one pixel to the page colour; marks (x-1, y-1)..(x+1, y+1).
void Pixel(Page& page, int32_t x, int32_t y);
void ReleasePicture(Page& page);
// kPageOk, or kPageNoPicture when the source has none (0 when source is page).
int32_t CopyPage(Page& page, Page& source);
// Copies a block with missing positions completed; results as the page
// operations give them.
int32_t CopyBlock(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& source, int32_t sx, int32_t sy);

// Exchanges the two pictures with their palettes; kPageNoPicture unless
// both have one.
int32_t SwapPictures(Page& page, Page& other);
// Exchanges two areas (positions completed as for CopyBlock, sizes not):
// kPageOutside when a rectangle leaves its picture, kPageOverlap for
// overlapping areas of one page.
int32_t ExchangeBlocks(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& other, int32_t sx, int32_t sy);
// Copies a block except the source pixels of the key (a palette index).
int32_t TransparentCopy(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& source, int32_t sx,
                        int32_t sy, uint8_t key);
// Exchanges two areas except where the other page's area (the source)
// holds the key: there both keep their pixels, elsewhere they are swapped.
int32_t TransparentExchange(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& other, int32_t sx,
                            int32_t sy, uint8_t key);

// The binary raster operation (imaging::ApplyRaster) of a drawing mode
// (1..16; 0, -1..-4 and the rest as the mode table says).
int RasterOperation(int32_t mode);
// Drawing in the page colour with a drawing mode.  The end point of a line
// and the right and bottom edges of rectangles are not drawn (the classic
// rule); the marked area is the corners' bounding box plus one pixel.
void Line(Page& page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode);
void Rectangle(Page& page, int32_t l, int32_t t, int32_t r, int32_t b, int32_t mode);
void FilledRectangle(Page& page, int32_t l, int32_t t, int32_t r, int32_t b, int32_t mode);
// The palette index drawing uses for the page colour.
uint8_t PenIndex(const Page& page);

// Keeps a copy of an area (replacing an earlier one) / puts it back, marks
// it changed and forgets it.
void SaveArea(Page& page, int32_t x, int32_t y, int32_t w, int32_t h);
void RestoreArea(Page& page);

// Writes the area (x < 0: the whole picture), cut to the picture, as an
// 8-bit bitmap file; mode 1 only (0 and nothing written otherwise or without
// a picture).  A file that cannot be created is reported as "%s: unable to
// create file"; a buffer that cannot be had as "Out of memory. %d bytes
// required" (0 then).  Returns 1.
int32_t SaveAsFile(Page& page, int32_t x, int32_t y, int32_t w, int32_t h, const char* file);

// Draws a picture file's pixels at (x, y) in its own size, its colours
// matched to the page's palette (which stays).  1, or 0 without a page
// picture or a readable 8-bit picture.
int32_t DrawPictureAt(Page& page, int32_t x, int32_t y, const char* file);
// The same for a bitmap file image in memory (plain, "BM" first), which
// stays the caller's.  0 without a page picture or for an image that is not
// a valid 8-bit picture.
int32_t DrawPictureImageAt(Page& page, int32_t x, int32_t y, std::span<const uint8_t> image);
// A bitmap resource (type 2) of a module becomes the picture (mode 0) with its
// palette in a new slot.  1, or 0 when the resource cannot be read.
int32_t LoadResourcePicture(Page& page, void* module, const char* resource);

// The direct sprite operations, in mode 1 exactly (nothing otherwise):
// sprite index of a set drawn at (x, y) plain or mirrored, turned by
// quarters (quarterTurns 1) or by any angle (degrees, with the mirror
// flags of the free rotation), clipped to the picture.  The area the sprite may cover is marked changed.  False when
// the sprite was refused or is malformed.
bool DrawPageSprite(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, bool mirrorX,
                    bool mirrorY);
bool DrawPageSprite90(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, bool mirrorX,
                      bool mirrorY);
bool DrawPageSpriteRotated(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y,
                           double degrees, bool mirrorX = false, bool mirrorY = false);

// The page's 256 colours for painting.
void PaintPalette(const Page& page, platform::PaletteEntry out[256]);

// ---------------------------------------------------------------------------
// Shared by the page's own files
// ---------------------------------------------------------------------------

// Gives the page a new top-down 8-bit section of w by h, black, with the
// colours as its table (the old picture must be gone).  False for sizes
// below 1 or when the section cannot be made.
bool MakePicture(Page& page, int32_t w, int32_t h, const LogicalPalette& colours);
// Deletes the picture (and a cached context holding it); the palette slot
// stays.
void DeletePicture(Page& page);
// The index of the palette entry nearest to a COLORREF (the first of equal
// distance).
uint8_t NearestIndex(const LogicalPalette& colours, uint32_t colour);
// Marks w by h pixels at (x, y) changed.
void MarkArea(Page& page, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace kavrel::present
