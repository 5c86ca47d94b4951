#include "varnok/guest/hooks/game_hooks.h"

#include "varnok/app/info/mode.h"
#include "varnok/guest/hooks/view_smoothing.h"
#include "varnok/guest/menu_driver.h"
#include "varnok/guest/options.h"
#include "varnok/guest/tick_rate.h"
#include "varnok/menu/api/menu_api.h"

namespace varnok {

void OnUserInterfaceCall(std::string_view name) {
  NoteUserInterfaceCall(name);
  if (name == kMenuScreenCall) NoteGameMenuSignal();
}

void OnClientTickEnd() {
  if (FLAGS_server.Get()) return;
  NoteClientTick();
  TickBlendAfterTick();
}

double AdjustMusicVolume(double volume) { return volume * VolumeGain(FLAGS_vn_music_volume); }

double AdjustVoicesVolume(double volume) { return volume * VolumeGain(FLAGS_vn_voices_volume); }

double AdjustBlur(double strength) {
  return FLAGS_server.Get() || FLAGS_vn_motion_blur.Get() ? strength : 0;
}

double AdjustCameraShake(double strength) {
  return FLAGS_server.Get() ? strength : strength * CameraShakeGain();
}

double AdjustPoseShare(double share) {
  return FLAGS_vn_smooth_bones.Get() && !FLAGS_server.Get() ? TickShare() : share;
}

}  // namespace varnok
