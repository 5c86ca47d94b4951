// Plays one WAV file at a time for the front end; a new sound replaces the last. UI thread only.
#pragma once

#include <filesystem>

namespace varnok {

// True when the sound has started.
bool PlaySoundOnce(const std::filesystem::path& wav);
// Switches the looping music on or off, and may be called every frame. It waits for a file that is
// not there yet; after any other failure, and after another sound or StopSounds, it stays silent
// until it has been switched off and on again.
void PlayMenuMusic(const std::filesystem::path& wav, bool on);
void StopSounds();

}  // namespace varnok
