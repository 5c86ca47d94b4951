/*
 * Turns one frame of ImGui input into chat state. While the line is closed the keys that open it
 * are watched for, and while it is open the typed characters, the editing keys and the paste go
 * into the text. Both can happen in one frame, since an opening press is followed at once by an
 * edit. comms::Typing() is the one record of whether the line is open, and Open() and Close() set
 * it. A frame calls either Frame() or Release(), and either leaves the push to talk state and the
 * offered opening keys up to date.
 */
#include "varnok/overlay/chat/chat_input.h"

#include <imgui_internal.h>

#include <algorithm>

#include "qor/base/text.h"
#include "qor/logging/log.h"
#include "qor/ui/imgui_input.h"
#include "qor/ui/key_names.h"
#include "varnok/online/comms/engine/flags.h"

QOR_DEFINE_STRING(keybind_chat_all, "T", "Input/Keybinds/Chat",
                  "Text chat to everyone on the server");
QOR_DEFINE_STRING(keybind_chat_team, "Y", "Input/Keybinds/Chat", "Text chat to your team");
QOR_DEFINE_STRING(keybind_chat_squad, "U", "Input/Keybinds/Chat", "Text chat to your squad");

namespace varnok {
namespace {

// A text that is shorter than this takes one more character.
constexpr size_t kFullText = 120;

bool PressedOnce(ImGuiKey key) { return ImGui::IsKeyPressed(key, /*repeat=*/false); }

// The platform delivers characters only while something asks for them.
void AskForTextInput() {
  // Edit() asks anew in each frame that the line is open.
  ImGuiPlatformImeData& ime = ImGui::GetCurrentContext()->PlatformImeData;
  ime.WantTextInput = true;
  ime.ViewportId = ImGui::GetMainViewport()->ID;
}

}  // namespace

const std::vector<ImGuiKey>& BoundKeys::Keys() {
  // The names are looked up again only when the flag's text has changed, so this is cheap enough
  // to call several times a frame.
  if (flag_.Is(parsed_text_)) return keys_;
  parsed_text_ = flag_.Get();
  keys_.clear();
  for (const std::string_view field : qor::Split(parsed_text_, ',')) {
    // "T, Mouse4" is looked up as "T" and "MB4". A name that the table lacks, or has as reserved,
    // adds no key.
    const std::string name = qor::ReplaceAll(qor::Trim(field, " "), "Mouse", "MB");
    for (const qor::ui::KeyInfo& key : qor::ui::KeyTable()) {
      if (key.name == name && key.kind != qor::ui::KeyKind::kReserved)
        keys_.push_back(key.imgui_key);
    }
  }
  return keys_;
}

std::optional<ImGuiKey> BoundKeys::Pressed() {
  const auto pressed = std::ranges::find_if(Keys(), PressedOnce);
  return pressed == Keys().end() ? std::nullopt : std::optional(*pressed);
}

bool BoundKeys::Held() {
  return std::ranges::any_of(Keys(), [](ImGuiKey key) { return ImGui::IsKeyDown(key); });
}

ChatInput::ChatInput()
    : push_to_talk_(FLAGS_keybind_push_to_talk),
      openers_{BoundKeys(FLAGS_keybind_chat_all), BoundKeys(FLAGS_keybind_chat_team),
               BoundKeys(FLAGS_keybind_chat_squad)} {}

void ChatInput::Frame(ImGuiIO& io) {
  // Set in every frame, so that opening the line or leaving the "push" mode also ends a
  // transmission whose key is still down.
  comms::SetPushToTalk(!comms::Typing() && FLAGS_vn_voice_mode.Is("push") && push_to_talk_.Held());
  if (!comms::Typing()) WatchKeys();
  // Also in the frame that opens the line, which may hold what was typed after the opening key.
  if (comms::Typing()) Edit(io);
  OfferOpeningKeys();
}

void ChatInput::Release() {
  Close();
  comms::SetPushToTalk(false);
  qor::ui::SetTextOpeningKeys({});
}

void ChatInput::WatchKeys() {
  if (!FLAGS_vn_text_chat.Get()) return;
  // The index becomes the channel, so openers_ must keep the order of comms::Channel. When two
  // openers are pressed in one frame, the lower channel wins.
  for (size_t channel = 0; channel < openers_.size(); ++channel) {
    if (const std::optional<ImGuiKey> key = openers_[channel].Pressed())
      return Open(static_cast<comms::Channel>(channel), *key);
  }
}

void ChatInput::OfferOpeningKeys() {
  opening_keys_.clear();
  // While the line is open its keys are letters like any other.
  if (FLAGS_vn_text_chat.Get() && !comms::Typing()) {
    for (BoundKeys& opener : openers_)
      opening_keys_.insert(opening_keys_.end(), opener.Keys().begin(), opener.Keys().end());
  }
  qor::ui::SetTextOpeningKeys(opening_keys_);
}

void ChatInput::Open(comms::Channel channel, ImGuiKey key) {
  channel_ = channel;
  // The trail holds the events that ImGui took in for this frame. The id of the press divides what
  // was typed before it from what was typed after.
  const ImVector<ImGuiInputEvent>& events = ImGui::GetCurrentContext()->InputEventsTrail;
  const auto press = std::ranges::find_if(events, [key](const ImGuiInputEvent& event) {
    if (event.Type == ImGuiInputEventType_MouseButton)
      return event.MouseButton.Down && ImGuiKey_MouseLeft + event.MouseButton.Button == key;
    return event.Type == ImGuiInputEventType_Key && event.Key.Down && event.Key.Key == key;
  });
  // A press is always in the trail of the frame that sees it.
  opening_event_ = press == events.end() ? 0 : press->EventId;
  comms::SetTyping(true);
  // From here on what is typed comes into the line, which is worth knowing to whoever types.
  QOR_LOG_DEBUG("VN chat: the line takes what is typed");
}

void ChatInput::Edit(const ImGuiIO& io) {
  AskForTextInput();
  TakeTyped();
  // One byte less lands inside or before the last character, and CutUtf8 then drops it whole: "aé"
  // has three bytes, a limit of 2 falls within the "é", and "a" stays.
  if (ImGui::IsKeyPressed(ImGuiKey_Backspace) && !text_.empty())
    text_.resize(qor::CutUtf8(text_, text_.size() - 1).size());
  if (io.KeyCtrl && PressedOnce(ImGuiKey_V)) Paste();
  if (PressedOnce(ImGuiKey_Tab)) {
    channel_ = static_cast<comms::Channel>((static_cast<int>(channel_) + 1) % comms::kChannelCount);
  }

  if (PressedOnce(ImGuiKey_Escape)) return Close();
  if (!PressedOnce(ImGuiKey_Enter) && !PressedOnce(ImGuiKey_KeypadEnter)) return;
  // The message is a view into text_, so it is copied before Close() empties that. A text of
  // spaces alone closes the line and sends nothing.
  if (const std::string_view message = qor::Trim(text_, " "); !message.empty())
    comms::SendChat(channel_, std::string(message));
  Close();
}

void ChatInput::TakeTyped() {
  for (const ImGuiInputEvent& event : ImGui::GetCurrentContext()->InputEventsTrail) {
    // Event ids grow, so in the frames after the opening one this lets all of the text through.
    if (event.EventId > opening_event_ && event.Type == ImGuiInputEventType_Text)
      Append(event.Text.Char);
  }
}

void ChatInput::Append(char32_t character) {
  constexpr char32_t kDelete = 127;
  // The limit counts bytes and is tested before the character goes in: a text of 119 bytes still
  // takes one of four bytes and ends at 123. Line breaks are dropped here, which keeps a pasted
  // text on one line.
  if (character >= ' ' && character != kDelete && text_.size() < kFullText)
    qor::AppendUtf8(text_, character);
}

void ChatInput::Paste() {
  const char* clipboard = ImGui::GetClipboardText();
  std::string_view rest = clipboard ? clipboard : "";
  while (const std::optional<char32_t> character = qor::ConsumeUtf8(rest)) Append(*character);
}

void ChatInput::Close() {
  text_.clear();
  comms::SetTyping(false);
}

}  // namespace varnok
