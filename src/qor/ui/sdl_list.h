#pragma once

#include <SDL3/SDL_stdinc.h>

#include <memory>
#include <span>

namespace qor::ui {

// Owns the array that an SDL function such as `SDL_GetDisplays` returns along with a count.
template <typename T>
class SdlList : public std::span<T> {
 public:
  template <typename Function, typename... Args>
  explicit SdlList(Function function, Args... args) {
    int count = 0;
    items_.reset(function(args..., &count));
    if (items_) static_cast<std::span<T>&>(*this) = {items_.get(), static_cast<size_t>(count)};
  }

 private:
  std::unique_ptr<T, decltype(&SDL_free)> items_{nullptr, SDL_free};
};

}  // namespace qor::ui
