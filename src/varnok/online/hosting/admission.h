#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qor/base/clock.h"

namespace varnok::hosting {

using Time = qor::Clock::time_point;

// Who may enter a locked match. A right knock remembers its name for two minutes, and also leaves a
// credit for one join under any name, since the registry may announce a player by another one.
class Admission {
 public:
  // `knock` is what follows the magic. True when the password is right, or there is none.
  bool Knock(std::string_view knock, std::string_view password, Time now);
  // Whether a player whom the registry announces may come in.
  bool LetIn(std::string_view name, std::string_view password, Time now);

 private:
  struct Credit {
    std::string name;
    Time expiry;
  };

  void Remember(const std::string& name, Time now);
  bool UseCredit(const std::string& name);
  void ForgetLapsedCredits(Time now);

  // Names are in lower case.
  std::map<std::string, Time> remembered_until_;
  // Oldest first.
  std::vector<Credit> credits_;
};

}  // namespace varnok::hosting
