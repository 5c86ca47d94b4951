// The player's choices about the game's own sound and effects. Any thread, without a lock.
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_DOUBLE(vn_master_volume);
QOR_DECLARE_DOUBLE(vn_music_volume);
QOR_DECLARE_DOUBLE(vn_effects_volume);
QOR_DECLARE_DOUBLE(vn_voices_volume);
QOR_DECLARE_BOOL(vn_motion_blur);
QOR_DECLARE_BOOL(vn_camera_shake);
QOR_DECLARE_DOUBLE(vn_camera_shake_strength);
QOR_DECLARE_BOOL(vn_smooth_bones);

namespace varnok {

void SetGameAudioMuted(bool muted);

// A volume flag as a factor from 0 to 1.
float VolumeGain(const qor::cvar::Flag<double>& percent);
// The factor on all of the game's sound: the master volume, or 0 while it is muted.
float GameAudioGain();
// The factor on the game's camera shake.
float CameraShakeGain();

}  // namespace varnok
