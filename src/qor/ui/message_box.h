// Modal messages that need no window or application context. Each is also written to standard
// error, and on a machine with no display that is all: nothing waits for an answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qor::ui {

enum class MessageBoxType { kInformation, kWarning, kError };

// The index of the chosen button; empty when the box was dismissed or could not be shown. Return
// and Escape both choose the last button.
std::optional<size_t> ShowMessageBox(MessageBoxType type, const std::string& title,
                                     const std::string& message,
                                     const std::vector<std::string>& buttons = {"OK"});

}  // namespace qor::ui
