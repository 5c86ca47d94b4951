/*
 * Looks through the queue behind the executing command and uploads the data of the coming draws in
 * one go. Registers are copied and then advanced command by command, so each draw's ranges come
 * from the state it will run with, while the live registers stay untouched.
 */
#include "prismark/core/upload_ahead.h"

#include "prismark/capture/tracker/register_record.h"

namespace prismark {
namespace {

bool EndsFrame(const Command& command) {
  return std::holds_alternative<PresentCommand>(command.payload) ||
         std::holds_alternative<FrameEndCommand>(command.payload);
}

}  // namespace

void UploadAhead::OpenWindow() {
  // Inside a window there is nothing to do. Its last command may open the next: with an end of
  // 105, command 104 passes.
  if (most_draws_ <= 0 || queue_.executing() + 1 < window_end_) return;
  uint32_t position = 1;
  const Command* next = queue_.Peek(position);
  if (!next) return;

  CopyDrawRegisters();
  ranges_.clear();
  int32_t draws = 0;
  for (; next && !EndsFrame(*next) && draws < most_draws_; next = queue_.Peek(++position)) {
    // Applied for commands of every kind, as later draws build on those writes too.
    ApplyRecord(next->register_writes, registers_);
    const auto* draw = std::get_if<DrawCommand>(&next->payload);
    if (draw && draw->vertex_program) {
      render_.draw->AddDrawRanges(*draw->vertex_program, registers_, ranges_);
      ++draws;
    }
  }
  window_end_ = queue_.executing() + position;
  render_.draw->UploadAhead(ranges_, draws);
}

// Only those that say where a draw's vertices and indexes lie.
void UploadAhead::CopyDrawRegisters() {
  namespace regno = qor::graphics::regno;
  const auto copy = [this](uint32_t index) { registers_[index] = render_.registers[index]; };
  for (uint32_t i = 0; i < regno::kFetchConstants.count; ++i)
    copy(regno::kFetchConstants.first + i);
  copy(regno::VGT_DRAW_INITIATOR);
  copy(regno::VGT_DMA_BASE);
}

}  // namespace prismark
