#pragma once

#include <fmt/core.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace qor::string {

// Text that is built piece by piece, and keeps its memory when it is reset.
class StringBuffer {
 public:
  explicit StringBuffer(size_t capacity = 0) { text_.reserve(capacity); }

  void Append(char c) { text_ += c; }
  void Append(std::string_view text) { text_ += text; }
  template <typename... Args>
  void AppendFormat(fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(text_), format, std::forward<Args>(args)...);
  }
  void Reset() { text_.clear(); }

  std::string_view view() const { return text_; }
  std::string to_string() const { return text_; }

 private:
  std::string text_;
};

}  // namespace qor::string
