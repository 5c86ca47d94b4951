/*
 * Declares the match settings for the code that reads them; those without effect here are left
 * out.
 */
#pragma once

#include "qor/cvar/flag.h"

QOR_DECLARE_STRING(vn_gm_backend);
QOR_DECLARE_STRING(vn_gm_listen);
QOR_DECLARE_STRING(vn_gm_name);
QOR_DECLARE_STRING(vn_gm_description);
QOR_DECLARE_STRING(vn_gm_password);
QOR_DECLARE_BOOL(vn_gm_listed);
QOR_DECLARE_INT32(vn_gm_max_players);
QOR_DECLARE_STRING(vn_gm_status_file);
QOR_DECLARE_STRING(vn_gm_region);
