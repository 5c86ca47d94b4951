// Guest memory and registers for tests of the backend-independent GPU code.
#pragma once

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "qor/graphics/guest/register_file.h"
#include "qor/graphics/memory/shared_memory.h"
#include "qor/memory/memory.h"

namespace test {

// Real, protected guest memory, and the registers of a draw that nothing cuts or culls.
struct GuestGpu {
  GuestGpu() { SetUncutRegisters(regs); }

  // Also for the registers of a renderer that has guest memory of its own.
  static void SetUncutRegisters(qor::graphics::RegisterFile& regs) {
    using namespace qor::graphics;
    regs.Set(reg::RB_MODECONTROL{.edram_mode = xenos::EdramMode::kColorDepth});
    regs.Set(reg::PA_SU_VTX_CNTL{.pix_center = xenos::PixelCenter::kHalf});
    regs.Set(reg::PA_SC_SCREEN_SCISSOR_BR{.br_x = 8192, .br_y = 8192});
    regs[regno::VGT_MAX_VTX_INDX] = xenos::kVertexIndexMask;
    regs.Set(reg::RB_SURFACE_INFO{.surface_pitch = 1280});
    regs.Set(reg::PA_SC_WINDOW_SCISSOR_BR{.br_x = 8192, .br_y = 8192});
  }

  void SetSurface(uint32_t pitch, qor::graphics::xenos::MsaaSamples samples = {}) {
    regs.Set(qor::graphics::reg::RB_SURFACE_INFO{.surface_pitch = pitch, .msaa_samples = samples});
  }
  void SetScissor(uint32_t right, uint32_t bottom) {
    regs.Set(qor::graphics::reg::PA_SC_WINDOW_SCISSOR_BR{.br_x = right, .br_y = bottom});
  }

  // Physical memory as the guest sees it: writes through this are caught.
  template <typename T = uint8_t>
  T* Guest(uint32_t physical_address) const {
    return memory->TranslateVirtual<T>(qor::memory::kPhysicalViews[0].ToGuest(physical_address));
  }

  // Puts big-endian floats behind vertex fetch constant 0.
  void SetVertices(uint32_t address, const std::vector<float>& values) {
    using namespace qor::graphics;
    for (size_t i = 0; i < values.size(); ++i) {
      Guest<uint32_t>(address)[i] = __builtin_bswap32(std::bit_cast<uint32_t>(values[i]));
    }
    regs.Set(regno::VertexFetchConstant(0),
             xenos::yu_gpu_vertex_fetch_t{.type = xenos::FetchConstantType::kVertex,
                                          .address = address / 4,
                                          .endian = xenos::Endian::kSwapBytesIn32,
                                          .size = static_cast<uint32_t>(values.size())});
  }

  // The corners of a resolve.
  void SetRectangle(float left, float top, float right, float bottom) {
    SetVertices(0x1000, {left, top, right, top, right, bottom});
  }

  std::unique_ptr<qor::memory::Memory> memory = qor::memory::Memory::Create();
  qor::graphics::RegisterFile regs;
};

// Uploads into an array that stands for the start of the GPU's copy, and records what it is asked.
class ArraySharedMemory : public qor::graphics::SharedMemory {
 public:
  using PageRun = qor::graphics::PageRun;

  explicit ArraySharedMemory(qor::memory::Memory& memory, size_t size = 0)
      : SharedMemory(memory), copy(size) {
    InitializeCommon();
  }

  using SharedMemory::InitializeSparseHostGpuMemory;

  std::vector<uint8_t> copy;
  std::vector<PageRun> uploads;
  std::vector<PageRun> allocations;
  bool out_of_memory = false;

 private:
  bool AllocateSparseHostGpuMemoryRange(uint32_t first, uint32_t count) override {
    if (!out_of_memory) allocations.push_back({first, count});
    return !out_of_memory;
  }

  bool UploadRanges(std::span<const PageRun> runs) override {
    for (const PageRun& run : runs) {
      const uint32_t start = run.first_page << page_size_log2();
      const uint32_t length = run.page_count << page_size_log2();
      MakeRangeValid(start, length, /*written_by_gpu=*/false);
      if (start + length <= copy.size()) {
        std::memcpy(&copy[start], memory().TranslatePhysical(start), length);
      }
      uploads.push_back(run);
    }
    return true;
  }
};

}  // namespace test
