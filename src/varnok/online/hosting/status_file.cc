/*
 * Writes the service's state as one JSON object, replacing the whole file each time, so that a
 * reader meets either the old text or the new.
 */
#include "varnok/online/hosting/status_file.h"

#include <ctime>

#include "qor/base/file.h"
#include "varnok/online/hosting/flags.h"
#include "varnok/online/net/json_line.h"

namespace varnok::hosting {

void WriteStatus(const Status& status) {
  const std::string file = FLAGS_vn_gm_status_file.Get();
  if (file.empty()) return;
  // The result is dropped because hosting goes on without the file, and later calls write every
  // field again. The "at" field holds the time of writing, by which a reader can tell how old the
  // rest is.
  std::ignore = qor::WriteFileAtomic(file, JsonLine()
                                               .Text("state", status.state)
                                               .Text("gid", status.gid)
                                               .Bool("listed", status.listed)
                                               .Text("address", status.address)
                                               .Raw("reachable", status.reachable)
                                               .Number("players", status.players)
                                               .Text("map", status.map)
                                               .Text("why", status.why)
                                               .Number("at", std::time(nullptr))
                                               .str());
}

}  // namespace varnok::hosting
