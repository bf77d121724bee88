// The text box commands: the ? family that appends rich text to the
// current page's text box, TEXTBOX and TABS.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/command_support.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/task.h"
#include "present/page_arguments.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/text_box.h"
#include "present/window.h"
#include "vars/array.h"

namespace kavrel::present {

using kernel::kError;
using kernel::kStringBuffer;
using kernel::report_error;
using kernel::Task;

namespace {


// The values of a ? line, each appended; true when there was any.  first
// says whether a comma must come before the first one.
bool AppendValues(ParFile& par, Page& page, bool afterComma) {
  bool any = false;
  // After another argument a missing comma means there are no values. At the start of the line it
  // is enough that something is left to read.
  if (afterComma) {
    if (!par.AcceptComma()) return false;
  } else if (!par.MoreArguments()) {
    return false;
  }
  do {
    AppendText(page, kernel::ValueArgumentText(par));
    any = true;
  } while (par.AcceptComma());
  return any;
}

const char kParagraph[] = {kParagraphEnd, 0};

// The forms of ? after their letter (0: the plain form).
void AppendForm(ParFile& par, Page& page, char form, bool afterComma) {
  switch (form) {
    case 0:
      // With values the paragraph stays open, so the next ? goes on in the same line. Without any,
      // the command ends the paragraph.
      if (!AppendValues(par, page, afterComma)) AppendText(page, kParagraph);
      return;
    case 'A': {
      if (afterComma) par.ExpectComma();
      int32_t n = par.IntArgument();
      par.ExpectComma();
      int32_t index = par.IntArgument();
      if (n < 0 || n > 20) report_error(kError, "Invalid array: %d", n);
      vars::Array* a = vars::Array::FromHandle(par.task()->arrays[n]);
      if (!a) report_error(kError, "Invalid array: %d", n);
      char text[256];
      if (!a->GetString(static_cast<uint32_t>(index), text, sizeof text))
        report_error(kError, "Array %d: Illegal index %d", n, index);
      text[255] = 0;
      AppendText(page, text);
      AppendValues(par, page, true);
      return;
    }
    case 'L':
    case 'C':
    case 'R':
    case 'B': {
      // Alignment belongs to the whole box and is read when a line is drawn, so the pending line
      // has to end under the old alignment before the new one is set. With values the change
      // covers just them: in a box set to 'L', form 'C' ends the line, centres the values as a
      // paragraph of their own and goes back to 'L'. Without values the new alignment stays. The
      // leading paragraph end takes a line's height even when nothing is pending.
      const char previous = TextAlignment(page);
      AppendText(page, kParagraph);
      SetTextAlignment(page, form);
      if (AppendValues(par, page, afterComma)) {
        AppendText(page, kParagraph);
        SetTextAlignment(page, previous);
      }
      return;
    }
    case 'F': {
      if (afterComma ? !par.AcceptComma() : !par.MoreArguments()) {
        AppendText(page, kParagraph);
        return;
      }
      char text[kStringBuffer];
      par.FormattedText(text, sizeof text);
      AppendText(page, text);
      return;
    }
    case 'T': {
      if (afterComma) par.ExpectComma();
      AppendTab(page, par.IntArgument());
      // The selector has been read by now, so further values need a comma first, whether or not a
      // hot region came before it.
      AppendValues(par, page, true);
      return;
    }
    default: report_error(kernel::kInterpreter, "Unknown command '?%c'", form);
  }
}

bool IsFormLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

void CmdTextAppend(ParFile& par) {
  // The form's letter follows "?" directly.
  const char* p = par.position();
  char form = 0;
  if (IsFormLetter(*p)) {
    form = Upper(*p);
    par.SetPosition(p + 1);
  }
  bool hotForm = false;
  char inner = form;
  if (form == 'H') {
    hotForm = true;
    inner = 0;
    const char* q = par.position();
    if (IsFormLetter(*q)) {
      inner = Upper(*q);
      par.SetPosition(q + 1);
    }
  }
  // Rejects an unknown letter before the page is touched. A first 'H' has become the plain form
  // here, so an 'H' that gets this far is a second one and fails.
  if (inner != 0 && inner != 'A' && inner != 'L' && inner != 'C' && inner != 'R' && inner != 'B' && inner != 'F' &&
      inner != 'T')
    report_error(kernel::kInterpreter, "Unknown command '?%c'", inner);
  Window& w = CurrentWindow(par.task());
  Page& page = *w.page;
  if (hotForm) {
    const int32_t hot = par.IntArgument();
    const int32_t previous = TextHot(page);
    SetTextHot(page, hot);
    // Arguments after the region limit it to this command's text, and the previous region comes
    // back afterwards. With the region alone it stays in force for later text, also when a form
    // letter without values follows.
    if (par.MoreArguments()) {
      AppendForm(par, page, inner, true);
      SetTextHot(page, previous);
    } else if (inner != 0) {
      AppendForm(par, page, inner, true);
    }
  } else {
    AppendForm(par, page, inner, false);
  }
  InvalidateDirty(w);
}

void CmdTextBox(ParFile& par) {
  int32_t v[4];
  for (int i = 0; i < 4; ++i) {
    if (i) par.ExpectComma();
    v[i] = par.IntArgument();
  }
  ScriptToPage(par.task(), v[0], v[1]);
  // The size can go through the same conversion as the position because scaling is a pure ratio
  // without an offset. With a ratio of 3 to 2, a width of 100 becomes (300 + 1) / 2 = 150.
  ScriptToPage(par.task(), v[2], v[3]);
  Window& w = CurrentWindow(par.task());
  StartTextBox(*w.page, v[0], v[1], v[2], v[3]);
  InvalidateDirty(w);
}

void CmdTabs(ParFile& par) {
  Window& w = CurrentWindow(par.task());
  TextBox& t = w.page->text;
  if (!par.MoreArguments()) {
    // Clears the stops but keeps the tab width. Tabs still pending are laid out with the values
    // found at that time, not those in force when they were appended.
    std::fill(std::begin(t.stops), std::end(t.stops), -1);
    return;
  }
  // An empty argument (as in "TABS , 100") leaves the width as it is.
  par.SkipBlanks();
  if (*par.position() != ',') {
    const int32_t width = par.IntArgument();
    t.tabWidth = width <= 0 ? 64 : width;
  }
  for (int k = 0; k < 10 && par.AcceptComma(); ++k) {
    par.SkipBlanks();
    const char c = *par.position();
    // A skipped stop becomes 0, which TabAdvance passes over because it wants a stop beyond x.
    // "TABS 50, 100, , 200" gives width 50 and stops 100, 0 and 200; stops not listed keep their
    // values.
    const int32_t stop = (c == ',' || !par.MoreArguments()) ? 0 : par.IntArgument();
    t.stops[k] = stop < 0 ? -1 : stop;
  }
}

}  // namespace kavrel::present
