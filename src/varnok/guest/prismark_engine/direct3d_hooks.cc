// Where the game keeps the Direct3D routines that the renderer follows.
#include "prismark/capture/hooks.h"
#include "qor/cvar/flag.h"
#include "qor/ppc/guest_memory.h"
#include "qor/ppc/hook.h"

// Looked at only when the hook on sub_825B8ED0 runs, so a later change waits for that routine's
// next call. Switching it off again does not restore a config that the hook has already changed.
QOR_DEFINE_BOOL(vn_engine_d3d_path, false, "VARNOK/Renderer",
                "The engine sets shaders and constants through the XDK Direct3D calls (no GPU "
                "ownership path), as Prismark needs");

// Makes a hook that hands RunHooked the kind of call, the game's own routine and the guest's
// registers and memory. The name is pasted onto `__imp__`, so it must be the bare name of the
// routine. The hook does not run the routine itself: that is left to RunHooked.
#define VN_DIRECT3D_HOOK(routine, call) \
  QOR_HOOK(routine) { prismark::RunHooked(prismark::Call::call, __imp__##routine, ctx, base); }

// The second argument names the role of the routine, so the two on a line must be changed
// together.
VN_DIRECT3D_HOOK(sub_8217FC58, kDrawIndexedVertices)
VN_DIRECT3D_HOOK(sub_8217F868, kDrawVertices)
VN_DIRECT3D_HOOK(sub_8217F820, kDrawVerticesUP)
VN_DIRECT3D_HOOK(sub_8217F388, kBeginVertices)
VN_DIRECT3D_HOOK(sub_82163C20, kSetRenderTarget)
VN_DIRECT3D_HOOK(sub_82163F70, kSetDepthStencilSurface)
VN_DIRECT3D_HOOK(sub_8217F260, kClearF)
VN_DIRECT3D_HOOK(sub_821685D0, kResolve)
VN_DIRECT3D_HOOK(sub_82172B98, kBeginTiling)
VN_DIRECT3D_HOOK(sub_82172F10, kEndTiling)
VN_DIRECT3D_HOOK(sub_82172A28, kSetPredication)
VN_DIRECT3D_HOOK(sub_82163B08, kSetViewport)
VN_DIRECT3D_HOOK(sub_82163A10, kSetScissorRect)
VN_DIRECT3D_HOOK(sub_8217B540, kSetVertexShader)
VN_DIRECT3D_HOOK(sub_8217B198, kSetPixelShader)
VN_DIRECT3D_HOOK(sub_8217B710, kSetVertexDeclaration)
VN_DIRECT3D_HOOK(sub_821644B0, kSetStreamSource)
VN_DIRECT3D_HOOK(sub_82163B88, kSetIndices)
VN_DIRECT3D_HOOK(sub_82172788, kSetTexture)
VN_DIRECT3D_HOOK(sub_8217AD60, kSetVertexShaderConstantF)
VN_DIRECT3D_HOOK(sub_8217AE38, kSetPixelShaderConstantF)
VN_DIRECT3D_HOOK(sub_821722D0, kTextureUnlock)
VN_DIRECT3D_HOOK(sub_82178310, kFlushCpuRange)
VN_DIRECT3D_HOOK(sub_821658B0, kKickSegment)
VN_DIRECT3D_HOOK(sub_82164CF8, kNewSegment)
VN_DIRECT3D_HOOK(sub_8217B898, kSetShaderGPRAllocation)
VN_DIRECT3D_HOOK(sub_82173830, kQueryIssue)
VN_DIRECT3D_HOOK(sub_82173AB8, kQueryGetData)
VN_DIRECT3D_HOOK(sub_82160310, kSwap)
VN_DIRECT3D_HOOK(sub_82177CF8, kRunCommandBuffer)
VN_DIRECT3D_HOOK(sub_82160850, kPresent)

// On its GPU ownership path the engine writes shaders and constants straight into the command
// buffer, where the hooks above would not see them.
QOR_HOOK(sub_825B8ED0) {
  // Byte offsets of a chain that starts at the object in r3: its pointer at 0x2A0 leads to the
  // renderer, the pointer at 0x2C there to the config, and the flag is one byte at 0xC8 in that.
  constexpr qor::ppc::GuestPointerField kRenderer{0x2A0};
  constexpr qor::ppc::GuestPointerField kRendererConfig{0x2C};
  constexpr qor::ppc::GuestField<uint8_t> kUsesGpuOwnership{0xC8};
  if (FLAGS_vn_engine_d3d_path.Get()) {
    const qor::ppc::GuestObject config =
        qor::ppc::GuestObject(base, ctx.r3.u32).Follow(kRenderer).Follow(kRendererConfig);
    // A config whose flag is already 0 is neither written nor logged again.
    if (config && config.Get(kUsesGpuOwnership)) {
      QOR_LOG_INFO("VN renderer config {:08X}: GPU ownership path turned off", config.address());
      config.Set(kUsesGpuOwnership, 0);
    }
  }
  // Comes last, so that the game's routine finds the flag already cleared.
  __imp__sub_825B8ED0(ctx, base);
}
