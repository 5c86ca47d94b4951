/*
 * Defines the settings of a hosted match with their defaults and help texts; code that includes
 * flags.h reads them by name.
 */
#include "varnok/online/hosting/flags.h"

// The pieces of a help text join without a gap, so each piece but the last ends with its own
// space.
QOR_DEFINE_STRING(vn_gm_backend, "", "VARNOK",
                  "A dedicated server's own GameManager host: the backend's server registry "
                  "(host:port). Empty: none (the server package runs server/gmhost.py)");
// The default listens on all IPv4 addresses of the machine. It is no address that a player can
// reach, so Host gets the announced one separately.
QOR_DEFINE_STRING(vn_gm_listen, "0.0.0.0:18300", "VARNOK",
                  "Where players' games reach our GameManager host (UDP)");
QOR_DEFINE_STRING(vn_gm_name, "Private match", "VARNOK", "The match's name in the backend's list");
QOR_DEFINE_STRING(vn_gm_description, "", "VARNOK", "The match's description in the server browser");
// Host reads this anew at each knock and each admission. While it is empty, every knock is right
// and LetIn admits every name.
QOR_DEFINE_STRING(vn_gm_password, "", "VARNOK",
                  "The match's password (Custom Match): only a player whose game showed it first "
                  "is let in; empty: none");
QOR_DEFINE_BOOL(vn_gm_listed, false, "VARNOK",
                "Listed in the server browser (else joined by Direct connect only)");
// Host and Peer do not count players against this; the limit is for the backend to keep.
QOR_DEFINE_INT32(vn_gm_max_players, 24, "VARNOK",
                 "The most players the backend sends to the match");
QOR_DEFINE_STRING(vn_gm_status_file, "", "VARNOK",
                  "The host's state as JSON for the game that started this server (registered, "
                  "game, address, reachable, players)");
QOR_DEFINE_STRING(
    vn_gm_region, "", "VARNOK",
    "A dedicated server's own GameManager host: where the server is, one of the region codes "
    "(regions: gb, de, us-east...); the server browser shows its name and flag");

// Accepted, so that one command line serves every platform; they have no effect on this one.
QOR_DEFINE_BOOL(vn_gm_upnp, false, "VARNOK",
                "Ask the router to forward vn_gm_listen's port to this PC (UPnP)");
QOR_DEFINE_INT32(vn_gm_tick, 30, "VARNOK",
                 "A dedicated server's own GameManager host: the tick rate in Hz told to the "
                 "server browser (the game's own 30 today)");
QOR_DEFINE_INT32(vn_gm_parent_pid, 0, "VARNOK",
                 "End this server when that process (the player's game that started it) ends");
