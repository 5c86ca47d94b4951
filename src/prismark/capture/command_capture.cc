/*
 * Turns the game's hooked Direct3D calls into commands on the renderer's queue. OnEnter keeps the
 * registers of an outermost call that makes a command, and OnLeave joins them with the packets
 * that the call wrote and the tracked state. Clears are the exception: they are captured whole on
 * entry. Each command is written through a Capture, which holds the mutex and the queue slot until
 * it goes out of scope and counts the command towards the frame that OnFrameEnd closes.
 */
#include "prismark/capture/command_capture.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "qor/cvar/flag.h"
#include "qor/graphics/guest/words.h"
#include "qor/ppc/guest_memory.h"
#include "qor/system/graphics_system.h"

QOR_DEFINE_BOOL(prismark_replay_recorded_targets, false, "Prismark",
                "Diagnosis: draws replayed from recorded command buffers render into the targets "
                "that the recording device had bound instead of the running device's.");

namespace prismark {
namespace {

using namespace qor::graphics;
using internal::CallInfo;
using internal::Info;
using qor::ppc::LoadGuest;

// A record of 32-bit members that the game passes by address; empty for a null pointer.
template <typename Record>
std::optional<Record> ReadRecord(const uint8_t* base, uint32_t address, uint32_t offset = 0) {
  // The test is on the address alone, before the offset is added; a null texture would otherwise
  // be read at the offset of its fetch constant.
  if (address == 0) return std::nullopt;
  return std::bit_cast<Record>(LoadGuest<WordsOf<Record>>(base, address + offset));
}

auto ReadTextureFetch(const uint8_t* base, uint32_t texture, const Profile& profile) {
  return ReadRecord<xenos::yu_gpu_texture_fetch_t>(base, texture,
                                                   profile.object_layout.fetch_constant);
}

bool MakesCommand(Call call) {
  return call == Call::kResolve || call == Call::kBeginTiling || call == Call::kEndTiling ||
         Info(call).Has(CallInfo::kDraws | CallInfo::kPresents | CallInfo::kQuery |
                        CallInfo::kRunsCommandBuffer);
}

// The recorded surfaces win only if the draw has them and either the flag is set or the device has
// nothing at all bound, neither colour nor depth.
BoundSurfaces SurfacesOfDraw(const TrackedCall& call, const Profile& profile, const uint8_t* base) {
  const BoundSurfaces current = ReadBoundSurfaces(base, call.device, profile);
  const bool as_recorded =
      call.recorded_surfaces &&
      (FLAGS_prismark_replay_recorded_targets.Get() || current == BoundSurfaces{});
  return as_recorded ? *call.recorded_surfaces : current;
}

// Appends the bytes to the command and notes where they went: with 64 bytes already there, a range
// of 32 gets offset 64 and size 32. The payload must already be a DrawCommand, or std::get throws.
// An empty range, or one outside physical memory, leaves no entry.
void CopyGuestData(Command& command, uint32_t address, uint32_t size, const uint8_t* base) {
  const uint32_t physical = address & xenos::kPhysicalAddressMask;
  if (size == 0 || !xenos::IsInPhysicalMemory(physical, size)) return;
  DrawCommand& draw = std::get<DrawCommand>(command.payload);
  std::vector<uint8_t>& bytes = command.copied_bytes;
  // The entry keeps the address as the guest gave it, while the bytes are read through the masked
  // one.
  draw.copies[draw.copy_count++] = {address, static_cast<uint32_t>(bytes.size()), size};
  const uint8_t* const data = base + ToGuest(physical);
  bytes.insert(bytes.end(), data, data + size);
}

// Inline vertices come through the last vertex fetch constant.
void CopyInlineVertices(Command& command, const PacketScan& scan, const uint8_t* base) {
  constexpr uint32_t kMostBytes = 1 << 20;
  constexpr uint32_t kFirst = regno::kFetchConstants.end() - xenos::kVertexFetchConstantWords;
  // Both words must come from this call's own packets; if either was not written there, no
  // vertices are copied.
  const std::optional<uint32_t> low = LastWrite(scan.writes, kFirst);
  const std::optional<uint32_t> high = LastWrite(scan.writes, kFirst + 1);
  if (!low || !high) return;
  const auto fetch = std::bit_cast<xenos::yu_gpu_vertex_fetch_t>(std::array{*low, *high});
  if (fetch.type != xenos::FetchConstantType::kVertex || fetch.size_bytes() > kMostBytes) return;
  CopyGuestData(command, fetch.address_bytes(), fetch.size_bytes(), base);
}

void CopyInlineIndexes(Command& command, const PacketScan& scan, const uint8_t* base) {
  const std::optional<uint32_t> word = LastWrite(scan.writes, regno::VGT_DRAW_INITIATOR);
  const std::optional<uint32_t> address = LastWrite(scan.writes, regno::VGT_DMA_BASE);
  if (!word || !address) return;
  const auto initiator = FromWord<reg::VGT_DRAW_INITIATOR>(*word);
  if (initiator.source_select != xenos::SourceSelect::kDMA) return;
  // The size is the index count times the index size, so 6 indexes of 2 bytes copy 12 bytes.
  CopyGuestData(command, *address, initiator.num_indices * GetIndexSize(initiator.index_size),
                base);
}

}  // namespace

// Members are initialised in the order of their declaration, so the mutex is held before Next()
// hands out a slot. On the way out the destructor's body publishes first, and only then does the
// lock go.
CommandCapture::Capture::Capture(CommandCapture& owner)
    : lock(owner.mutex_), queue(owner.queue_), command(queue.Next()) {
  ++owner.captured_;
}

// needs_second_caller_ asks cpu_reads_, which must therefore stay declared before it.
CommandCapture::CommandCapture(const Profile& profile, CommandQueue& queue, const Options& options)
    : profile_(profile),
      queue_(queue),
      options_(options),
      cpu_reads_(profile, options.physical_memory),
      needs_second_caller_(profile.scene_resolve_second_caller != 0 ||
                           cpu_reads_.NeedsSecondCaller()),
      last_swap_number_(options.swaps_issued) {}

void CommandCapture::OnEnter(Call call, const PPCContext& ctx, const uint8_t* base, bool nested) {
  // Other routines of the library clear through this one.
  if (call == Call::kClearF) return CaptureClear(ctx, base);
  // A nested call must not replace what the outermost one kept, which still needs its own
  // arguments when it leaves.
  if (!nested && MakesCommand(call)) kept_ = {CallContext(ctx), call};
}

void CommandCapture::OnLeave(const TrackedCall& call, StateTracker& tracker, const uint8_t* base) {
  // kept_ is not cleared after use. Comparing the calls stops one that kept nothing from being
  // captured with the arguments of an earlier, different call.
  if (!kept_ || kept_->call != call.call) return;
  if (call.draws) return CaptureDraw(call, tracker, base);
  switch (call.call) {
    case Call::kResolve:
      return CaptureResolve(call, base);
    case Call::kBeginTiling:
      return CaptureBeginTiling(base);
    case Call::kEndTiling:
      return Queue(EndTilingCommand{.has_destination = kept_->arguments[3] != 0});
    case Call::kQueryIssue:
      return CaptureQuery(*call.scan);
    case Call::kPresent:
      return CapturePresent(tracker, base);
    default:
      return;
  }
}

void CommandCapture::OnFrameEnd(uint32_t frame) {
  const Capture capture(*this);
  // The Capture has already raised captured_, so the count includes this command itself: after ten
  // others it sends 11, and the next frame starts from 0.
  capture.command.payload = FrameEndCommand{frame, std::exchange(captured_, 0)};
  ++frames_captured_;
}

void CommandCapture::CaptureClear(const PPCContext& ctx, const uint8_t* base) {
  constexpr uint32_t kDepthFlag = 0x10, kStencilFlag = 0x20;
  const uint32_t flags = ctx.r4.u32;
  ClearCommand clear{.surfaces = ReadBoundSurfaces(base, ctx.r3.u32, profile_),
                     .clears_depth = (flags & kDepthFlag) != 0,
                     .clears_stencil = (flags & kStencilFlag) != 0,
                     .rect = ReadRecord<GuestRect>(base, ctx.r5.u32),
                     .color = ReadRecord<GuestColor>(base, ctx.r6.u32),
                     .depth = ctx.f1.f64,
                     .stencil = static_cast<uint8_t>(ctx.r8.u32)};
  // The low flag bits choose the colour targets, one bit each, and a surface that is not chosen is
  // emptied. Flags of 0x11 keep target 0 and the depth surface and drop targets 1 to 3.
  for (uint32_t i = 0; i < clear.surfaces.color.size(); ++i) {
    if (!qor::Bits(flags, i, 1)) clear.surfaces.color[i] = {};
  }
  // Depth and stencil share one surface, so either flag is enough to keep it.
  if (!clear.clears_depth && !clear.clears_stencil) clear.surfaces.depth = {};
  Queue(clear);
}

void CommandCapture::CaptureDraw(const TrackedCall& call, StateTracker& tracker,
                                 const uint8_t* base) {
  // Without a packet of its own it would repeat the previous draw.
  if (call.scan->draws == 0) return;
  const Capture capture(*this);
  Command& command = capture.command;
  // The payload has to be set before the inline copies, which look for the DrawCommand in it.
  command.payload = DrawCommand{.call = call.call,
                                .surfaces = SurfacesOfDraw(call, profile_, base),
                                .vertex_program = tracker.vertex_program(),
                                .pixel_program = tracker.pixel_program()};
  // Of the commands made here, only draws and presents take the tracker's register record. A draw
  // dropped for want of a packet returns before this and leaves the record untaken.
  tracker.TakeRecord(command.register_writes);
  if (call.call == Call::kDrawVerticesUP || Info(call.call).Has(CallInfo::kEndsInline)) {
    CopyInlineVertices(command, *call.scan, base);
    CopyInlineIndexes(command, *call.scan, base);
  }
}

void CommandCapture::CaptureResolve(const TrackedCall& call, const uint8_t* base) {
  // The names stand for r3 to r10 in order, and the binding needs all eight.
  const auto [device, flag_word, rect, texture, point, level, slice, color] = kept_->arguments;
  const ResolveFlags flags{flag_word};
  // The hook leaves before the routine's caller goes on, so that caller's frame can still be read.
  // When nothing compares or logs the second address, it stays 0.
  const ResolveCallers callers{kept_->caller, needs_second_caller_ ? kept_->SecondCaller(base) : 0};
  const BoundSurfaces bound = ReadBoundSurfaces(base, call.device, profile_);
  // Passing address 0 when no colour clear is asked for makes ReadRecord give an empty colour, so
  // whatever r10 holds is not followed. The depth surface is likewise left empty unless the flags
  // clear depth.
  ResolveCommand resolve{
      .flags = flags,
      .source =
          flags.source() < ResolveFlags::kDepthSource ? bound.color[flags.source()] : bound.depth,
      .depth_surface = flags.clears_depth() ? bound.depth : GuestSurface{},
      .source_rect = ReadRecord<GuestRect>(base, rect),
      .destination = ReadTextureFetch(base, texture, profile_),
      .destination_point = ReadRecord<GuestPoint>(base, point),
      .level = level,
      .slice = slice,
      .clear_color = ReadRecord<GuestColor>(base, flags.clears_color() ? color : 0),
      .clear_depth = kept_->float_argument,
      .caller = callers.first,
      .scene_copy =
          callers.Match(profile_.scene_resolve_caller, profile_.scene_resolve_second_caller)};
  // These two values come from the packets, not the arguments. The last write in the scan wins,
  // except that a zero destination info does not replace an earlier one.
  for (const auto [index, value] : call.scan->writes) {
    if (index == regno::RB_COPY_DEST_INFO && value != 0) resolve.copy_dest_info = value;
    if (index == regno::RB_DEPTH_CLEAR) resolve.clear_stencil = static_cast<uint8_t>(value);
  }
  // This runs before the game's code goes on, so a destination that it reads on the CPU has been
  // dealt with by the time the call returns.
  if (resolve.destination) cpu_reads_.OnResolve(callers, *resolve.destination);
  Queue(resolve);
}

void CommandCapture::CaptureBeginTiling(const uint8_t* base) {
  constexpr uint32_t kMostTiles = 32;
  constexpr int32_t kLargestSide = 8192;
  BeginTilingCommand tiling{.tile_count = kept_->arguments[2]};
  const uint32_t rects = kept_->arguments[3];
  // At most 32 rectangles are read, though tile_count passes on the game's number unchanged. The
  // null test in this condition is what allows the optional below to be dereferenced.
  for (uint32_t i = 0; rects != 0 && i < std::min(tiling.tile_count, kMostTiles); ++i) {
    const GuestRect tile = *ReadRecord<GuestRect>(base, rects, i * sizeof(GuestRect));
    // The size is the furthest right and bottom edge among the tiles: right edges of 640 and 1280
    // give a width of 1280. Clamping comes first because a negative edge would turn into a huge
    // unsigned number.
    tiling.width = std::max<uint32_t>(tiling.width, std::clamp(tile.right, 0, kLargestSide));
    tiling.height = std::max<uint32_t>(tiling.height, std::clamp(tile.bottom, 0, kLargestSide));
  }
  Queue(tiling);
}

void CommandCapture::CaptureQuery(const PacketScan& scan) {
  constexpr uint32_t kEndFlag = 1, kBeginFlag = 2;
  // A predicated write of the address is preferred to a plain one, and 0 stands for neither.
  const uint32_t address =
      LastWrite(scan.predicated_writes, regno::RB_SAMPLE_COUNT_ADDR)
          .value_or(LastWrite(scan.writes, regno::RB_SAMPLE_COUNT_ADDR).value_or(0));
  if (!options_.queries || address == 0) return;
  const uint32_t flags = kept_->arguments[1];
  // Beginning takes precedence: flags 2 and 3 both only begin, 1 only ends, and 0 does neither.
  Queue(QueryCommand{.begins = (flags & kBeginFlag) != 0,
                     .ends = (flags & (kBeginFlag | kEndFlag)) == kEndFlag,
                     .sample_address = address});
}

void CommandCapture::CapturePresent(StateTracker& tracker, const uint8_t* base) {
  PresentCommand present{.front_buffer = ReadTextureFetch(base, kept_->arguments[1], profile_)};
  if (options_.swap_source) {
    uint64_t issued = 0, executed = 0;
    options_.swap_source->GetSwapCounts(issued, executed);
    // The number rises with each present even when the issued count has not moved. After number 7,
    // an issued count of 7 gives 8, and a count of 10 gives 10.
    present.swap_number = last_swap_number_ = std::max(last_swap_number_ + 1, issued);
  }
  const Capture capture(*this);
  capture.command.payload = present;
  tracker.TakeRecord(capture.command.register_writes);
}

}  // namespace prismark
