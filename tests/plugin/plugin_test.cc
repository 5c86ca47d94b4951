/*
 * Loads the GPU plug-in by name and checks what passes between it and the program. The program
 * must export the functions that the plug-in shares with it, and the plug-in must hand back
 * graphics for a known backend and none for an unknown one. Loaded graphics are moved into a test
 * machine that feeds them guest packets. Flags travel the other way: the program reads the
 * plug-in's flags through mirrors, which hold their old values until they are refreshed.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "qor/graphics/flags/flags.h"
#include "qor/graphics/flags/mirror/flag_mirror.h"
#include "qor/graphics/guest/float_formats.h"
#include "qor/graphics/guest/format_info.h"
#include "qor/graphics/guest/texture_util.h"
#include "qor/system/gpu_plugin.h"
#include "tests/support/gpu/gpu_machine.h"
#include "tests/support/gpu/guest_ring.h"
#include "tests/support/scoped_state.h"

namespace qor::graphics {
namespace {

template <typename Function>
bool IsExported(Function* function) {
  // dladdr gives the nearest dynamic symbol at or below the address, so success alone proves
  // little: a function outside the dynamic symbol table can be reported under its neighbour's
  // name. Only an equal start address shows that this very function is exported.
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(function), &info) != 0 &&
         info.dli_saddr == reinterpret_cast<void*>(function);
}

TEST(Plugin, FindsTheLayoutFunctionsAmongTheProgramsExports) {
  // The spelled-out type settles which signature of Get is meant; the calls below let it be
  // deduced.
  EXPECT_TRUE(IsExported<const FormatInfo*(uint32_t)>(FormatInfo::Get));
  EXPECT_TRUE(IsExported(texture_util::GetSubresourcesFromFetchConstant));
  EXPECT_TRUE(IsExported(texture_util::GetPackedMipOffset));
  EXPECT_TRUE(IsExported(texture_util::GetGuestTextureLayout));
  EXPECT_TRUE(IsExported(texture_util::GetTiledOffset2D));
  EXPECT_TRUE(IsExported(texture_util::GetTiledOffset3D));
  EXPECT_TRUE(IsExported(texture_util::GetTiledAddressUpperBound2D));
  EXPECT_TRUE(IsExported(texture_util::GetTiledAddressUpperBound3D));
  EXPECT_TRUE(IsExported(texture_util::SwizzleSigns));
  EXPECT_TRUE(IsExported(texture_util::GetClampModesForDimension));
  EXPECT_TRUE(IsExported(xenos::PWLGammaToLinear));
  EXPECT_TRUE(IsExported(xenos::LinearToPWLGamma));
  EXPECT_TRUE(IsExported(xenos::Float7e3To32));
  EXPECT_TRUE(IsExported(xenos::Float32To20e4));
  EXPECT_TRUE(IsExported(xenos::Float20e4To32));
  EXPECT_TRUE(IsExported(xenos::GetColorRenderTargetFormatName));
  EXPECT_TRUE(IsExported(xenos::GetDepthRenderTargetFormatName));
}

TEST(Plugin, RefusesAnUnknownBackend) {
  EXPECT_EQ(system::LoadGpuPlugin("vnnative", "other").graphics, nullptr);
}

TEST(Plugin, VulkanIsTheDefaultBackendAndMakesItsOwnProvider) {
  for (const char* backend : {"any", "vulkan"}) {
    system::LoadedGpuPlugin plugin = system::LoadGpuPlugin("vnnative", backend);
    ASSERT_NE(plugin.graphics, nullptr) << plugin.error;
    const test::GpuMachine machine(std::move(plugin.graphics));
    EXPECT_EQ(machine.graphics().name(), "Vulkan");
    EXPECT_NE(machine.graphics().provider(), nullptr);
    EXPECT_FALSE(machine.graphics().has_presentation());
  }
}

TEST(Plugin, NullBackendServesTheGuestWithoutAHostGpu) {
  test::ScopedEnv no_driver("VK_ICD_FILENAMES", "/nonexistent");
  system::LoadedGpuPlugin plugin = system::LoadGpuPlugin("vnnative", "null");
  ASSERT_NE(plugin.graphics, nullptr) << plugin.error;
  // Both counts start at 9 so that the sum of 0 shows that the call overwrites them even when it
  // returns false.
  uint64_t issued = 9, executed = 9;
  EXPECT_FALSE(plugin.graphics->GetSwapCounts(issued, executed));
  EXPECT_EQ(issued + executed, 0u);
  EXPECT_FALSE(plugin.graphics->SetHostRendering(false));
  EXPECT_TRUE(plugin.graphics->SetupPresentation(nullptr));
  EXPECT_EQ(plugin.graphics->presenter(), nullptr);

  // The machine takes over the graphics here, so the checks from now on go through
  // machine.graphics() and no longer through the plug-in's pointer.
  test::GpuMachine machine(std::move(plugin.graphics));
  test::GuestRing(machine.graphics(), machine.memory())
      .Run(test::PacketStream()
               .Draw(xenos::PrimitiveType::kPointList, 1)
               .Present(xenos::yu_gpu_texture_fetch_t{}, 1280, 720));
  EXPECT_TRUE(machine.graphics().GetSwapCounts(issued, executed));
  EXPECT_EQ(executed, 1u);

  // The menus find the progress like this, and wait for it to finish, stored shaders or not.
  void* library = dlopen("libqorgpu-vnnative.so", RTLD_NOLOAD | RTLD_NOW);
  // RTLD_NOLOAD yields a handle only if the library is already loaded, so this also checks that it
  // is. The handle still counts as a reference, hence the dlclose at the end.
  ASSERT_NE(library, nullptr);
  auto* progress = reinterpret_cast<decltype(qor_gpu_shader_storage_progress)*>(
      dlsym(library, "qor_gpu_shader_storage_progress"));
  ASSERT_NE(progress, nullptr);
  uint32_t loading = 9, finished = 9;
  progress(nullptr, nullptr, &loading, &finished);
  EXPECT_EQ(finished, 0u);
  machine.graphics().InitializeShaderStorage("", 1, /*blocking=*/true);
  progress(nullptr, nullptr, &loading, &finished);
  EXPECT_EQ(loading, 0u);
  EXPECT_EQ(finished, 1u);
  dlclose(library);
}

TEST(Plugin, ItsFlagsReachTheProgramsMirrorAtEachRefresh) {
  RefreshMirroredFlags();
  EXPECT_EQ(FLAGS_anisotropic_override.Get(), 3);
  ASSERT_NE(system::LoadGpuPlugin("vnnative", "null").graphics, nullptr);
  test::ScopedFlag filter("anisotropic_override", "5");
  test::ScopedFlag folder("dump_shaders", "dumps");
  // Setting the flag does not touch the mirror, which still gives 3 until the refresh below copies
  // the 5.
  EXPECT_EQ(FLAGS_anisotropic_override.Get(), 3);
  RefreshMirroredFlags();
  EXPECT_EQ(FLAGS_anisotropic_override.Get(), 5);
  EXPECT_EQ(FLAGS_dump_shaders.Get(), "dumps");
}

}  // namespace
}  // namespace qor::graphics
