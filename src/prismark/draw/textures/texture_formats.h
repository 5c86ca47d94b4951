#pragma once

#include "prismark/gfx/format.h"
#include "qor/graphics/texture/load_shaders.h"
#include "qor/graphics/texture/texture_key.h"

namespace prismark {

// What a guest texture format becomes on the host.
struct TextureFormatRow {
  gfx::Format format = gfx::Format::kUnknown;  // Unknown: the format is not supported.
  qor::graphics::LoadShaderIndex load_shader = qor::graphics::LoadShaderIndex::kNone;
  // For each guest component, the host channel that holds it.
  uint32_t swizzle = qor::graphics::xenos::kTextureSwizzleXYZW;
  // Of a second view, where the same bits can be read as signed.
  gfx::Format signed_format = gfx::Format::kUnknown;
};

// Blocks are decompressed on a host without them, and in a texture that ends within one.
const TextureFormatRow& GetHostFormat(const qor::graphics::TextureKey& key, bool bc_supported);
bool IsLoadShaderUsed(qor::graphics::LoadShaderIndex shader);

// The swizzle for a resolved texture of this format.
uint32_t GetResolvedSwizzle(gfx::Format format);

}  // namespace prismark
