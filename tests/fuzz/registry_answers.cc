// The registry's answers: the server list, leaderboard and friend rows, and the fields and
// addresses that the client and the hosting service take out of its lines.
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "varnok/menu/online/boards.h"
#include "varnok/online/hosting/gm_messages.h"
#include "varnok/online/net/json_line.h"
#include "varnok/online/registry/server_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer = fuzz::Text(data, size);
  varnok::ParseServers(answer);
  fuzz::Require(varnok::menu::ParseLbRows(answer, 10).size() <= 10);
  fuzz::Require(varnok::menu::ParseFriendRows(answer, 10).size() <= 10);
  varnok::JsonField(answer, "op");
  varnok::CutJsonObjects(answer, "{\"gid\"");
  varnok::LeadingJsonObject(answer);
  varnok::hosting::DecodeXnAddr(varnok::JsonField(answer, "xnaddr"));
  return 0;
}
