// The name and the id that the player plays under, and the registry's say in the name. UI thread
// only; nothing here acts in a dedicated server.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace varnok {

// Reads both from the settings file, or makes and stores them, and starts the name's check.
void ApplyPlayerIdentity(const std::filesystem::path& user_dir);
// A name is made for a player who has none, so the start never has to ask for one.
inline bool NameNeeded(const std::filesystem::path& user_dir) { return false; }
// Plays under that name from now on, and starts its check.
void NameChosen(std::string_view name);

// How long the registry is given to answer.
inline constexpr std::chrono::seconds kNameCheckTime(3);

// Asks the registry in the background, in place of any earlier check. When it answers with another
// name, that one holds for this run.
void StartNameCheck(std::string_view name, uint32_t id);
// True once no check is pending. `force` gives up on an answer that is still out.
bool PollNameCheck(bool force);
// Waits for the pending check, for at most `kNameCheckTime`.
void FinishNameCheck();

}  // namespace varnok
