// The routines of the game's Direct3D library that the renderer can follow.
#pragma once

#include <array>
#include <cstdint>

namespace prismark {

// In the order of kCalls.
enum class Call : uint8_t {
  kDrawIndexedVertices,
  kDrawVertices,
  kDrawVerticesUP,
  // This call and `kBeginVertices` alike only open an inline draw; the draw itself is counted at
  // `kEndVertices`.
  kBeginVertices,
  kBeginIndexedVertices,
  kEndVertices,
  kSetRenderTarget,
  kSetDepthStencilSurface,
  kClear,
  kClearF,
  kResolve,
  kBeginTiling,
  kEndTiling,
  kBeginZPass,
  kEndZPass,
  kSetPredication,
  kSetViewport,
  kSetScissorRect,
  kSetVertexShader,
  kSetPixelShader,
  kSetVertexDeclaration,
  kSetStreamSource,
  kSetIndices,
  kSetTexture,
  kSetVertexShaderConstantF,
  kSetPixelShaderConstantF,
  kVertexBufferLock,
  kVertexBufferUnlock,
  kIndexBufferLock,
  kIndexBufferUnlock,
  kTextureUnlock,
  kFlushCpuRange,
  kKickSegment,
  kNewSegment,
  kSetShaderGPRAllocation,
  kQueryIssue,
  kQueryGetData,
  kSwap,
  kRunCommandBuffer,
  // Must stay last: the size check of `kCalls` and the range check in `CallName` both take it as
  // the upper end.
  kPresent,
};

namespace internal {

// One row of the call table. The defaults suit a plain call on the device, so most rows give just
// two strings. A row whose first argument is another object has to write out its flags, even as 0,
// to reach `on_device`.
struct CallInfo {
  // Each flag is a bit of its own, so a row can combine them: `EndVertices` has `kDraws |
  // kEndsInline`, 0x11, since it both closes the inline data and draws it.
  static constexpr uint32_t kDraws = 0x1;
  static constexpr uint32_t kPresents = 0x2;
  static constexpr uint32_t kQuery = 0x4;
  static constexpr uint32_t kBeginsInline = 0x8;
  static constexpr uint32_t kEndsInline = 0x10;
  static constexpr uint32_t kRunsCommandBuffer = 0x20;

  const char* name;
  // Between blanks, from r3 on. One that begins with a dot is in a floating-point register.
  const char* arguments;
  uint32_t flags = 0;
  // The first argument is the device.
  bool on_device = true;

  // Given several bits at once, this is true when at least one of them is set.
  constexpr bool Has(uint32_t flag) const { return (flags & flag) != 0; }
};

// `Info` indexes this with the value of a `Call`, so a new row must go at the same place as its
// enumerator. The array takes its length from the rows. In the first row `dev` is in r3, `prim` in
// r4 and `indexCount` in r7.
inline constexpr std::array kCalls{
    CallInfo{"DrawIndexedVertices", "dev prim baseVertex startIndex indexCount", CallInfo::kDraws},
    CallInfo{"DrawVertices", "dev prim startVertex vertexCount", CallInfo::kDraws},
    CallInfo{"DrawVerticesUP", "dev prim vertexCount data stride", CallInfo::kDraws},
    CallInfo{"BeginVertices", "dev prim vertexCount stride", CallInfo::kBeginsInline},
    CallInfo{"BeginIndexedVertices",
             "dev prim baseVertex numVertices indexCount indexFormat stride",
             CallInfo::kBeginsInline},
    CallInfo{"EndVertices", "dev", CallInfo::kDraws | CallInfo::kEndsInline},
    CallInfo{"SetRenderTarget", "dev index surface"},
    CallInfo{"SetDepthStencilSurface", "dev surface"},
    CallInfo{"Clear", "dev count rects flags color .z stencil"},
    CallInfo{"ClearF", "dev flags rect color .z stencil"},
    CallInfo{"Resolve", "dev flags srcRect destTexture destPoint level slice clearColor .z"},
    CallInfo{"BeginTiling", "dev flags count tileRects clearColor .z stencil"},
    CallInfo{"EndTiling", "dev resolveFlags resolveRects destTexture clearColor .z stencil params"},
    CallInfo{"BeginZPass", "dev flags"},
    CallInfo{"EndZPass", "dev"},
    CallInfo{"SetPredication", "dev mask"},
    CallInfo{"SetViewport", "dev viewport"},
    CallInfo{"SetScissorRect", "dev rect"},
    CallInfo{"SetVertexShader", "dev shader"},
    CallInfo{"SetPixelShader", "dev shader"},
    CallInfo{"SetVertexDeclaration", "dev declaration"},
    CallInfo{"SetStreamSource", "dev stream buffer offset stride"},
    CallInfo{"SetIndices", "dev buffer"},
    CallInfo{"SetTexture", "dev sampler texture"},
    CallInfo{"SetVertexShaderConstantF", "dev start data count"},
    CallInfo{"SetPixelShaderConstantF", "dev start data count"},
    CallInfo{"VertexBufferLock", "buffer offset size data flags", 0, /*on_device=*/false},
    CallInfo{"VertexBufferUnlock", "buffer", 0, /*on_device=*/false},
    CallInfo{"IndexBufferLock", "buffer offset size data flags", 0, /*on_device=*/false},
    CallInfo{"IndexBufferUnlock", "buffer", 0, /*on_device=*/false},
    CallInfo{"TextureUnlock", "texture", 0, /*on_device=*/false},
    CallInfo{"FlushCpuRange", "start end", 0, /*on_device=*/false},
    CallInfo{"KickSegment", "dev"},
    CallInfo{"NewSegment", "dev dwords"},
    CallInfo{"SetShaderGPRAllocation", "dev flags vertexGprs pixelGprs"},
    CallInfo{"QueryIssue", "query flags", CallInfo::kQuery, /*on_device=*/false},
    CallInfo{"QueryGetData", "query data size flags", 0, /*on_device=*/false},
    CallInfo{"Swap", "dev frontBuffer params"},
    CallInfo{"RunCommandBuffer", "dev buffer predication", CallInfo::kRunsCommandBuffer},
    CallInfo{"Present", "dev params", CallInfo::kPresents},
};
// Now 40 rows against a `kPresent` of 39. This catches a row or an enumerator added alone, but
// compares only the counts; the order has to be kept by hand.
static_assert(kCalls.size() == static_cast<size_t>(Call::kPresent) + 1);

// Does no range check, so the value must be a real enumerator; `CallName` tests before it comes
// here.
constexpr const CallInfo& Info(Call call) { return kCalls[static_cast<size_t>(call)]; }

}  // namespace internal

// A `Call` cast from a raw byte can hold 40 to 255, for which this gives "?" instead of reading
// past the table.
constexpr const char* CallName(Call call) {
  return call <= Call::kPresent ? internal::Info(call).name : "?";
}

}  // namespace prismark
