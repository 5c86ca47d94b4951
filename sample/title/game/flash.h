// Where the game and its menus talk to each other. The host listens to both directions and can
// speak for the menus.
#pragma once

namespace sample {

extern "C" {

// From the menus to the game. `arguments` may be null.
void FlashCommand(const char* command, const char* arguments = nullptr);
// From the game to the menus: news of the screens and the level.
void UserInterfaceCall(const char* name);
// Runs a function of the menus.
void FlashCallPath(const char* path);
void FlashCallMethod(const char* object, const char* method);

}  // extern "C"

}  // namespace sample
