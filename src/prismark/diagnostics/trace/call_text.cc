/*
 * Turns one hooked Direct3D call into a line of text, in two steps. `DescribeEntry` runs before
 * the call's body and saves what that body may overwrite: the argument registers, the command
 * buffer position and, for draws, the device's state. `CallText` runs after the body, joins that
 * record with the result, and only then reads the objects that the arguments point to. Fields of
 * guest objects are found through the profile's offsets; one whose offset is unknown is left out
 * or shown as 0.
 */
#include "prismark/diagnostics/trace/call_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "prismark/capture/hooks.h"
#include "prismark/device/guest_surface.h"
#include "qor/base/text.h"
#include "qor/graphics/guest/register_numbers.h"

namespace prismark::trace {
namespace {

using qor::ppc::LoadGuest;

// `Texture` needs this test before it adds 4 or 8 to an offset: the sum would no longer equal the
// marker, and `Word` would take it for a real offset.
bool Known(auto... offsets) { return ((offsets != kUnknownOffset) && ...); }

// An unknown offset gives 0 without touching guest memory, so a 0 in the text means either a field
// that holds 0 or one that the profile does not locate.
uint32_t Word(const Guest& guest, uint32_t object, uint32_t offset) {
  return Known(offset) ? LoadGuest<uint32_t>(guest.base, object + offset) : 0;
}

std::string DeviceState(const Guest& guest, uint32_t device) {
  const auto word = [&](uint32_t offset) { return Word(guest, device, offset); };
  const DeviceOffsets& at = guest.profile.device_offsets;
  std::string text =
      fmt::format("vs={:#x} ps={:#x} decl={:#x} ib={:#x} rt0={:#x} ds={:#x}",
                  word(at.vertex_shader), word(at.pixel_shader), word(at.vertex_declaration),
                  word(at.index_buffer), word(at.render_targets), word(at.depth_stencil));
  for (const RegisterBlock& block : guest.profile.register_blocks) {
    // Only the block that starts at RB_SURFACE_INFO is shown. The two words after its first one in
    // the device are printed as color and depth.
    if (block.first_register != qor::graphics::regno::RB_SURFACE_INFO || block.count == 0) continue;
    text += fmt::format(" surface={:#x} color={:#x} depth={:#x}", word(block.device_offset),
                        word(block.device_offset + 4), word(block.device_offset + 8));
  }
  if (Known(at.predication_mask)) text += fmt::format(" pred={:#x}", word(at.predication_mask));
  if (Known(at.flags)) text += fmt::format(" flags={:#010x}", word(at.flags));
  return text;
}

std::string Arguments(const EnteredCall& entered) {
  const CallContext& context = entered.context;
  // Names and argument registers are paired by position, so a skipped `dev` still takes up its
  // place: `dev a .z` prints `a` from `arguments[1]` and `z` from the context's single float
  // argument.
  const auto names = qor::Split(internal::Info(entered.call).arguments, ' ');
  std::vector<std::string> texts;
  for (size_t i = 0; i < std::min(names.size(), context.arguments.size()); ++i) {
    if (names[i] == "dev") continue;
    texts.push_back(names[i].starts_with('.')
                        ? fmt::format("{}={}", names[i].substr(1), context.float_argument)
                        : fmt::format("{}={:#x}", names[i], context.arguments[i]));
  }
  return fmt::to_string(fmt::join(texts, " "));
}

// A null address gives empty text, so an optional pointer that the game left out adds nothing to
// the line.
template <typename T>
std::string FourValues(const Guest& guest, const char* label, uint32_t address) {
  if (address == 0) return {};
  return fmt::format(" [{} {}]", label,
                     fmt::join(LoadGuest<std::array<T, 4>>(guest.base, address), " "));
}

// The count can come straight from a guest argument, so it is capped: for 20 rectangles the first
// 8 are read, the last at `address` + 112. A null address or a count of 0 gives empty text.
std::string Rects(const Guest& guest, uint32_t address, uint32_t count = 1) {
  constexpr uint32_t kMostRects = 8, kRectBytes = 16;
  std::string text;
  for (uint32_t i = 0; address != 0 && i < std::min(count, kMostRects); ++i) {
    text += FourValues<uint32_t>(guest, "rect", address + i * kRectBytes);
  }
  return text;
}

std::string Texture(const Guest& guest, uint32_t object) {
  const uint32_t fetch = guest.profile.object_layout.fetch_constant;
  if (object == 0 || !Known(fetch)) return {};
  return fmt::format(" [fetch1={:#x} fetch2={:#x}]", Word(guest, object, fetch + 4),
                     Word(guest, object, fetch + 8));
}

std::string Surface(const Guest& guest, uint32_t object) {
  const ObjectLayout& layout = guest.profile.object_layout;
  if (object == 0 || !Known(layout.surface_info, layout.color_depth_info)) return {};
  std::string size;
  // The size depends on a further offset, so the two info words are still printed when only that
  // one is unknown.
  if (Known(layout.size)) {
    const GuestSurface surface = ReadSurface(guest.base, object, /*depth=*/false, layout);
    size = fmt::format(" {}x{}", surface.width, surface.height);
  }
  return fmt::format(" [surface info={:#x} color/depth info={:#x}{}]",
                     Word(guest, object, layout.surface_info),
                     Word(guest, object, layout.color_depth_info), size);
}

std::string Buffer(const Guest& guest, uint32_t object) {
  const Profile& profile = guest.profile;
  if (object == 0 || !Known(profile.buffer_base_offset, profile.buffer_size_offset)) return {};
  return fmt::format(" [base={:#x} size={:#x}]", Word(guest, object, profile.buffer_base_offset),
                     Word(guest, object, profile.buffer_size_offset));
}

// The argument values are those of the entry, but the memory behind them is read when `CallText`
// runs, after the body. The indices include the device where the call takes one; the lock and
// unlock calls have the resource itself at 0.
std::string Details(const EnteredCall& entered, const Guest& guest) {
  const auto& arguments = entered.context.arguments;
  switch (entered.call) {
    case Call::kSetRenderTarget:
      return Surface(guest, arguments[2]);
    case Call::kSetDepthStencilSurface:
      return Surface(guest, arguments[1]);
    case Call::kClearF:
      return Rects(guest, arguments[2]) + FourValues<float>(guest, "color", arguments[3]);
    case Call::kResolve:
      return Rects(guest, arguments[2]) + Texture(guest, arguments[3]);
    case Call::kBeginTiling:
      return Rects(guest, arguments[3], /*count=*/arguments[2]);
    case Call::kEndTiling:
      return Texture(guest, arguments[3]);
    case Call::kSetTexture:
      return Texture(guest, arguments[2]);
    case Call::kVertexBufferLock:
    case Call::kVertexBufferUnlock:
    case Call::kIndexBufferLock:
    case Call::kIndexBufferUnlock:
      return Buffer(guest, arguments[0]);
    case Call::kTextureUnlock:
      return Texture(guest, arguments[0]);
    default:
      return {};
  }
}

// Takes `arguments[0]` for the device, so it may only be used for calls that are made on one.
uint32_t WritePosition(const Guest& guest, const CallContext& context) {
  return Word(guest, context.arguments[0], guest.profile.device_layout.command_buffer_write);
}

}  // namespace

// Has to run before the body. The position stays 0 for a call without a device, which also keeps
// `CallText` from reading a write pointer through an argument that is something else.
EnteredCall DescribeEntry(Call call, const CallContext& context, bool other_thread,
                          const Guest& guest) {
  const internal::CallInfo& info = internal::Info(call);
  return {call, context, info.on_device ? WritePosition(guest, context) : 0,
          info.Has(internal::CallInfo::kDraws) ? DeviceState(guest, context.arguments[0]) : "",
          other_thread};
}

std::string CallText(const EnteredCall& entered, uint32_t result, const Guest& guest) {
  const CallContext& context = entered.context;
  std::string text =
      fmt::format("{} {}{}", CallName(entered.call), Arguments(entered), Details(entered, guest));
  if (!entered.device_state.empty()) text += " | " + entered.device_state;
  text += fmt::format(" -> {:#x} from {:#x} < {:#x}", result, context.caller,
                      context.SecondCaller(guest.base));
  // The first position was saved at entry and the second is read now, so the pair shows how far
  // the call, with the calls nested in it, moved the write pointer.
  if (entered.write_position != 0) {
    text += fmt::format(" cb {:#x}..{:#x}", entered.write_position, WritePosition(guest, context));
  }
  if (entered.other_thread) text += fmt::format(" thread={}", internal::CurrentThreadId());
  return text;
}

}  // namespace prismark::trace
