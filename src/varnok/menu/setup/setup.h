// The first-time setup, as the frame and the other pages see it.
#pragma once

#include <string_view>

namespace varnok::menu {

class GameMenu;
struct Frame;

void FilesPage(Frame& frame);
void AccountPage(Frame& frame);
void SetupSettingsA1Page(Frame& frame);
void PromptsA1Page(Frame& frame);
void VoicePage(Frame& frame);
void ShadersPage(Frame& frame);
void ReadyPage(Frame& frame);

// Goes on to the setup, or to the launcher's home when that has been done.
void AfterIntro(GameMenu& menu);
// Opens the soldier name page.
void BeginAccount(GameMenu& menu, bool in_setup);
// A name that was saved while the game ran, and holds from its next start; empty when none was.
std::string_view PendingName(GameMenu& menu);

}  // namespace varnok::menu
