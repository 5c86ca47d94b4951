/*
 * Sets up a machine whose graphics backend turns the calls it receives into lines of text. A test
 * submits packets through ring_, lets them run, then compares TakeCalls() with the lines it
 * expects. The list sits behind a mutex and guest words are read and written atomically, because
 * the ring can be running while the test looks at either.
 */
#pragma once

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/null_graphics.h"
#include "tests/support/gpu/gpu_machine.h"
#include "tests/support/gpu/guest_ring.h"

namespace qor::graphics {

// Writes down, as lines of text, what reaches a backend.
class RecordingProcessor : public varnok::gpu::NullCommandProcessor {
 public:
  using NullCommandProcessor::NullCommandProcessor;

  using CommandProcessor::adjusted_gamma_ramp;
  using CommandProcessor::GetReadbackResolveMode;
  using CommandProcessor::IsReadbackMemexportEnabled;
  using CommandProcessor::SetBackendReadbackMemexportFlag;
  using CommandProcessor::UpdatePictureAdjust;

  // Empties the list as it reads it, so a second call returns just what arrived since the first.
  std::vector<std::string> TakeCalls() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }
  const RegisterFile& registers() const { return register_file_; }

 private:
  void Note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  // Null indexes leave the suffix off; otherwise the base is in hex and the length in decimal, as
  // in "draw 4 x6 from 1000+12".
  bool IssueDraw(xenos::PrimitiveType type, uint32_t count, const IndexBufferInfo* indexes,
                 bool) override {
    Note(fmt::format("draw {} x{}", uint32_t(type), count) +
         (indexes ? fmt::format(" from {:X}+{}", indexes->guest_base, indexes->length) : ""));
    return true;
  }
  void IssueSwap(uint32_t address, uint32_t width, uint32_t height) override {
    Note(fmt::format("swap {:X} {}x{} effect {}", address, width, height,
                     uint32_t(swap_post_effect())));
  }
  void InitializeShaderStorage(const std::filesystem::path& root, uint32_t title, bool) override {
    Note(fmt::format("storage {} {:X}", root.string(), title));
  }
  void ClearCaches() override { Note("clear"); }
  void InvalidateGpuMemory() override { Note("invalidate"); }
  void OnGammaRamp256EntryTableValueWritten() override { Note("table"); }
  void OnGammaRampPWLValueWritten() override { Note("pwl"); }

  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class RecordingSystem : public varnok::gpu::NullGraphicsSystem {
  std::unique_ptr<CommandProcessor> CreateCommandProcessor() override {
    return std::make_unique<RecordingProcessor>(this, kernel_state());
  }
};

// A running graphics system with a ring.
class GpuTest : public testing::Test {
 protected:
  using PacketStream = test::PacketStream;

  // Free guest memory.
  static constexpr uint32_t kData = 0x10000;
  static constexpr uint32_t kBuffer = 0x20000;

  GpuTest() { ResetRing(16); }

  // emplace destroys the old ring before it builds the new one on the same machine.
  void ResetRing(uint32_t size_log2) { ring_.emplace(graphics_, machine_.memory(), size_log2); }

  // The cast holds because RecordingSystem creates no other kind of processor.
  RecordingProcessor& processor() {
    return static_cast<RecordingProcessor&>(*graphics_.command_processor());
  }
  uint8_t* At(uint32_t address) { return machine_.memory().TranslatePhysical(address); }
  // Guest words are stored in the opposite byte order; SetWord swaps the same way, so tests deal
  // in plain host values.
  uint32_t Word(uint32_t address) { return ByteSwap(Shared(address).load()); }
  void SetWord(uint32_t address, uint32_t value) { Shared(address) = ByteSwap(value); }

  // Declaration order matters: graphics_ is bound to machine_, and ring_, declared last, is
  // destroyed before either.
  test::GpuMachine machine_{std::make_unique<RecordingSystem>()};
  GraphicsSystem& graphics_ = static_cast<GraphicsSystem&>(machine_.graphics());
  std::optional<test::GuestRing> ring_;

 private:
  // atomic_ref requires the address to be aligned to four bytes.
  std::atomic_ref<uint32_t> Shared(uint32_t address) {
    return std::atomic_ref(*machine_.memory().TranslatePhysical<uint32_t>(address));
  }
};

}  // namespace qor::graphics
