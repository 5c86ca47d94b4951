/*
 * Lets the other input sources read the keyboard and mouse settings.
 */
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_BOOL(mnk_mode);
QOR_DECLARE_BOOL(mnk_mouse);
QOR_DECLARE_DOUBLE(mnk_sensitivity);
