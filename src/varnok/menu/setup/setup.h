// The first-time setup, as the frame and the other pages see it. UI thread only.
#pragma once

#include <filesystem>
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
// Moves the setup one step on from the page that shows.
void SetupNext(GameMenu& menu);
// Ends the game-files step with the folder that holds the game, and tells the application.
void FinishSetup(GameMenu& menu, const std::filesystem::path& game_folder);
// The stored pipelines were made for this version, and their file is still there.
bool ShadersPreparedForPlay(const GameMenu& menu);
// At a launcher start whose pipelines are not prepared: starts the game behind the shaders page.
// False, changing nothing, otherwise.
bool PrepareShadersAtStart(GameMenu& menu, std::string_view reason);

// Opens the soldier name page.
void BeginAccount(GameMenu& menu, bool in_setup);
// Opens it over the home page when the saved name was refused. False when it was not.
bool RenameRequired(GameMenu& menu);
// A name that was saved while the game ran, and holds from its next start; empty when none was.
std::string_view PendingName(GameMenu& menu);

// Hands a link or a file to the desktop's opener in a child process. An empty one opens nothing.
void OpenUrl(std::string_view link);

// The Add-to-Steam question, which the ready step and the home page share.
// Starts the check whether the game is in the Steam library, once for each menu.
void CheckSteamOnce(GameMenu& menu);
// Draws the question and its job while either shows. True while it holds the page's input.
bool SteamDialog(Frame& frame);
// Opens the question, unless a job is still at work or waits for its answer.
void OpenSteamDialog(GameMenu& menu);
// The question shows, or a job of it is kept.
bool SteamDialogBusy(GameMenu& menu);
// The game is known to be in the Steam library.
bool SteamAdded(GameMenu& menu);

}  // namespace varnok::menu
