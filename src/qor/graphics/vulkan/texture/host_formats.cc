/*
 * Picks, for a given device, the Vulkan format, load shader and swizzle that stand for each guest
 * texture format. Two tables are built at compile time, one of preferred formats and one of
 * formats that a shader decodes to plain 8-bit texels. Choose starts from the first, swaps in
 * fallbacks where the device cannot sample with linear filtering, then drops what it still cannot
 * sample and logs the differences. The decoded table stays in use afterwards: GetHostFormatPair
 * turns to it for block-compressed textures of uneven size, so GetNeededLoadShaders counts its
 * shaders as well.
 */
#include "qor/graphics/vulkan/texture/host_formats.h"

#include <algorithm>
#include <string_view>

#include "qor/graphics/guest/format_info.h"
#include "qor/logging/log.h"

namespace qor::graphics::vulkan {
namespace {

using enum LoadShaderIndex;
using enum xenos::TextureFormat;
using xenos::TextureFormat;

// Letter i names the host component that guest component i reads, and its position in "RGBA"
// becomes the enum value. "RBGG" gives 0, 2, 1, 1: the guest's second component comes from host
// blue and its last two from host green.
consteval uint32_t Swizzle(std::string_view host_components) {
  const auto component = [&](size_t i) {
    return static_cast<xenos::TextureSwizzle>(std::string_view("RGBA").find(host_components[i]));
  };
  return xenos::MakeTextureSwizzle(component(0), component(1), component(2), component(3));
}

constexpr uint32_t kRRRR = Swizzle("RRRR");
constexpr uint32_t kRGGG = Swizzle("RGGG");
constexpr uint32_t kRGBB = Swizzle("RGBB");
constexpr uint32_t kRGBA = Swizzle("RGBA");

// The signed half stays empty, so such a format has no separate signed image.
constexpr HostFormatPair Unsigned(LoadShaderIndex shader, VkFormat format, uint32_t swizzle) {
  return {{shader, format}, {}, swizzle};
}

// The block flag makes GetHostFormatPair check the size of each texture before it hands this entry
// out.
constexpr HostFormatPair Blocks(LoadShaderIndex shader, VkFormat format, uint32_t swizzle) {
  return {{shader, format, /*block_compressed=*/true}, {}, swizzle};
}

// The same words are read as unsigned or signed by the view alone, so one shader and one image
// serve both. The flag records that these two differing formats may share an image, which
// IsCompatible relies on later.
constexpr HostFormatPair Both(LoadShaderIndex shader, VkFormat unsigned_format,
                              VkFormat signed_format, uint32_t swizzle) {
  return {{shader, unsigned_format}, {shader, signed_format}, swizzle, /*compatible=*/true};
}

constexpr HostFormatPair Float(LoadShaderIndex shader, VkFormat format, uint32_t swizzle) {
  return Both(shader, format, format, swizzle);
}

// Widening to 16 bits treats the sign differently, so each signedness has its own shader and its
// own image, and compatible stays false.
constexpr HostFormatPair Widened(LoadShaderIndex unsigned_shader, LoadShaderIndex signed_shader) {
  return {{unsigned_shader, VK_FORMAT_R16G16B16A16_UNORM},
          {signed_shader, VK_FORMAT_R16G16B16A16_SNORM},
          kRGBB};
}

// Filtering is marked as supported here because GetHostFormatPair can return these entries
// straight from kDecoded, without a pass through CheckSupport. Vulkan requires the 8-bit UNORM
// formats used with it to be sampled with linear filtering.
constexpr HostFormatPair Decoded(LoadShaderIndex shader, VkFormat format, uint32_t swizzle) {
  return {{.load_shader = shader, .format = format, .linear_filterable = true}, {}, swizzle};
}

// A host format, and the one or two guest formats that have it.
struct Row {
  HostFormatPair pair;
  TextureFormat format;
  std::optional<TextureFormat> same_as = std::nullopt;
};

// The guest formats that are not listed have no host format.
constexpr Row kBestHostFormats[] = {
    {Both(k8bpb, VK_FORMAT_R8_UNORM, VK_FORMAT_R8_SNORM, kRRRR), k_8, k_8_A},
    {Unsigned(kR5G5B5A1ToB5G5R5A1, VK_FORMAT_A1R5G5B5_UNORM_PACK16, kRGBA), k_1_5_5_5},
    {Unsigned(kR5G6B5ToB5G6R5, VK_FORMAT_R5G6B5_UNORM_PACK16, kRGBB), k_5_6_5},
    {Unsigned(kR5G5B6ToB5G6R5WithRBGASwizzle, VK_FORMAT_R5G6B5_UNORM_PACK16, Swizzle("RBGG")),
     k_6_5_5},
    {Both(k32bpb, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SNORM, kRGBA), k_8_8_8_8,
     k_8_8_8_8_AS_16_16_16_16},
    {Unsigned(k32bpb, VK_FORMAT_A2B10G10R10_UNORM_PACK32, kRGBA), k_2_10_10_10,
     k_2_10_10_10_AS_16_16_16_16},
    {Both(k16bpb, VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8_SNORM, kRGGG), k_8_8},
    {Blocks(k32bpb, VK_FORMAT_G8B8G8R8_422_UNORM, kRGBB), k_Cr_Y1_Cb_Y0_REP},
    {Blocks(k32bpb, VK_FORMAT_B8G8R8G8_422_UNORM, kRGBB), k_Y1_Cr_Y0_Cb_REP},
    {Unsigned(kRGBA4ToARGB4, VK_FORMAT_B4G4R4A4_UNORM_PACK16, kRGBA), k_4_4_4_4},
    {Widened(kR11G11B10ToRGBA16, kR11G11B10ToRGBA16SNorm), k_10_11_11, k_10_11_11_AS_16_16_16_16},
    {Widened(kR10G11B11ToRGBA16, kR10G11B11ToRGBA16SNorm), k_11_11_10, k_11_11_10_AS_16_16_16_16},
    {Blocks(k64bpb, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, kRGBA), k_DXT1, k_DXT1_AS_16_16_16_16},
    {Blocks(k128bpb, VK_FORMAT_BC2_UNORM_BLOCK, kRGBA), k_DXT2_3, k_DXT2_3_AS_16_16_16_16},
    {Blocks(k128bpb, VK_FORMAT_BC3_UNORM_BLOCK, kRGBA), k_DXT4_5, k_DXT4_5_AS_16_16_16_16},
    {Float(kDepthUnorm, VK_FORMAT_R32_SFLOAT, kRRRR), k_24_8},
    {Float(kDepthFloat, VK_FORMAT_R32_SFLOAT, kRRRR), k_24_8_FLOAT},
    {Both(k16bpb, VK_FORMAT_R16_UNORM, VK_FORMAT_R16_SNORM, kRRRR), k_16},
    {Both(k32bpb, VK_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16_SNORM, kRGGG), k_16_16},
    {Both(k64bpb, VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_SNORM, kRGBA),
     k_16_16_16_16},
    {Float(k16bpb, VK_FORMAT_R16_SFLOAT, kRRRR), k_16_FLOAT, k_16_EXPAND},
    {Float(k32bpb, VK_FORMAT_R16G16_SFLOAT, kRGGG), k_16_16_FLOAT, k_16_16_EXPAND},
    {Float(k64bpb, VK_FORMAT_R16G16B16A16_SFLOAT, kRGBA), k_16_16_16_16_FLOAT,
     k_16_16_16_16_EXPAND},
    {Float(k32bpb, VK_FORMAT_R32_SFLOAT, kRRRR), k_32_FLOAT},
    {Float(k64bpb, VK_FORMAT_R32G32_SFLOAT, kRGGG), k_32_32_FLOAT},
    {Float(k128bpb, VK_FORMAT_R32G32B32A32_SFLOAT, kRGBA), k_32_32_32_32_FLOAT},
    {Blocks(k128bpb, VK_FORMAT_BC5_UNORM_BLOCK, kRGGG), k_DXN},
    {Unsigned(kDXT3A, VK_FORMAT_R8_UNORM, kRRRR), k_DXT3A},
    {Blocks(k64bpb, VK_FORMAT_BC4_UNORM_BLOCK, kRRRR), k_DXT5A},
    {Unsigned(kCTX1, VK_FORMAT_R8G8_UNORM, kRGGG), k_CTX1},
    {Unsigned(kDXT3AAs1111ToARGB4, VK_FORMAT_B4G4R4A4_UNORM_PACK16, kRGBA), k_DXT3A_AS_1_1_1_1},
};

constexpr HostFormatPair kHostFormatGBGRUnaligned =
    Decoded(kGBGR8ToRGB8, VK_FORMAT_R8G8B8A8_UNORM, kRGBB);
constexpr HostFormatPair kHostFormatBGRGUnaligned =
    Decoded(kBGRG8ToRGB8, VK_FORMAT_R8G8B8A8_UNORM, kRGBB);
constexpr HostFormatPair kHostFormatDXT1Unaligned =
    Decoded(kDXT1ToRGBA8, VK_FORMAT_R8G8B8A8_UNORM, kRGBA);
constexpr HostFormatPair kHostFormatDXT2_3Unaligned =
    Decoded(kDXT3ToRGBA8, VK_FORMAT_R8G8B8A8_UNORM, kRGBA);
constexpr HostFormatPair kHostFormatDXT4_5Unaligned =
    Decoded(kDXT5ToRGBA8, VK_FORMAT_R8G8B8A8_UNORM, kRGBA);
constexpr HostFormatPair kHostFormatDXNUnaligned = Decoded(kDXNToRG8, VK_FORMAT_R8G8_UNORM, kRGGG);
constexpr HostFormatPair kHostFormatDXT5AUnaligned = Decoded(kDXT5AToR8, VK_FORMAT_R8_UNORM, kRRRR);

// For a device that cannot filter the best format, and for sizes that are not whole blocks.
constexpr Row kDecodedFormats[] = {
    {kHostFormatGBGRUnaligned, k_Cr_Y1_Cb_Y0_REP},
    {kHostFormatBGRGUnaligned, k_Y1_Cr_Y0_Cb_REP},
    {Decoded(kR5G6B5ToRGBA8, VK_FORMAT_R8G8B8A8_UNORM, kRGBB), k_5_6_5},
    {Decoded(kRGBA4ToRGBA8, VK_FORMAT_R8G8B8A8_UNORM, kRGBA), k_4_4_4_4},
    {kHostFormatDXT1Unaligned, k_DXT1, k_DXT1_AS_16_16_16_16},
    {kHostFormatDXT2_3Unaligned, k_DXT2_3, k_DXT2_3_AS_16_16_16_16},
    {kHostFormatDXT4_5Unaligned, k_DXT4_5, k_DXT4_5_AS_16_16_16_16},
    {kHostFormatDXNUnaligned, k_DXN},
    {kHostFormatDXT5AUnaligned, k_DXT5A},
};

// For a device that cannot filter a 16-bit normalized format.
struct FloatFallback {
  TextureFormat format;
  VkFormat float_format;
  // The two shaders read the same 16 bits as UNORM or as SNORM. Their outputs differ, so a format
  // that falls back needs separate images even though both have the same float format.
  LoadShaderIndex from_unsigned;
  LoadShaderIndex from_signed;
};

constexpr FloatFallback kFloatFallbacks[] = {
    {k_16, VK_FORMAT_R16_SFLOAT, kR16UNormToFloat, kR16SNormToFloat},
    {k_16_16, VK_FORMAT_R16G16_SFLOAT, kRG16UNormToFloat, kRG16SNormToFloat},
    {k_16_16_16_16, VK_FORMAT_R16G16B16A16_SFLOAT, kRGBA16UNormToFloat, kRGBA16SNormToFloat},
};

constexpr size_t IndexOf(TextureFormat format) { return static_cast<size_t>(format); }

// Formats that no row names keep a default pair, whose exists() is false on both sides. A row
// without same_as writes its one entry twice, which changes nothing.
consteval HostFormats::Table MakeTable(std::span<const Row> rows) {
  HostFormats::Table table;
  for (const Row& row : rows) {
    table[IndexOf(row.format)] = table[IndexOf(row.same_as.value_or(row.format))] = row.pair;
  }
  return table;
}

constexpr HostFormats::Table kBest = MakeTable(kBestHostFormats);
constexpr HostFormats::Table kDecoded = MakeTable(kDecodedFormats);

bool IsUsable(const HostFormats::FeatureQuery& features, VkFormat format) {
  // Views of these two need a YCbCr conversion in the sampler, which guest samplers do not have.
  if (format == VK_FORMAT_G8B8G8R8_422_UNORM || format == VK_FORMAT_B8G8R8G8_422_UNORM)
    return false;
  // Both bits are required, so a format that can be sampled but not filtered counts as unusable
  // here and gives way to a fallback where one is listed.
  constexpr VkFormatFeatureFlags kNeeded =
      VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
  return (features(format) & kNeeded) == kNeeded;
}

// Testing the unsigned half is enough, since the formats in kDecoded have no signed half in either
// table. The two 4:2:2 formats are replaced on every device because IsUsable rejects them.
void FallBackToDecoding(const HostFormats::FeatureQuery& features, HostFormats::Table& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (kDecoded[i].unsigned_format.exists() &&
        !IsUsable(features, table[i].unsigned_format.format))
      table[i] = kDecoded[i];
  }
}

// The four widened formats need UNORM and SNORM together; if either is unusable, both signednesses
// move to float16. Returns false when float16 is unusable too, which makes Choose fail.
bool FallBackToTwoPasses(const HostFormats::FeatureQuery& features, HostFormats::Table& table) {
  if (IsUsable(features, VK_FORMAT_R16G16B16A16_UNORM) &&
      IsUsable(features, VK_FORMAT_R16G16B16A16_SNORM)) {
    return true;
  }
  if (!IsUsable(features, VK_FORMAT_R16G16B16A16_SFLOAT)) {
    QOR_GPU_LOG_ERROR(
        "VulkanTextureCache: Neither normalized nor float16 RGBA16 formats are linearly filterable "
        "for 10_11_11/11_11_10 texture fallback");
    return false;
  }
  QOR_GPU_LOG_WARN(
      "VulkanTextureCache: Using RGBA16 float fallback for 10_11_11 / 11_11_10 textures");
  for (const TextureFormat format :
       {k_10_11_11, k_11_11_10, k_10_11_11_AS_16_16_16_16, k_11_11_10_AS_16_16_16_16}) {
    HostFormatPair& pair = table[IndexOf(format)];
    // The load shaders stay as they are and still write normalized words. This pairing of a
    // widening shader with a float format is what GetSecondPassShader recognizes to request the
    // conversion.
    pair.unsigned_format.format = pair.signed_format.format = VK_FORMAT_R16G16B16A16_SFLOAT;
  }
  return true;
}

// Each signedness is tested alone, so k_16 may keep R16_UNORM while its signed half becomes
// R16_SFLOAT. The float format itself is not tested here; CheckSupport removes it if the device
// cannot sample it.
void FallBackToFloats(const HostFormats::FeatureQuery& features, HostFormats::Table& table) {
  for (const FloatFallback& fallback : kFloatFallbacks) {
    HostFormatPair& pair = table[IndexOf(fallback.format)];
    if (!IsUsable(features, pair.unsigned_format.format)) {
      pair.unsigned_format = {fallback.from_unsigned, fallback.float_format};
    }
    if (!IsUsable(features, pair.signed_format.format)) {
      pair.signed_format = {fallback.from_signed, fallback.float_format};
    }
  }
}

// Runs on the final choice. A format that can be sampled but not filtered survives with
// linear_filterable false; one that cannot be sampled is reset whole, so its load shader is no
// longer counted as needed either.
void CheckSupport(const HostFormats::FeatureQuery& features, HostFormat& format) {
  const VkFormatFeatureFlags flags = format.exists() ? features(format.format) : 0;
  format.linear_filterable = (flags & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) != 0;
  if ((flags & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) == 0) format = {};
}

void LogDeparture(uint32_t guest_format, bool is_signed, const HostFormat& chosen) {
  // A guest format without any host format is undefined in both tables, compares equal and is not
  // logged.
  const VkFormat best = kBest[guest_format].Get(is_signed).format;
  if (chosen.format == best) return;
  const char* name = FormatInfo::Get(guest_format)->name;
  const char* signedness = is_signed ? "signed" : "unsigned";
  if (chosen.exists()) {
    QOR_GPU_LOG_INFO(
        "VulkanTextureCache: Format {} ({}) is supported via a fallback format (using the Vulkan "
        "format {} instead of the preferred {})",
        name, signedness, static_cast<uint32_t>(chosen.format), static_cast<uint32_t>(best));
  } else {
    QOR_GPU_LOG_INFO(
        "VulkanTextureCache: Format {} ({}) is not supported by the device (preferred Vulkan "
        "format is {})",
        name, signedness, static_cast<uint32_t>(best));
  }
}

// One image serves both views only when both are loaded alike.
bool IsCompatible(const HostFormatPair& pair) {
  // With R16_UNORM and R16_SNORM both loaded by k16bpb, the formats differ but the flag from Both
  // lets them share. Once one half falls back to float its shader differs, and the pair needs two
  // images despite that flag.
  const HostFormat& a = pair.unsigned_format;
  const HostFormat& b = pair.signed_format;
  return a.exists() && b.exists() && a.load_shader == b.load_shader &&
         a.block_compressed == b.block_compressed && (a.format == b.format || pair.compatible);
}

// The shader's index is its bit position, so indices must stay below 64. The second pass is
// included because its pipeline is needed along with the first.
uint64_t GetShaderBits(const HostFormat& format) {
  uint64_t bits = 0;
  for (const LoadShaderIndex shader : {format.load_shader, format.GetSecondPassShader()}) {
    if (shader != kNone) bits |= uint64_t{1} << static_cast<uint32_t>(shader);
  }
  return bits;
}

}  // namespace

// Only the widening shaders combined with a float16 image need this. A k_16_16_16_16 texture that
// fell back has the same image format, but its load shader already writes floats, so it gets
// kNone.
LoadShaderIndex HostFormat::GetSecondPassShader() const {
  if (format != VK_FORMAT_R16G16B16A16_SFLOAT) return kNone;
  switch (load_shader) {
    case kR10G11B11ToRGBA16:
    case kR11G11B10ToRGBA16:
      return kRGBA16UNormToFloat;
    case kR10G11B11ToRGBA16SNorm:
    case kR11G11B10ToRGBA16SNorm:
      return kRGBA16SNormToFloat;
    default:
      return kNone;
  }
}

std::optional<HostFormats> HostFormats::Choose(const FeatureQuery& features) {
  Table table = kBest;
  FallBackToDecoding(features, table);
  if (!FallBackToTwoPasses(features, table)) return std::nullopt;
  FallBackToFloats(features, table);
  // Support is checked after all the fallbacks, so that it judges what they chose. Compatibility
  // comes last, because it depends on which halves are left and on their final shaders.
  for (uint32_t format = 0; format < table.size(); ++format) {
    HostFormatPair& pair = table[format];
    CheckSupport(features, pair.unsigned_format);
    CheckSupport(features, pair.signed_format);
    LogDeparture(format, /*is_signed=*/false, pair.unsigned_format);
    LogDeparture(format, /*is_signed=*/true, pair.signed_format);
    pair.compatible = IsCompatible(pair);
  }
  return HostFormats(table);
}

// With 4x4 blocks, a 256x256 texture keeps the compressed format, while a 130x64 one, with 130 % 4
// = 2, gets the decoded entry. The choice depends on the key alone, so every lookup for a texture
// agrees. The reference points into this object or into the static table.
const HostFormatPair& HostFormats::GetHostFormatPair(const TextureKey& key) const {
  const HostFormatPair& pair = table_[IndexOf(key.format)];
  if (!pair.unsigned_format.block_compressed) return pair;
  const FormatInfo& info = *FormatInfo::Get(key.format);
  const bool is_aligned =
      key.width() % info.block_width == 0 && key.height() % info.block_height == 0;
  return is_aligned ? pair : kDecoded[IndexOf(key.format)];
}

uint64_t HostFormats::GetNeededLoadShaders() const {
  uint64_t needed = 0;
  for (size_t i = 0; i < table_.size(); ++i) {
    const HostFormatPair& pair = table_[i];
    needed |= GetShaderBits(pair.unsigned_format) | GetShaderBits(pair.signed_format);
    // Sizes are not known yet, so the decoding shader is needed too in case a texture is not made
    // of whole blocks.
    if (pair.unsigned_format.block_compressed) needed |= GetShaderBits(kDecoded[i].unsigned_format);
  }
  return needed;
}

}  // namespace qor::graphics::vulkan
