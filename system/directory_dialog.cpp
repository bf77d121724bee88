// The directory chooser behind DIRDIALOG and ChooseDirectory: the request
// the platform's directory dialog gets and the path that comes back.
#include "system/directory_dialog.h"

#include <cstring>
#include <string>

#include "base/alloc.h"
#include "platform/dialogs.h"

namespace kavrel::system {

namespace {

const char* TextAt(uint32_t address) { return static_cast<const char*>(base::FromScriptAddress(address)); }

}  // namespace

int32_t ChooseDirectory(platform::Handle owner, const char* caption, const char* okText, const char* cancelText,
                        char (&path)[kDirectoryPathSize]) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::kDirectory;
  request.owner = owner;
  request.title = caption ? caption : kDirectoryCaption;
  request.okText = okText ? okText : kDirectoryOk;
  request.cancelText = cancelText ? cancelText : kDirectoryCancel;
  request.initial.assign(path, strnlen(path, kDirectoryPathSize - 1));
  platform::FileDialogResult result = platform::ShowFileDialog(request);
  if (!result.chosen) return 0;
  // The edit field's text with a closing separator; room for it is made by
  // cutting the text, so the path always ends in one.
  std::string chosen = result.name.substr(0, kDirectoryPathSize - 1);
  if (chosen.empty() || (chosen.back() != '\\' && chosen.back() != '/')) {
    if (chosen.size() == kDirectoryPathSize - 1) chosen.pop_back();
    chosen += '\\';
  }
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return 1;
}

int32_t ChooseDirectory(KavrelChooseDirectory* block) {
  if (!block || block->size != kChooseDirectorySize) return -1;
  return ChooseDirectory(block->owner, TextAt(block->caption), TextAt(block->okText), TextAt(block->cancelText),
                         block->path);
}

}  // namespace kavrel::system
