// Fuzzes what the desktop choosers read and build: the first byte is a
// chooser's exit status and the rest its output, read as an answer; the
// same bytes, split at NULs, are a dialog request's title, initial name and
// filter (description and patterns) turned into both choosers' argument
// vectors.  A chosen answer is never empty and never a cancel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/dialogs.h"

using kavrel::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = kavrel::platform;
  if (size < 1 || size > 4096) return 0;
  std::string output(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string answer;
  bool cancel = false;
  if (platform::ParseDesktopChooserAnswer(static_cast<int8_t>(data[0]), output, answer, cancel))
    Require(cancel == answer.empty());

  std::string_view rest(output);
  std::string parts[4];
  for (std::string& part : parts) {
    size_t cut = rest.find('\0');
    part = std::string(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  platform::FileDialogRequest request;
  request.kind = static_cast<platform::FileDialogKind>(data[0] % 3);
  request.title = parts[0];
  request.okText = parts[0];
  request.initial = parts[1];
  request.filters = {{parts[2], parts[3]}, {parts[3], parts[2]}};
  request.filterIndex = data[0] % 4;
  for (auto kind : {platform::DesktopChooserKind::kZenity, platform::DesktopChooserKind::kKdialog})
    Require(!platform::DesktopChooserArguments({kind, "chooser"}, request).empty());
  return 0;
}
