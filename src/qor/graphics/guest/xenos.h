// The enumerations and fixed sizes of the console GPU.
// Freestanding: guest code includes this header too.
#pragma once

#include <stdint.h>

namespace qor::graphics::xenos {

// The GPU sees guest physical memory only.
inline constexpr uint32_t kPhysicalMemorySize = 0x20000000;
inline constexpr uint32_t kPhysicalAddressMask = kPhysicalMemorySize - 1;

constexpr bool IsInPhysicalMemory(uint64_t address, uint64_t size) {
  return address <= kPhysicalMemorySize && size <= kPhysicalMemorySize - address;
}

enum class Endian : uint32_t {
  kNoSwap = 0,
  kSwapBytesIn16 = 1,
  kSwapBytesIn32 = 2,
  kSwapHalvesIn32 = 3,
};

// The same modes and two for wider data, which memory export and resolves have room for.
enum class Endian128 : uint32_t {
  kNoSwap = 0,
  kSwapBytesIn16 = 1,
  kSwapBytesIn32 = 2,
  kSwapHalvesIn32 = 3,
  kSwapBytesIn64 = 4,
  kSwapBytesIn128 = 5,
};

constexpr uint32_t GpuSwap(uint32_t value, Endian endian) {
  switch (endian) {
    case Endian::kSwapBytesIn16:
      return ((value >> 8) & 0x00FF00FF) | ((value & 0x00FF00FF) << 8);
    case Endian::kSwapBytesIn32:
      return __builtin_bswap32(value);
    case Endian::kSwapHalvesIn32:
      return (value >> 16) | (value << 16);
    default:
      return value;
  }
}

// Shaders.

enum class ShaderType : uint32_t { kVertex = 0, kPixel = 1 };

inline constexpr uint32_t kMaxInterpolators = 16;
inline constexpr uint32_t kFloatConstantCount = 512;
inline constexpr uint32_t kFloatConstantsPerStage = 256;
inline constexpr uint32_t kBoolConstantCount = 256;
inline constexpr uint32_t kLoopConstantCount = 32;
// The two kinds share their registers: one texture constant covers three vertex constants.
inline constexpr uint32_t kTextureFetchConstantCount = 32;
inline constexpr uint32_t kTextureFetchConstantWords = 6;
inline constexpr uint32_t kVertexFetchConstantCount = 96;
inline constexpr uint32_t kVertexFetchConstantWords = 2;

enum class FetchConstantType : uint32_t {
  kInvalidTexture = 0,
  kInvalidVertex = 1,
  kTexture = 2,
  kVertex = 3,
};

// Which interpolators a multisampled draw evaluates at the centroid.
enum class SampleControl : uint32_t {
  kCentroidsOnly = 0,
  kCentersOnly = 1,
  kCentroidsAndCenters = 2,
};

enum class VertexShaderExportMode : uint32_t {
  kPosition = 0,
  // The draw exports to memory only; nothing is rasterized.
  kMultipass = 7,
};

// Primitives.

enum class PrimitiveType : uint32_t {
  kNone = 0,
  kPointList = 1,
  kLineList = 2,
  kLineStrip = 3,
  kTriangleList = 4,
  kTriangleFan = 5,
  kTriangleStrip = 6,
  kTriangleWithFlags = 7,
  kRectangleList = 8,
  kLineLoop = 12,
  kQuadList = 13,
  kQuadStrip = 14,
  kPolygon = 15,
  // The patches exist on the tessellation output path only.
  kLinePatch = 16,
  kTrianglePatch = 17,
  kQuadPatch = 18,
  k2DLineStrip = 21,
};

enum class IndexFormat : uint32_t { kInt16 = 0, kInt32 = 1 };

constexpr uint32_t GetIndexSize(IndexFormat format) {
  return format == IndexFormat::kInt16 ? 2 : 4;
}

// Only this much of a 32-bit index counts.
inline constexpr uint32_t kVertexIndexMask = 0xFFFFFF;

// Where a draw's indexes come from.
enum class SourceSelect : uint32_t { kDMA = 0, kImmediate = 1, kAutoIndex = 2 };

enum class MajorMode : uint32_t { kImplicit = 0, kExplicit = 1 };

// Whether the output path registers apply to a draw.
constexpr bool IsMajorModeExplicit(MajorMode mode, PrimitiveType type) {
  return mode != MajorMode::kImplicit || type >= PrimitiveType::kLinePatch;
}

enum class VGTOutputPath : uint32_t { kVertexReuse = 0, kTessellationEnable = 1 };

enum class TessellationMode : uint32_t { kDiscrete = 0, kContinuous = 1, kAdaptive = 2 };

enum class PolygonModeEnable : uint32_t { kDisabled = 0, kDualMode = 1 };

enum class PolygonType : uint32_t { kPoints = 0, kLines = 1, kTriangles = 2 };

// The window coordinate of the first pixel's centre.
enum class PixelCenter : uint32_t { kZero = 0, kHalf = 1 };

inline constexpr uint32_t kMaxUserClipPlanes = 6;

// Vertex data.

enum class VertexFormat : uint32_t {
  kUndefined = 0,
  FMT_8_8_8_8 = 6,
  FMT_2_10_10_10 = 7,
  FMT_10_11_11 = 16,
  FMT_11_11_10 = 17,
  FMT_16_16 = 25,
  FMT_16_16_16_16 = 26,
  FMT_16_16_FLOAT = 31,
  FMT_16_16_16_16_FLOAT = 32,
  FMT_32 = 33,
  FMT_32_32 = 34,
  FMT_32_32_32_32 = 35,
  FMT_32_FLOAT = 36,
  FMT_32_32_FLOAT = 37,
  FMT_32_32_32_32_FLOAT = 38,
  FMT_32_32_32_FLOAT = 57,
};

// The words of an element (bit i: word i) that hold the used components (bit 0 x to bit 3 w).
// 0 for an unsupported format.
constexpr uint32_t GetVertexFormatNeededWords(VertexFormat format, uint32_t used_components) {
  const uint32_t xy = (used_components & 0b0011) != 0 ? 1 : 0;
  const uint32_t zw = (used_components & 0b1100) != 0 ? 1 : 0;
  switch (format) {
    case VertexFormat::FMT_8_8_8_8:
    case VertexFormat::FMT_2_10_10_10:
      return xy | zw;
    case VertexFormat::FMT_10_11_11:
    case VertexFormat::FMT_11_11_10:
      return (used_components & 0b0111) != 0 ? 1 : 0;
    case VertexFormat::FMT_16_16:
    case VertexFormat::FMT_16_16_FLOAT:
      return xy;
    case VertexFormat::FMT_16_16_16_16:
    case VertexFormat::FMT_16_16_16_16_FLOAT:
      return xy | (zw << 1);
    case VertexFormat::FMT_32:
    case VertexFormat::FMT_32_FLOAT:
      return used_components & 0b0001;
    case VertexFormat::FMT_32_32:
    case VertexFormat::FMT_32_32_FLOAT:
      return used_components & 0b0011;
    case VertexFormat::FMT_32_32_32_FLOAT:
      return used_components & 0b0111;
    case VertexFormat::FMT_32_32_32_32:
    case VertexFormat::FMT_32_32_32_32_FLOAT:
      return used_components & 0b1111;
    default:
      return 0;
  }
}

// Textures.

enum class TextureFormat : uint32_t {
  k_1_REVERSE = 0,
  k_1 = 1,
  k_8 = 2,
  k_1_5_5_5 = 3,
  k_5_6_5 = 4,
  k_6_5_5 = 5,
  k_8_8_8_8 = 6,
  k_2_10_10_10 = 7,
  k_8_A = 8,
  k_8_B = 9,
  k_8_8 = 10,
  k_Cr_Y1_Cb_Y0_REP = 11,
  k_Y1_Cr_Y0_Cb_REP = 12,
  k_16_16_EDRAM = 13,
  k_8_8_8_8_A = 14,
  k_4_4_4_4 = 15,
  k_10_11_11 = 16,
  k_11_11_10 = 17,
  k_DXT1 = 18,
  k_DXT2_3 = 19,
  k_DXT4_5 = 20,
  k_16_16_16_16_EDRAM = 21,
  k_24_8 = 22,
  k_24_8_FLOAT = 23,
  k_16 = 24,
  k_16_16 = 25,
  k_16_16_16_16 = 26,
  k_16_EXPAND = 27,
  k_16_16_EXPAND = 28,
  k_16_16_16_16_EXPAND = 29,
  k_16_FLOAT = 30,
  k_16_16_FLOAT = 31,
  k_16_16_16_16_FLOAT = 32,
  k_32 = 33,
  k_32_32 = 34,
  k_32_32_32_32 = 35,
  k_32_FLOAT = 36,
  k_32_32_FLOAT = 37,
  k_32_32_32_32_FLOAT = 38,
  k_32_AS_8 = 39,
  k_32_AS_8_8 = 40,
  k_16_MPEG = 41,
  k_16_16_MPEG = 42,
  k_8_INTERLACED = 43,
  k_32_AS_8_INTERLACED = 44,
  k_32_AS_8_8_INTERLACED = 45,
  k_16_INTERLACED = 46,
  k_16_MPEG_INTERLACED = 47,
  k_16_16_MPEG_INTERLACED = 48,
  k_DXN = 49,
  k_8_8_8_8_AS_16_16_16_16 = 50,
  k_DXT1_AS_16_16_16_16 = 51,
  k_DXT2_3_AS_16_16_16_16 = 52,
  k_DXT4_5_AS_16_16_16_16 = 53,
  k_2_10_10_10_AS_16_16_16_16 = 54,
  k_10_11_11_AS_16_16_16_16 = 55,
  k_11_11_10_AS_16_16_16_16 = 56,
  k_32_32_32_FLOAT = 57,
  k_DXT3A = 58,
  k_DXT5A = 59,
  k_CTX1 = 60,
  k_DXT3A_AS_1_1_1_1 = 61,
  k_8_8_8_8_GAMMA_EDRAM = 62,
  k_2_10_10_10_FLOAT_EDRAM = 63,
};

inline constexpr uint32_t kTextureFormatCount = 64;
inline constexpr uint32_t kTextureMaxMips = 14;
inline constexpr uint32_t kTexture2DCubeMaxWidthHeight = 8192;
inline constexpr uint32_t kTexture2DMaxStackDepth = 64;
inline constexpr uint32_t kTexture3DMaxWidthHeight = 2048;
inline constexpr uint32_t kTexture3DMaxDepth = 1024;
inline constexpr uint32_t kCubeFaceCount = 6;
// A tile is 32 x 32 blocks, and 4 slices deep in a 3D texture.
inline constexpr uint32_t kTextureTileWidthHeight = 32;
inline constexpr uint32_t kTextureTileDepth = 4;
// Base and mip addresses count pages of this size, and every layer starts on one.
inline constexpr uint32_t kTexturePageSizeLog2 = 12;
inline constexpr uint32_t kTexturePageSize = 1u << kTexturePageSizeLog2;
inline constexpr uint32_t kTextureLinearRowAlignmentBytes = 256;

// How a texture is stored.
enum class DataDimension : uint32_t { k1D = 0, k2DOrStacked = 1, k3D = 2, kCube = 3 };

// How an instruction addresses a texture.
enum class FetchOpDimension : uint32_t { k1D = 0, k2D = 1, k3DOrStacked = 2, kCube = 3 };

enum class TextureSign : uint32_t {
  kUnsigned = 0,
  kSigned = 1,
  // The stored value v reads as 2v - 1.
  kUnsignedBiased = 2,
  // The stored value is in the console's piecewise-linear gamma.
  kGamma = 3,
};

// One 3-bit component of a swizzle. Values 6 and 7 act as 4 and 5.
enum class TextureSwizzle : uint32_t { kX = 0, kY = 1, kZ = 2, kW = 3, k0 = 4, k1 = 5 };

constexpr uint32_t MakeTextureSwizzle(TextureSwizzle r, TextureSwizzle g, TextureSwizzle b,
                                      TextureSwizzle a) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 3) |
         (static_cast<uint32_t>(b) << 6) | (static_cast<uint32_t>(a) << 9);
}

constexpr TextureSwizzle GetSwizzleComponent(uint32_t swizzle, uint32_t component) {
  return static_cast<TextureSwizzle>((swizzle >> (3 * component)) & 7);
}

inline constexpr uint32_t kTextureSwizzleXYZW = MakeTextureSwizzle(
    TextureSwizzle::kX, TextureSwizzle::kY, TextureSwizzle::kZ, TextureSwizzle::kW);
inline constexpr uint32_t kTextureSwizzle0000 = MakeTextureSwizzle(
    TextureSwizzle::k0, TextureSwizzle::k0, TextureSwizzle::k0, TextureSwizzle::k0);

enum class TextureFilter : uint32_t {
  kPoint = 0,
  kLinear = 1,
  // As a mip filter: sample the lowest level only.
  kBaseMap = 2,
  kUseFetchConst = 3,
};

enum class AnisoFilter : uint32_t {
  kDisabled = 0,
  kMax_1_1 = 1,
  kMax_2_1 = 2,
  kMax_4_1 = 3,
  kMax_8_1 = 4,
  kMax_16_1 = 5,
  kUseFetchConst = 7,
};

enum class ClampMode : uint32_t {
  kRepeat = 0,
  kMirroredRepeat = 1,
  kClampToEdge = 2,
  kMirrorClampToEdge = 3,
  kClampToHalfway = 4,
  kMirrorClampToHalfway = 5,
  kClampToBorder = 6,
  kMirrorClampToBorder = 7,
};

enum class BorderColor : uint32_t {
  kTransparentBlack = 0,
  kOpaqueWhite = 1,
  // Black in the two luma and chroma layouts: luma in green, and luma in red.
  kCrYCbBlack = 2,
  kYCrCbBlack = 3,
};

// The render backend.

// EDRAM, the on-chip frame memory, is a ring of tiles of 32-bit samples. A 64-bit sample takes two.
inline constexpr uint32_t kEdramTileWidthSamples = 80;
inline constexpr uint32_t kEdramTileHeightSamples = 16;
inline constexpr uint32_t kEdramTileCount = 2048;
inline constexpr uint32_t kEdramSizeBytes =
    kEdramTileCount * kEdramTileWidthSamples * kEdramTileHeightSamples * sizeof(uint32_t);
inline constexpr uint32_t kMaxColorRenderTargets = 4;
// Slope-scaled polygon offsets count sixteenths of a pixel.
inline constexpr float kPolygonOffsetScaleSubpixelUnit = 1.0f / 16.0f;

enum class EdramMode : uint32_t { kNoOperation = 0, kColorDepth = 4, kDepthOnly = 5, kCopy = 6 };

enum class MsaaSamples : uint32_t { k1X = 0, k2X = 1, k4X = 2 };

enum class ColorRenderTargetFormat : uint32_t {
  k_8_8_8_8 = 0,
  k_8_8_8_8_GAMMA = 1,
  k_2_10_10_10 = 2,
  k_2_10_10_10_FLOAT = 3,
  k_16_16 = 4,
  k_16_16_16_16 = 5,
  k_16_16_FLOAT = 6,
  k_16_16_16_16_FLOAT = 7,
  k_2_10_10_10_AS_10_10_10_10 = 10,
  k_2_10_10_10_FLOAT_AS_16_16_16_16 = 12,
  k_32_FLOAT = 14,
  k_32_32_FLOAT = 15,
};

constexpr bool IsColorRenderTargetFormat64bpp(ColorRenderTargetFormat format) {
  return format == ColorRenderTargetFormat::k_16_16_16_16 ||
         format == ColorRenderTargetFormat::k_16_16_16_16_FLOAT ||
         format == ColorRenderTargetFormat::k_32_32_FLOAT;
}

// 0 for a number that is no format.
constexpr uint32_t GetColorRenderTargetFormatComponentCount(ColorRenderTargetFormat format) {
  switch (format) {
    case ColorRenderTargetFormat::k_8_8_8_8:
    case ColorRenderTargetFormat::k_8_8_8_8_GAMMA:
    case ColorRenderTargetFormat::k_2_10_10_10:
    case ColorRenderTargetFormat::k_2_10_10_10_FLOAT:
    case ColorRenderTargetFormat::k_16_16_16_16:
    case ColorRenderTargetFormat::k_16_16_16_16_FLOAT:
    case ColorRenderTargetFormat::k_2_10_10_10_AS_10_10_10_10:
    case ColorRenderTargetFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16:
      return 4;
    case ColorRenderTargetFormat::k_16_16:
    case ColorRenderTargetFormat::k_16_16_FLOAT:
    case ColorRenderTargetFormat::k_32_32_FLOAT:
      return 2;
    case ColorRenderTargetFormat::k_32_FLOAT:
      return 1;
    default:
      return 0;
  }
}

// The "AS" formats blend at another precision but store the bits of their plain counterparts.
constexpr ColorRenderTargetFormat GetStorageColorFormat(ColorRenderTargetFormat format) {
  switch (format) {
    case ColorRenderTargetFormat::k_2_10_10_10_AS_10_10_10_10:
      return ColorRenderTargetFormat::k_2_10_10_10;
    case ColorRenderTargetFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16:
      return ColorRenderTargetFormat::k_2_10_10_10_FLOAT;
    default:
      return format;
  }
}

enum class DepthRenderTargetFormat : uint32_t { kD24S8 = 0, kD24FS8 = 1 };

// Bit 0 passes less, bit 1 equal, bit 2 greater.
enum class CompareFunction : uint32_t {
  kNever = 0,
  kLess = 1,
  kEqual = 2,
  kLessEqual = 3,
  kGreater = 4,
  kNotEqual = 5,
  kGreaterEqual = 6,
  kAlways = 7,
};

enum class StencilOp : uint32_t {
  kKeep = 0,
  kZero = 1,
  kReplace = 2,
  kIncrementClamp = 3,
  kDecrementClamp = 4,
  kInvert = 5,
  kIncrementWrap = 6,
  kDecrementWrap = 7,
};

enum class BlendFactor : uint32_t {
  kZero = 0,
  kOne = 1,
  kSrcColor = 4,
  kOneMinusSrcColor = 5,
  kSrcAlpha = 6,
  kOneMinusSrcAlpha = 7,
  kDstColor = 8,
  kOneMinusDstColor = 9,
  kDstAlpha = 10,
  kOneMinusDstAlpha = 11,
  kConstantColor = 12,
  kOneMinusConstantColor = 13,
  kConstantAlpha = 14,
  kOneMinusConstantAlpha = 15,
  kSrcAlphaSaturate = 16,
};

enum class BlendOp : uint32_t { kAdd = 0, kSubtract = 1, kMin = 2, kMax = 3, kRevSubtract = 4 };

// The sample that a resolve copies, or the samples that it averages.
enum class CopySampleSelect : uint32_t {
  k0 = 0,
  k1 = 1,
  k2 = 2,
  k3 = 3,
  k01 = 4,
  k23 = 5,
  k0123 = 6
};

}  // namespace qor::graphics::xenos
