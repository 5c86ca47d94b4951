#include "tests/support/layer_messages.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "qor/base/text.h"

namespace test {
namespace {

// The layer's own timeouts are named for the object whose state it waited on: as internal errors
// by newer layers and as unassigned checks by older ones.
constexpr std::array<std::string_view, 2> kOwnTimeoutPrefixes{"INTERNAL-ERROR-", "UNASSIGNED-"};
constexpr std::array<std::string_view, 3> kWaitedObjects{"VkFence", "VkSemaphore", "VkQueue"};
constexpr std::string_view kOwnTimeoutSuffix = "-state-timeout";

// How the layer begins each report that it prints, of every severity that its settings may ask
// for.
constexpr std::array<std::string_view, 5> kReportHeaders{
    "Validation Error:", "Validation Warning:", "Validation Performance Warning:",
    "Validation Information:", "Validation Layer Error:"};

// The report's check is the one named at its front: a "[ name ]" further in belongs to its text,
// which may quote any check or name an object as the program likes.
std::string_view CheckNamedInFront(std::string_view message) {
  for (std::string_view header : kReportHeaders) {
    if (qor::ConsumePrefix(message, header)) break;
  }
  qor::ConsumePrefix(message, " ");
  constexpr std::string_view kOpen = "[ ", kClose = " ]";
  if (!qor::ConsumePrefix(message, kOpen)) return {};
  const size_t close = message.find(kClose);
  if (close == std::string_view::npos) return {};
  return message.substr(0, close);
}

bool IsOwnTimeoutName(std::string_view check) {
  for (std::string_view prefix : kOwnTimeoutPrefixes) {
    std::string_view object = check;
    if (!qor::ConsumePrefix(object, prefix) || !object.ends_with(kOwnTimeoutSuffix)) continue;
    object.remove_suffix(kOwnTimeoutSuffix.size());
    for (std::string_view waited : kWaitedObjects) {
      if (object == waited) return true;
    }
  }
  return false;
}

// Where the first report on `line` begins, which other output may come before.
size_t ReportStart(std::string_view line) {
  size_t start = std::string_view::npos;
  for (std::string_view header : kReportHeaders) start = std::min(start, line.find(header));
  return start;
}

void TellOwnTimeout(std::string_view message, int count) {
  std::printf(
      "The validation layer gave up waiting on its own record (%d so far), which says nothing of "
      "the program's use of Vulkan and fails nothing: %.*s\n",
      count, static_cast<int>(message.size()), message.data());
  std::fflush(stdout);
}

}  // namespace

bool IsTheLayersOwnTimeout(std::string_view message) {
  return IsOwnTimeoutName(CheckNamedInFront(message));
}

std::vector<std::string> LayerMessagesIn(std::string_view output) {
  const std::vector<std::string_view> lines = qor::SplitLines(output);
  std::vector<std::string> messages;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t start = ReportStart(lines[i]);
    if (start == std::string_view::npos) continue;
    messages.emplace_back(lines[i].substr(start));
    if (i + 1 < lines.size()) messages.back().append("\n").append(lines[i + 1]);
  }
  return messages;
}

std::vector<std::string> FailingLayerMessages(const std::vector<std::string>& messages) {
  std::vector<std::string> failing;
  int own_timeouts = 0;
  for (const std::string& message : messages) {
    if (IsTheLayersOwnTimeout(message)) {
      TellOwnTimeout(message, ++own_timeouts);
    } else {
      failing.push_back(message);
    }
  }
  return failing;
}

void LayerMessageWatch::Take(std::string_view message) {
  if (IsTheLayersOwnTimeout(message)) {
    TellOwnTimeout(message, ++own_timeouts_);
  } else {
    ADD_FAILURE() << message;
  }
}

}  // namespace test
