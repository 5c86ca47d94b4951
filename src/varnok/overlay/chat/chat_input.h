#pragma once

#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "qor/cvar/flag.h"
#include "varnok/online/comms/state/chat_state.h"

namespace varnok {

// The keys and mouse buttons that a flag names between commas, in their exact letter case.
class BoundKeys {
 public:
  explicit BoundKeys(const qor::cvar::Flag<std::string>& flag) : flag_(flag) {}

  // In the current ImGui frame.
  std::optional<ImGuiKey> Pressed();
  bool Held();
  const std::vector<ImGuiKey>& Keys();

 private:
  const qor::cvar::Flag<std::string>& flag_;
  std::string parsed_text_;
  std::vector<ImGuiKey> keys_;
};

// Turns the keyboard into chat: push to talk, and the input line with its channel. UI thread only.
class ChatInput {
 public:
  ChatInput();

  void Frame(ImGuiIO& io);
  // For a frame in which the keyboard is not the chat's.
  void Release();

  // Of the input line, while comms::Typing().
  comms::Channel channel() const { return channel_; }
  const std::string& text() const { return text_; }

 private:
  void WatchKeys();
  void OfferOpeningKeys();
  void Open(comms::Channel channel, ImGuiKey key);
  void Edit(const ImGuiIO& io);
  void TakeTyped();
  void Append(char32_t character);
  void Paste();
  void Close();

  BoundKeys push_to_talk_;
  // By channel.
  std::array<BoundKeys, comms::kChannelCount> openers_;
  comms::Channel channel_ = comms::Channel::kAll;
  std::string text_;
  // All of the opening keys, for the platform to start text input with their press.
  std::vector<ImGuiKey> opening_keys_;
  // What is typed comes into the line from the ImGui event after the opening press on; the
  // platform keeps back a character that the press types itself.
  uint32_t opening_event_ = 0;
};

}  // namespace varnok
