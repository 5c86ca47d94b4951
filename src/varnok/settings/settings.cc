/*
 * Keeps settings as text in a sorted map and moves them between memory and one file. Load adds the
 * file's lines to the map, where a later line replaces an earlier one with the same key, and Save
 * writes the whole map back. Set and a successful Erase raise a counter by which readers with
 * copies notice a change. A file that exists but cannot be read blocks Save, so such a store lives
 * in memory only.
 */
#include "varnok/settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "qor/base/file.h"
#include "qor/base/text.h"
#include "qor/logging/log.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "# Varnok PC settings (our menu)\n";

// The carriage return is trimmed at the end only, where a file with Windows line ends leaves one.
std::string_view TrimField(std::string_view text) {
  return qor::TrimEnd(qor::TrimStart(text, " \t"), " \t\r");
}

// Values come from strangers too, and a line break in one would start an entry of their choosing.
void AppendOnOneLine(std::string& text, std::string_view field) {
  for (char c : field) text += c == '\r' || c == '\n' || c == '\0' ? ' ' : c;
}

std::string FileText(const Settings::Values& values) {
  std::string text(kHeader);
  for (const auto& [key, value] : values) {
    // Load would take the first kind of key for a comment and split the second at the wrong place,
    // so neither is written.
    if (key.starts_with('#') || qor::Contains(key, "=")) continue;
    AppendOnOneLine(text, key);
    text += " = ";
    AppendOnOneLine(text, value);
    text += '\n';
  }
  return text;
}

// Several stores load the same file during a start.
void WarnOnceUnreadable(const fs::path& file, int error) {
  static fs::path warned;
  // The exchange remembers this path and returns the one before it, so only a repeat of the last
  // file warned about stays silent.
  if (std::exchange(warned, file) == file) return;
  QOR_LOG_WARN("VN settings: {} cannot be read ({}): it is left alone, and nothing is saved",
               file.native(), std::strerror(error));
}

}  // namespace

double LeadingNumber(std::string_view text) {
  // Read as strtod reads it, without a copy, except for the hexadecimal form.
  const size_t first = std::min(text.find_first_not_of(qor::kWhiteSpace), text.size());
  std::string_view number_text = text.substr(first);
  // std::from_chars takes no plus sign, so "+5" needs it removed. "+-5" keeps it and gives 0, as
  // strtod would.
  if (number_text.starts_with('+') && !number_text.substr(1).starts_with('+') &&
      !number_text.substr(1).starts_with('-')) {
    number_text.remove_prefix(1);
  }
  const std::string_view unsigned_text =
      number_text.starts_with('-') ? number_text.substr(1) : number_text;
  double number = 0;
  // std::from_chars would stop after the 0 of "0x10"; strtod gives 16, but needs a copy that ends
  // in a null character.
  if (unsigned_text.starts_with("0x") || unsigned_text.starts_with("0X")) {
    number = std::strtod(std::string(text).c_str(), nullptr);
  } else {
    // Stops at the first character that does not fit, so "60fps" gives 60. When it fails, the
    // number stays 0.
    std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
  }
  return std::isfinite(number) ? number : 0;
}

Settings Settings::Of(const fs::path& user_dir) {
  Settings settings(user_dir.empty() ? fs::path() : user_dir / kSettingsFileName);
  settings.Load();
  return settings;
}

void Settings::Load() {
  const std::optional<std::string> text = qor::ReadTextFile(file);
  // A missing file is the normal first start and may be saved later; any other error locks the
  // store against saving.
  unreadable_ = !text && errno != ENOENT;
  if (unreadable_) WarnOnceUnreadable(file, errno);
  if (!text) return;

  for (std::string_view line : qor::Split(*text, '\n')) {
    // The first equals sign divides the line, so a value may contain more of them: "a = b=c" gives
    // "b=c".
    const size_t equals = line.find('=');
    if (line.starts_with('#') || equals == line.npos) continue;
    Set(TrimField(line.substr(0, equals)), TrimField(line.substr(equals + 1)));
  }
}

bool Settings::Save() const {
  if (unreadable_ || file.empty()) return false;
  qor::CreateFolders(file.parent_path());
  // The permissions are set before the text is written, and the first step that fails skips the
  // rest, so Commit runs only after a complete write.
  qor::AtomicFile output(file);
  // The file holds the private match's password.
  const bool saved = output.SetPermissions(fs::perms::owner_read | fs::perms::owner_write) &&
                     output.Write(qor::AsBytes(FileText(values_))) && output.Commit();
  if (!saved) QOR_LOG_WARN("VN settings: {} could not be saved", file.native());
  return saved;
}

std::string Settings::Get(std::string_view key, std::string_view fallback) const {
  return std::string(View(key, fallback));
}

std::string_view Settings::View(std::string_view key, std::string_view fallback) const {
  const auto entry = values_.find(key);
  return entry == values_.end() ? fallback : entry->second;
}

std::string_view Settings::SavedFlag(std::string_view flag, std::string_view fallback) const {
  // Pages ask for flags many times a frame, and a frame allocates nothing once its key fits.
  thread_local std::string key;
  // The result points into the map or is the fallback, so reusing this key does not disturb it.
  key.assign(kCvarPrefix).append(flag);
  return View(key, fallback);
}

void Settings::Set(std::string_view key, std::string_view value) {
  // The hint suits Load: a saved file is in key order, so each new entry belongs at the end. With
  // any other order the hint costs only time.
  values_.insert_or_assign(values_.end(), std::string(key), std::string(value));
  ++changes_;
}

void Settings::Erase(std::string_view key) {
  // Erasing a key that is not there is no change, so readers need not read again.
  if (values_.erase(std::string(key)) > 0) ++changes_;
}

bool Settings::Store(std::string_view key, std::string_view value) {
  Set(key, value);
  return Save();
}

}  // namespace varnok
