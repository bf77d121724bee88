// The media area's registration: its command handlers and the sound hooks.
#pragma once

namespace kavrel::media {

void RegisterMediaArea();

}  // namespace kavrel::media
