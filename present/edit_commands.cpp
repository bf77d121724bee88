// The EDIT family: the task's one edit field (platform/edit_control.h) over
// the window of the current page - opened, shown, hidden, filled from and
// read back into arrays, numbered buffers and string variables, and frozen
// into the page's picture.  Every command but EDIT OPEN does nothing when
// there is no edit field (its arguments are still read).
#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/command_support.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/edit_control.h"
#include "present/page.h"
#include "present/page_arguments.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/window.h"
#include "vars/array.h"

namespace kavrel::present {

namespace ws = kavrel::platform;
using kernel::Task;

namespace {

// The classic edit style: child, border, multi-line, and the vertical
// scroll bar unless asked otherwise.
constexpr uint32_t kEditStyle = ws::kWsChild | ws::kWsBorder | ws::kEsMultiline;
// Tested before each element is added, so the text can end somewhat above it: at 32767 characters
// one more element and its separator still go in.
constexpr size_t kAsetLimit = 32768;
// The count EDIT BSET uses when none is given; it is then cut to what the buffer holds.
constexpr int32_t kBsetDefault = 65535;

// The handle kept in the task can outlive its control, for instance when the parent window is
// destroyed with its children, so it is checked on every use. Commands go through here rather than
// reading editWindow themselves.
ws::Handle Field(const Task* task) {
  return task->editWindow && ws::IsEditControl(task->editWindow) ? task->editWindow : ws::kNoWindow;
}

// Moves the focus to the field's parent when the field has it.
void FocusToParent(ws::Handle field) {
  // Called before the field is hidden or destroyed, so that keyboard input does not stay with a
  // field that is no longer there to take it.
  if (ws::GetFocus() == field) ws::SetFocus(ws::GetParent(field));
}

// Reads "x, y [, width, height ...]" in script coordinates into client
// coordinates of the page's window; false when no position is given.
bool ReadPlace(ParFile& par, ws::Handle parent, int32_t v[4], bool& sized) {
  sized = false;
  if (!par.MoreArguments()) return false;
  v[0] = par.IntArgument();
  par.ExpectComma();
  v[1] = par.IntArgument();
  if (par.AcceptComma()) {
    v[2] = par.IntArgument();
    par.ExpectComma();
    v[3] = par.IntArgument();
    // Width and height are only scaled; the position below is scaled and then moved by the page's
    // origin in the window. With an origin of -20, page x 100 becomes client x 80. Without a
    // window for parent the arguments are still read, but no origin is added.
    ScriptToPage(par.task(), v[2], v[3]);
    sized = true;
  }
  ScriptToPage(par.task(), v[0], v[1]);
  if (Window* w = WindowFromHandle(parent)) {
    ws::Point o = PageOrigin(*w);
    v[0] += o.x;
    v[1] += o.y;
  }
  return true;
}

// Does not check n: callers take it from kernel::ArrayNumber first. Null when that number has no
// array.
vars::Array* ArrayOf(Task* task, int32_t n) { return vars::Array::FromHandle(task->arrays[n]); }

}  // namespace

void CmdEditOpen(ParFile& par) {
  Task* task = par.task();
  int32_t n = PageValue(task);
  Window* w = GetWindow(task, 0);
  if (!w || !w->handle) report_error(kernel::kError, "Illegal active page %i", n);
  int32_t v[4] = {0, 0, 0, 0};
  bool sized = false;
  bool placed = ReadPlace(par, w->handle, v, sized);
  bool noScroll = false;
  // The no-scroll-bar switch can only follow a complete width and height; the test of sized keeps
  // a comma from being consumed otherwise.
  if (sized && par.AcceptComma()) noScroll = par.IntArgument() != 0;
  // Without a position the system's default for a child: the corner, no size.
  if (!placed) v[0] = v[1] = 0;
  // One field per task: an open one goes first.
  if (ws::Handle old = Field(task)) {
    FocusToParent(old);
    ws::DestroyWindow(old);
  }
  // The new field counts as hidden until EDIT SHOW, and EDIT COPY ignores it until then.
  task->editShown = 0;
  task->editWindow = ws::CreateEditControl(w->handle, v[0], v[1], v[2], v[3], kEditStyle | (noScroll ? 0 : ws::kWsVScroll));
  // The field keeps the page's font of this moment: a later FONT SET on the
  // page leaves it alone.
  if (w->page) ws::SetEditFont(task->editWindow, TextFont(*w->page));
}

void CmdEditShow(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  int32_t v[4] = {0, 0, 0, 0};
  bool sized = false;
  bool placed = ReadPlace(par, field ? ws::GetParent(field) : ws::kNoWindow, v, sized);
  // Comes after ReadPlace so that the arguments are consumed even without a field.
  if (!field) return;
  // Without a position the field appears again where it was, with its old size.
  if (placed) {
    ws::Rect r;
    ws::GetClientRect(field, r);
    ws::MoveWindow(field, v[0], v[1], sized ? v[2] : r.Width() + 2, sized ? v[3] : r.Height() + 2, true);
  }
  ws::ShowWindow(field, ws::kSwShow);
  ws::SetFocus(field);
  task->editShown = 1;
}

void CmdEditHide(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  if (!field) return;
  FocusToParent(field);
  ws::ShowWindow(field, ws::kSwHide);
  // The control and its text survive, so EDIT SHOW can bring them back; only EDIT CLOSE destroys
  // them.
  task->editShown = 0;
}

void CmdEditClose(ParFile& par) {
  Task* task = par.task();
  if (ws::Handle field = Field(task)) {
    FocusToParent(field);
    ws::DestroyWindow(field);
  }
  // Reset even when Field found nothing, which also drops a handle whose control is already gone.
  task->editWindow = 0;
  task->editShown = 0;
}

void CmdEditClear(ParFile& par) {
  if (ws::Handle field = Field(par.task())) ws::SetEditText(field, "");
}

void CmdEditEnable(ParFile& par) {
  if (ws::Handle field = Field(par.task())) ws::EnableEdit(field, true);
}

void CmdEditDisable(ParFile& par) {
  if (ws::Handle field = Field(par.task())) ws::EnableEdit(field, false);
}

// With an arrow the command reads the modified flag into a variable, 0 when there is no field;
// without one it sets the flag from its argument.
void CmdEditChanged(ParFile& par) {
  ws::Handle field = Field(par.task());
  if (par.AcceptArrow()) {
    kernel::StoreInt(par.IntOrCharRef(), field && ws::EditModified(field) ? 1 : 0);
    return;
  }
  int32_t value = par.IntArgument();
  if (field) ws::SetEditModified(field, value != 0);
}

void CmdEditLine(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  int32_t line = par.IntArgument();
  ws::Handle field = Field(par.task());
  kernel::StoreText(target, field ? ws::EditLine(field, line).c_str() : "");
}

void CmdEditAGet(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  // The array number is checked only when there is a field; without one the argument is merely
  // read past, so a bad number raises no error there.
  int32_t n = field ? kernel::ArrayNumber(par) : par.IntArgument();
  par.ExpectComma();
  int32_t start = par.IntArgument();
  // The result is 0 without a field, -1 when the number has no array, and otherwise the number of
  // lines stored.
  int32_t result = 0;
  if (field) {
    vars::Array* array = ArrayOf(task, n);
    if (!array) {
      result = -1;
    } else {
      int32_t lines = ws::EditLineCount(field);
      // The array is resized to end exactly with the last line: start 10 and 3 lines give 13
      // elements, the lines going to 10, 11 and 12. The sum is formed in 64 bits and capped, so a
      // large start cannot overflow.
      int64_t size = std::max<int64_t>(0, int64_t{start} + lines);
      array->Resize(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
      for (int32_t i = 0; i < lines; ++i) {
        // Each line is cut to 255 characters before it is stored.
        std::string text = ws::EditLine(field, i).substr(0, 255);
        array->SetString(static_cast<uint32_t>(start + i), text.c_str());
      }
      result = lines;
    }
  }
  kernel::StoreResultIfAsked(par, result);
}

void CmdEditASet(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  int32_t n = field ? kernel::ArrayNumber(par) : par.IntArgument();
  par.ExpectComma();
  int32_t start = par.IntArgument();
  par.ExpectComma();
  int32_t count = par.IntArgument();
  bool joined = par.AcceptComma() && par.IntArgument() != 0;
  if (!field) return;
  std::string text;
  if (vars::Array* array = ArrayOf(task, n)) {
    // The count is limited to the elements from start on: start 8 and count 5 in an array of 10
    // take two. A negative start takes none, and the field is then emptied, as it is when there is
    // no array.
    int64_t available = int64_t{array->Size()} - start;
    int64_t take = std::min<int64_t>(count, available);
    for (int64_t i = 0; i < take && text.size() < kAsetLimit && start >= 0; ++i) {
      char element[256] = {};
      array->GetString(static_cast<uint32_t>(start + i), element, 256);
      text += element;
      // The separator follows every element, the last included, so the text ends with a space or a
      // line break.
      text += joined ? " " : "\r\n";
    }
  }
  ws::SetEditText(field, text);
  // Filling the field from a script does not count as a change, so EDIT CHANGED reports 0 until
  // the text is modified again.
  ws::SetEditModified(field, false);
}

void CmdEditBGet(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  int32_t n = par.IntArgument();
  int32_t result = 0;
  if (field) {
    kernel::MemorySlot& slot = task->memorySlots[kernel::CheckBufferNumber(n)];
    std::string text = ws::EditText(field);
    base::Deallocate(slot.data);
    // The slot is emptied as soon as its data is freed, so an empty text or a failed allocation
    // leaves length 0 and no pointer to freed memory. The result then is 0.
    slot = kernel::MemorySlot{};
    if (!text.empty()) {
      // One byte more than the text is allocated; slot.length counts the text alone.
      auto* data = static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(text.size()) + 1u));
      if (data) {
        std::memcpy(data, text.data(), text.size());
        slot.data = data;
        slot.length = static_cast<int32_t>(text.size());
      }
    }
    result = slot.length;
  }
  kernel::StoreResultIfAsked(par, result);
}

void CmdEditBSet(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  int32_t n = par.IntArgument();
  par.ExpectComma();
  int64_t offset = par.IntArgument();
  int64_t count = par.AcceptComma() ? par.IntArgument() : kBsetDefault;
  if (!field) return;
  kernel::MemorySlot& slot = task->memorySlots[kernel::CheckBufferNumber(n)];
  std::string text;
  // An offset outside the buffer, an empty slot or a count of 0 or less leaves text empty, which
  // clears the field.
  if (slot.data && offset >= 0 && offset < slot.length && count > 0) {
    // A buffer of 100 bytes read from offset 90 with the default count gives the last 10. Offset
    // and count are 64-bit, so the comparison cannot overflow.
    count = std::min<int64_t>(count, slot.length - offset);
    text.assign(reinterpret_cast<const char*>(slot.data + offset), static_cast<size_t>(count));
    // The control's text ends at a NUL, as a window text does.
    text = text.substr(0, text.find('\0'));
  }
  ws::SetEditText(field, text);
}

// The field is drawn into a buffer of page palette indices, the part over the picture is copied
// into the page, and the field is hidden. The repaint then shows the copy where the field stood.
void CmdEditCopy(ParFile& par) {
  Task* task = par.task();
  ws::Handle field = Field(task);
  if (!field || !task->editShown) return;
  FocusToParent(field);
  ws::Handle parent = ws::GetParent(field);
  Window* w = WindowFromHandle(parent);
  if (w && w->page && w->page->HasPicture()) {
    Page& page = *w->page;
    ws::Rect r;
    ws::GetWindowRect(field, r);
    ws::Point corner{r.left, r.top};
    ws::ScreenToClient(parent, corner);
    // The field's corner goes from screen to client to page coordinates, since the copy below
    // addresses page pixels.
    corner = ClientToPage(*w, corner);
    // The field's colours as the page's palette has them.
    ws::PaletteEntry palette[256];
    PaintPalette(page, palette);
    // The palette index with the smallest squared distance to the colour; the lowest index wins a
    // tie.
    auto nearest = [&](int red, int green, int blue) {
      int best = 0;
      int64_t bestDistance = INT64_MAX;
      for (int i = 0; i < 256; ++i) {
        int64_t dr = palette[i].red - red, dg = palette[i].green - green, db = palette[i].blue - blue;
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = i;
      }
      return static_cast<uint8_t>(best);
    };
    uint8_t white = nearest(255, 255, 255), black = nearest(0, 0, 0);
    ws::EditColours colours{white, black, nearest(0, 0, 128), white, black, nearest(192, 192, 192)};
    int width = r.Width(), height = r.Height();
    std::vector<uint8_t> image(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)));
    ws::DrawEditControl(field, image.data(), width, width, height, colours);
    // Clip the field's rectangle to the picture, then copy its rows.
    int x0 = std::max(corner.x, 0), y0 = std::max(corner.y, 0);
    int x1 = std::min<int64_t>(int64_t{corner.x} + width, page.width), y1 = std::min<int64_t>(int64_t{corner.y} + height, page.height);
    // A field 100 wide with its corner at x -5 gives x0 = 0 and x1 = 95; each row then starts 5
    // pixels into the image and copies 95. When nothing overlaps across, the length is held at 0
    // instead of going negative.
    for (int y = y0; y < y1; ++y)
      std::memcpy(page.pixels + static_cast<ptrdiff_t>(y) * page.pitch + x0,
                  image.data() + static_cast<size_t>(y - corner.y) * static_cast<size_t>(width) + (x0 - corner.x),
                  static_cast<size_t>(std::max(x1 - x0, 0)));
    if (x1 > x0 && y1 > y0) MarkArea(page, x0, y0, x1 - x0, y1 - y0);
  }
  ws::ShowWindow(field, ws::kSwHide);
  // The field is hidden first, so that the area it covered is repainted from the page;
  // UpdateWindow makes that happen before the command ends.
  if (w) InvalidateDirty(*w);
  ws::UpdateWindow(parent);
  task->editShown = 0;
}

}  // namespace kavrel::present
