// The directory chooser behind DIRDIALOG and the ChooseDirectory export:
// the dialog's default texts, the path it starts from and the path it
// gives back, over the platform's directory dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavrel.h"
#include "platform/window_types.h"

namespace kavrel::system {

// The path field of the parameter block: 255 characters and the end.
inline constexpr size_t kDirectoryPathSize = 256;
// The parameter block's size field must hold this.
inline constexpr uint32_t kChooseDirectorySize = 280;
static_assert(sizeof(KavrelChooseDirectory) == kChooseDirectorySize);

// The dialog's own caption and button texts (Latin-1), used where the
// caller gives none.
inline constexpr const char* kDirectoryCaption = "Verzeichnis ausw\xE4hlen";
inline constexpr const char* kDirectoryOk = "OK";
inline constexpr const char* kDirectoryCancel = "Abbruch";

// Shows the directory dialog owned by owner, starting at the folder in
// path.  Null texts take the dialog's own.  OK: path receives the chosen
// folder as the person gave it, ending in '\' (one is added unless it ends
// in '\' or '/'; the text is cut so that it fits with it), and the result
// is 1.  Cancel: path is left as it is and the result is 0.  Call it with
// the task's event lock set (see platform/dialogs.h).
int32_t ChooseDirectory(platform::Handle owner, const char* caption, const char* okText, const char* cancelText,
                        char (&path)[kDirectoryPathSize]);

// The export's rules over the parameter block: -1 for a null block or a size
// field other than 280, else ChooseDirectory with the block's texts (read at
// their addresses) and path.
int32_t ChooseDirectory(KavrelChooseDirectory* block);

}  // namespace kavrel::system
