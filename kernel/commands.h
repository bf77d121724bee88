// The command table's interface: recognising a line's command word, and
// the registration through which each area hands the table its handlers.
#pragma once

#include <span>

#include "kernel/parfile.h"

namespace kavrel::kernel {

using Handler = void (*)(ParFile&);

// A recognised command: its name as the language spells it and its handler.
// A null handler means no area has registered the command (its subsystem is
// not built yet); running it raises "Command '%s' is not available yet".
struct Command {
  const char* name;
  Handler handler = nullptr;
};

// Recognises the command word (already read, upper case) of par's current
// line; families read their second word from par.  Returns null for a
// statement that does nothing (an empty word, a leading digit or '_', a
// second word that VIDEO or XX ignore).  Unknown words raise
// "Unknown command '%s'" or "Unknown command '%s %s'".
const Command* RecognizeCommand(ParFile& par, char word[20]);

// One entry of an area's registration table: the command's name exactly as
// the command table spells it ("SET", "PAGE OPEN", "XSPRITE DISPLAY") and the
// area's handler for it.
struct CommandHandler {
  const char* name;
  Handler handler;
};

// Gives the table the handlers of one area.  Every name must be one the
// table knows and none may have a handler yet (a table word spelt two ways,
// like ROL and ROLL, gets it under both).  Returns false, registering
// nothing of the table, when a name is unknown, repeated or already taken:
// that is a programming error, which the areas' registration asserts on.
// Registration happens once, before any task runs (see exports/areas.cpp);
// it is not synchronised with running scripts.
[[nodiscard]] bool RegisterCommands(std::span<const CommandHandler> handlers);

}  // namespace kavrel::kernel
