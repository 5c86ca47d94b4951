/*
 * Defines the player's sound and effect settings as flags and turns their percentages into
 * factors. The factors are worked out anew at each call, so a changed flag counts from the next
 * one.
 */
#include "varnok/guest/options.h"

#include <algorithm>
#include <atomic>

QOR_DEFINE_DOUBLE(vn_master_volume, 100, "VARNOK/Audio", "The volume of all sound, 0 to 100");
QOR_DEFINE_DOUBLE(vn_music_volume, 100, "VARNOK/Audio", "The volume of the music, 0 to 100");
QOR_DEFINE_DOUBLE(vn_effects_volume, 100, "VARNOK/Audio", "Not used: the volume of sound effects");
QOR_DEFINE_DOUBLE(vn_voices_volume, 100, "VARNOK/Audio",
                  "The volume of the soldiers' voices and radio calls, 0 to 100");
QOR_DEFINE_BOOL(vn_motion_blur, true, "VARNOK/Gameplay",
                "The game's screen blur from explosions, bullets and low health");
QOR_DEFINE_BOOL(vn_camera_shake, true, "VARNOK/Gameplay",
                "The camera shakes from explosions and gunfire");
QOR_DEFINE_DOUBLE(vn_camera_shake_strength, 100, "VARNOK/Gameplay",
                  "How hard the camera shakes, 10 to 200 (% of the game's own)");
QOR_DEFINE_BOOL(vn_smooth_bones, false, "VARNOK/Gameplay",
                "Blend animated parts between the game's ticks; they are drawn one tick behind");

namespace varnok {
namespace {

// Kept apart from the volume flag, so that unmuting brings back the player's own level.
constinit std::atomic<bool> g_muted = false;

// Not a number gives the least.
float Factor(double percent, double least, double most) {
  // Bounded before the division: as a volume, 35 gives 0.35 and 150 gives 1.
  return qor::cvar::Bounded(percent, least, most) / 100;
}

}  // namespace

void SetGameAudioMuted(bool muted) { g_muted = muted; }

float VolumeGain(const qor::cvar::Flag<double>& percent) { return Factor(percent.Get(), 0, 100); }

float GameAudioGain() { return g_muted ? 0 : VolumeGain(FLAGS_vn_master_volume); }

float CameraShakeGain() {
  // Only the switch gives 0. The strength alone stops at 10, so a setting of 5 still gives 0.1.
  return FLAGS_vn_camera_shake.Get() ? Factor(FLAGS_vn_camera_shake_strength.Get(), 10, 200) : 0;
}

}  // namespace varnok
