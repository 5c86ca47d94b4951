// How a case judges the validation layer's messages, wherever it takes them: from a messenger of
// its own or from a program's output. Every message fails the case but the layer's own timeouts:
// the layer waits a while for its record of a fence, a semaphore or a queue to catch up with the
// driver and gives up with an error of its own, which a machine short of memory and processors
// meets however the program uses Vulkan. Those are told on the case's output and fail nothing.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Whether the check that `message` names at its front, as "[ name ]" (before the text that a
// messenger takes, or right after the "Validation Error: " that the layer prints), is one of the
// layer's own timeouts. A message that names no check there is none, whatever its text quotes.
bool IsTheLayersOwnTimeout(std::string_view message);

// The layer's reports on a program's output, which the layer prints where no messenger of the
// program's own takes them, each from its header on and with the line after it, where newer layers
// say what they found.
std::vector<std::string> LayerMessagesIn(std::string_view output);

// The messages that fail the case. The layer's own timeouts among them are told on the case's
// output, each with how many have come.
std::vector<std::string> FailingLayerMessages(const std::vector<std::string>& messages);

// Judges a messenger's messages as they come, on any thread: a failing one fails the running
// case at once, and the layer's own timeouts are told as they come and counted over the watch's
// life.
class LayerMessageWatch {
 public:
  void Take(std::string_view message);

 private:
  std::atomic<int> own_timeouts_{0};
};

}  // namespace test
