/*
 * Declares the chat settings that flags.cc defines, for the code that reads them.
 */
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_STRING(vn_voice_mode);
QOR_DECLARE_STRING(keybind_push_to_talk);
QOR_DECLARE_DOUBLE(vn_voice_volume);
QOR_DECLARE_DOUBLE(vn_voice_mic_sensitivity);
QOR_DECLARE_DOUBLE(vn_voice_range);
QOR_DECLARE_BOOL(vn_text_chat);
