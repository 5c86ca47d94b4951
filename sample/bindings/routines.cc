// The routines of the title that the program's hooks replace. The hooks refer to their translations
// weakly, so that tests can link them without a title; these strong references make the program
// fail to link when the title lacks one of them.
#include "qor/ppc/hook.h"

// clang-format off
#define SAMPLE_ROUTINES(X)                                                                        \
  /* camera, movement and aim */                                                                  \
  X(sub_822B0B18) X(sub_822B0F40) X(sub_82210C10) X(sub_82200FC8) X(sub_82201068)                 \
  X(sub_821F99B0) X(sub_82201188) X(sub_822047F8)                                                 \
  /* input mapping, turning parts and the deploy map */                                           \
  X(sub_822BDB90) X(sub_822ADE38) X(sub_8241FA58)                                                 \
  /* projections, HUD markers and the weapon view */                                              \
  X(sub_82583248) X(sub_825832B8) X(sub_82623DB8) X(sub_8241B770) X(sub_8241D038)                 \
  X(sub_8241B598) X(sub_821FAAF0) X(sub_821EE7F0) X(sub_825835B0) X(sub_821F9318)                 \
  /* the HUD's icons, the views' poses and the menus' commands */                                 \
  X(sub_826A4E48) X(sub_82583348) X(sub_82294A58) X(sub_826B6628)
// clang-format on

#define SAMPLE_DECLARE(name) QOR_PPC_FUNC(__imp__##name);
SAMPLE_ROUTINES(SAMPLE_DECLARE)

namespace sample {
namespace {

#define SAMPLE_REFER(name) &__imp__##name,
[[gnu::used, gnu::retain]] PPCFunc* const kHookedRoutines[] = {SAMPLE_ROUTINES(SAMPLE_REFER)};

}  // namespace
}  // namespace sample
