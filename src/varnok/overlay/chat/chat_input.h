#pragma once

#include <imgui.h>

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
  bool Pressed();
  bool Held();

 private:
  const std::vector<ImGuiKey>& Keys();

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
  void Open(comms::Channel channel);
  void Edit(const ImGuiIO& io);
  void Append(char32_t character);
  void Paste();
  void Close();

  BoundKeys push_to_talk_;
  // By channel.
  std::array<BoundKeys, comms::kChannelCount> openers_;
  comms::Channel channel_ = comms::Channel::kAll;
  std::string text_;
  int open_frame_ = 0;
  // Whether the open line has begun to take typed characters, which it logs once.
  bool taking_text_ = false;
};

}  // namespace varnok
