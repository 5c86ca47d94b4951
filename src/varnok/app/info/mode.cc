/*
 * Defines the server flag and reads two kinds of switches from the environment, afresh at each
 * call.
 */
#include "varnok/app/info/mode.h"

#include "qor/base/environment.h"
#include "qor/base/text.h"

QOR_DEFINE_BOOL(server, false, "VARNOK", "Run as a dedicated game server instead of a client");

namespace varnok {

bool AbOff(std::string_view feature) {
  // Any substring matches, so a value of "perfoverlay" also switches off "overlay".
  return qor::Contains(qor::GetEnv("VN_AB_OFF").value_or(""), feature);
}

bool EnvSwitchOn(const std::string& variable) {
  return qor::GetEnv(variable).value_or("").starts_with('1');
}

}  // namespace varnok
