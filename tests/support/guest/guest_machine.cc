/*
 * Builds a guest address space in which translated code can run without the full runtime, and
 * replaces the runtime's two resolvers. The constructor maps the space, checks the executable
 * against the translated image, copies it in and fills the function table that Function reads. An
 * unresolved call yields a marker value, while an unresolved jump throws.
 */
#include "tests/support/guest/guest_machine.h"

#include <fmt/core.h>
#include <sys/mman.h>

#include <algorithm>

#include "qor/base/byte_order.h"
#include "qor/base/file.h"
#include "qor/logging/log.h"
#include "qor/ppc/executable.h"

namespace test {
namespace {

constexpr size_t kSpaceSize = size_t{1} << 32;

uint8_t* MapGuestSpace() {
  // Covers every 32-bit guest address. The pages read as zero, and without reservation they take
  // memory only once touched.
  void* space = mmap(nullptr, kSpaceSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (space == MAP_FAILED) qor::FatalError("cannot map the guest space");
  return static_cast<uint8_t*>(space);
}

}  // namespace

StrayJump::StrayJump(uint32_t jump, uint32_t target)
    : std::runtime_error(fmt::format(
          "The guest's jump at {:08X} to {:08X} leads to no label of its function and to no "
          "function",
          jump, target)),
      jump(jump),
      target(target) {}

GuestMachine::GuestMachine(const qor::PPCImageInfo& image, const std::filesystem::path& folder)
    : base(MapGuestSpace()), image_(image) {
  const std::vector<uint8_t> file = qor::ReadFile(folder / "default.xex").value();
  std::string error = "the executable is not the one that was translated";
  const auto executable = qor::ppc::ParseExecutable(file, error);
  if (!executable || executable->file_hash != image.executable_hash) qor::FatalError(error);
  std::ranges::copy(executable->image, base + image.image_base);
  // A null host pointer ends the mappings, so the list has to carry that last entry.
  for (const PPCFuncMapping* pair = image.func_mappings; pair->host != nullptr; ++pair) {
    qor::StoreLE(base + image.FunctionTableEntry(pair->guest), pair->host);
  }
  ctx.r1.u64 = kStackTop;
  ctx.fpscr.loadFromHost();
}

GuestMachine::~GuestMachine() {
  // `host_control_` was read before the constructor's body called loadFromHost, so it holds the
  // thread's earlier setting.
  ctx.fpscr.setcsr(host_control_);
  munmap(base, kSpaceSize);
}

PPCFunc* GuestMachine::Function(uint32_t address) const {
  return qor::LoadLE<PPCFunc*>(base + image_.FunctionTableEntry(address));
}

}  // namespace test

// Take the place of the runtime's resolvers in the test program.
PPCFunc* qor::runtime::ResolveIndirectFunction(uint32_t) {
  // Returns normally, so the guest caller goes on and finds the marker in r3.
  return [](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = test::GuestMachine::kUnresolved; };
}

PPCFunc* qor::runtime::ResolveIndirectJump(uint32_t jump_address, uint32_t target) {
  throw test::StrayJump(jump_address, target);
}
