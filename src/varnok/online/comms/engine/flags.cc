/*
 * Defines the voice and text chat settings with their defaults and descriptions. The ranges in the
 * descriptions bind nothing here: voice.cc bounds the volume, the sensitivity and the range
 * whenever it reads them.
 */
#include "varnok/online/comms/engine/flags.h"

QOR_DEFINE_STRING(vn_voice_mode, "push", "VARNOK/Voice",
                  "Voice chat: push (push to talk), open (open mic) or off");
QOR_DEFINE_STRING(keybind_push_to_talk, "B", "Input/Keybinds/Voice", "Push to talk (voice chat)");
QOR_DEFINE_DOUBLE(vn_voice_volume, 100, "VARNOK/Voice", "Other players' voices, 0 to 500 (%)");
QOR_DEFINE_DOUBLE(vn_voice_mic_sensitivity, 50, "VARNOK/Voice",
                  "Open mic: how quiet a voice still opens it, 0 to 100 (%)");
QOR_DEFINE_DOUBLE(vn_voice_range, 50, "VARNOK/Voice", "Metres at which a voice fades to nothing");
QOR_DEFINE_BOOL(vn_text_chat, true, "VARNOK/Chat", "Text chat shown in matches");
