#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace varnok {

inline constexpr char kSettingsFileName[] = "varnok-settings.txt";
// A key that begins so holds the saved value of the flag that the rest names.
inline constexpr std::string_view kCvarPrefix = "cvar.";

inline std::string CvarKey(std::string_view flag) { return std::string(kCvarPrefix).append(flag); }

// The number that the text begins with; 0 when there is none or it is not finite.
double LeadingNumber(std::string_view text);

// The player's settings file: "key = value" lines in the order of their keys. A save writes the
// whole file, so only one store that writes may live at a time. UI thread only.
class Settings {
 public:
  using Values = std::map<std::string, std::string, std::less<>>;

  // The store of that user folder, loaded. An empty folder gives one that has no file.
  static Settings Of(const std::filesystem::path& user_dir);

  explicit Settings(std::filesystem::path path) : file(std::move(path)) {}

  // A file that is there and cannot be read is never saved over.
  void Load();
  // Replaces the file in one step, readable by its owner alone. Warns when that fails.
  bool Save() const;

  // An empty value is a value, and does not give the fallback.
  std::string Get(std::string_view key, std::string_view fallback = {}) const;
  // The same without a copy; valid until the entry changes.
  std::string_view View(std::string_view key, std::string_view fallback = {}) const;
  bool Is(std::string_view key, std::string_view value) const { return View(key) == value; }
  double Number(std::string_view key) const { return LeadingNumber(View(key)); }
  bool Has(std::string_view key) const { return values_.contains(key); }
  // The saved value of that flag, under its "cvar." key, without making the key.
  std::string_view SavedFlag(std::string_view flag, std::string_view fallback = {}) const;

  // These change the store only.
  void Set(std::string_view key, std::string_view value);
  void Erase(std::string_view key);
  // Set, then Save.
  bool Store(std::string_view key, std::string_view value);

  // Calls `visit(rest of the key, value)` for each key that begins with `prefix`, in their order.
  template <typename Visit>
  void ForEach(std::string_view prefix, Visit visit) const {
    for (auto at = values_.lower_bound(prefix);
         at != values_.end() && at->first.starts_with(prefix); ++at) {
      visit(std::string_view(at->first).substr(prefix.size()), at->second);
    }
  }

  const Values& values() const { return values_; }
  // Counts the changes of the store, so that a reader that keeps values can tell that none has
  // changed since.
  uint64_t changes() const { return changes_; }

  const std::filesystem::path file;

 private:
  Values values_;
  uint64_t changes_ = 0;
  bool unreadable_ = false;
};

}  // namespace varnok
