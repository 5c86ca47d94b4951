// The game's projections, HUD markers and first-person weapon view, widened and stretched for the
// player's setting and window.
#include "qor/ppc/hook.h"
#include "varnok/input/look/fov.h"

QOR_PPC_FUNC(__imp__sub_821EE7F0) __attribute__((weak));
QOR_PPC_FUNC(__imp__sub_825835B0) __attribute__((weak));
QOR_PPC_FUNC(__imp__sub_821F9318) __attribute__((weak));

namespace varnok {

// Sets the vertical field of view in f1 of the camera in r3.
QOR_HOOK(sub_82583248) { SetCameraFieldOfView(ctx, base, __imp__sub_82583248); }

// Sets the aspect ratio in f1 of the camera in r3.
QOR_HOOK(sub_825832B8) { SetCameraAspect(ctx, base, __imp__sub_825832B8); }

// Sets up a second view with the vertical field of view in f1 and the aspect ratio in f2.
QOR_HOOK(sub_82623DB8) { SetSecondViewProjection(ctx, base, __imp__sub_82623DB8); }

// Place a HUD marker on the screen, at the address in r7 or r3.
QOR_HOOK(sub_8241B770) { PlaceHudMarker(ctx, base, __imp__sub_8241B770, ctx.r7.u32); }
QOR_HOOK(sub_8241D038) { PlaceHudMarker(ctx, base, __imp__sub_8241D038, ctx.r7.u32); }
QOR_HOOK(sub_8241B598) { PlaceHudMarker(ctx, base, __imp__sub_8241B598, ctx.r3.u32); }

// Updates the first-person weapon view in r3 and returns its field of view in f1.
QOR_HOOK(sub_821FAAF0) {
  UpdateWeaponView(ctx, base, __imp__sub_821FAAF0,
                   {__imp__sub_821EE7F0, __imp__sub_825835B0, __imp__sub_821F9318});
}

}  // namespace varnok
