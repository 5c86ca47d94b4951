#include "tests/support/stand_in_programs.h"

#include <fmt/core.h>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace test {

StandInPrograms::StandInPrograms() : path_("PATH", path().native() + ":/usr/bin:/bin") {}

std::filesystem::path StandInPrograms::Add(std::string_view name, std::string_view body) const {
  const std::filesystem::path script = *this / name;
  // A new file, not one rewritten in place, so that a run of the old script that is still reading
  // it is not disturbed.
  qor::AtomicFile file(script);
  if (!file.Write(qor::AsBytes(fmt::format("#!/bin/sh\n{}\n", body))) ||
      !file.SetPermissions(std::filesystem::perms::owner_all) || !file.Commit()) {
    qor::FatalError("cannot write " + script.string());
  }
  return script;
}

}  // namespace test
