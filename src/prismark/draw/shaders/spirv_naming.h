#pragma once

#include <string_view>

#include "prismark/draw/shaders/spirv_words.h"

namespace prismark::spirv {

// The name by which the renderer binds a resource.
struct ResourceName {
  uint32_t set = 0;
  uint32_t binding = 0;
  bool push_constant = false;  // The push-constant block, instead of a set and binding.
  std::string_view name;
};

// Readies a module for binding by name: gives it an OpSource, and gives the resources and their
// block types these names in place of those they had. A malformed tail is copied as it is.
Words PrepareForDiligent(std::span<const uint32_t> module,
                         std::span<const ResourceName> names = {});

}  // namespace prismark::spirv
