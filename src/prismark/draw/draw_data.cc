// Bringing the guest memory and the textures that draws read onto the device.
#include "prismark/draw/draw_path.h"
#include "qor/base/environment.h"
#include "qor/graphics/flags/flags.h"
#include "qor/logging/log.h"
#include "qor/logging/log_limit.h"

namespace prismark {
namespace {

namespace reg = qor::graphics::reg;
namespace xenos = qor::graphics::xenos;

// Empty ranges and those that leave physical memory are dropped silently, so callers may pass what
// the registers say unchecked.
void AddRange(DrawPath::Ranges& ranges, uint32_t address, uint32_t size) {
  if (size != 0 && xenos::IsInPhysicalMemory(address, size)) ranges.emplace_back(address, size);
}

}  // namespace

bool DrawPath::RequestGuestData(DrawContext& draw, uint64_t uploads_before) {
  guest_textures_->RequestTextures(draw.texture_mask());
  if (!RequestVertices(draw)) return Skip(&DrawStats::failed);
  stats_.memory.uploads += primitives_->UploadConverted();
  // `uploads_before` was read at the start of the draw, so uploads made while its primitives were
  // processed count too. The callback is optional.
  if (guest_memory_->upload_count() != uploads_before && setup_.upload_ahead) setup_.upload_ahead();
  // Last, because any request of their pages puts the guest's newer bytes back.
  for (const Copy& copy : draw.copies) {
    stats_.copies_restored += guest_memory_->WriteIfChanged(copy.address, copy.bytes);
  }
  // Stands after the last write to the mirror, so that the restored copies are covered as well.
  guest_memory_->PrepareForRead();
  return true;
}

bool DrawPath::RequestVertices(DrawContext& draw) {
  std::optional<uint32_t> invalid;
  ForEachSetBit(draw.vertex_shader->constant_register_map().vertex_fetch_bitmap,
                [&](uint32_t slot) {
                  const xenos::yu_gpu_vertex_fetch_t fetch = draw.regs.GetVertexFetch(slot);
                  if (fetch.type != xenos::FetchConstantType::kVertex) {
                    // Only the first bad slot is kept, for the warning. The walk goes on, so the
                    // valid slots are requested even if the draw is dropped, and are ready if the
                    // flag lets it pass.
                    if (!invalid) invalid = slot;
                    return;
                  }
                  // The first nonzero address stands for the whole draw. RecordVertexConstants
                  // later refuses to interpolate a draw that has none.
                  if (draw.first_vertex_address == 0) draw.first_vertex_address = fetch.address;
                  guest_memory_->RequestRange(fetch.address_bytes(), fetch.size_bytes());
                  // After the request, so that a resolve written to the mirror lands on top of any
                  // guest bytes just uploaded for the same range.
                  NoteVertexSource(draw, fetch.address_bytes(), fetch.size_bytes());
                });
  if (!invalid || FLAGS_gpu_allow_invalid_fetch_constants.Get()) return true;
  static qor::LogLimit once(1);
  if (once.Take()) {
    QOR_LOG_WARN(
        "[prismark] a draw fetches vertices through a fetch constant that is not a vertex fetch "
        "(constant {}): dropped, as the SDK drops it",
        *invalid);
  }
  return false;
}

// Resolves stay out of the mirror until a draw is seen to read one as vertices.
void DrawPath::NoteVertexSource(const DrawContext& draw, uint32_t address, uint32_t size) {
  ResolvedTexture* resolve = setup_.resolved->VertexSource(address, size);
  if (!resolve) return;
  // Static, so the environment is read once, at the first draw that reads a resolve.
  static const bool log_all = qor::GetEnv("PMX_D140_LOG").has_value();
  if (log_all) {
    QOR_LOG_INFO("[prismark] D140: draw reads {:#x} (range {:#x} +{:#x}), vertex data {}",
                 resolve->address, address, size, resolve->vertex_read);
  }
  // Marks the resolve and lets only its first reader through, so the write below and its log line
  // happen once per marking.
  if (std::exchange(resolve->vertex_read, true)) return;

  const std::optional<Blitter::MirrorWrite>& write = resolve->mirror_write;
  // The recorded write must still be for the address where the resolve now is. WriteToMirror
  // stands last because it acts on the device: it runs only if all the other tests hold, and the
  // bindings are forgotten only if it succeeded.
  if (setup_.blitter && write && write->address == resolve->address && !resolve->cube &&
      setup_.blitter->WriteToMirror(context(), resolve->shader_view, guest_memory_->buffer(),
                                    *write)) {
    // Where the next draw lands is found again after a resolve reaches the mirror.
    ForgetBindings();
    QOR_LOG_INFO(
        "[prismark] D155: the resolve at {:#x} written to the mirror before its first draw",
        resolve->address);
  }
  static qor::LogLimit lines(16);
  if (lines.Take()) {
    QOR_LOG_INFO(
        "[prismark] D140: a draw reads the guest memory of a resolve's texture at {:#x} ({}x{}, "
        "guest format {}, {} bytes) as vertices (VS {:016X}): its resolves are written to the "
        "guest memory mirror from now on",
        resolve->address, resolve->guest_width, resolve->guest_height, resolve->guest_format,
        resolve->covered_bytes, draw.hashes().vertex);
  }
}

void DrawPath::AddDrawRanges(const GuestProgram& vertex_program,
                             const qor::graphics::RegisterFile& regs, Ranges& ranges) const {
  if (vertex_program.words.empty()) return;
  // Each hash has one possible slot, its remainder by the slot count, so different shaders can
  // share one. Hash and type are both compared before the slot is believed; otherwise the cache's
  // slower lookup decides.
  const ShaderSlot& slot = shader_slots_[vertex_program.hash % shader_slots_.size()];
  const bool in_slot = slot.hash == vertex_program.hash && slot.type == ShaderType::kVertex;
  const GuestShader* shader =
      in_slot ? slot.shader : shaders_->Find(ShaderType::kVertex, vertex_program.hash);
  // A shader not known yet adds no ranges. Its draw still requests its own data when it is issued.
  if (!shader) return;
  ForEachSetBit(shader->constant_register_map().vertex_fetch_bitmap, [&](uint32_t number) {
    const xenos::yu_gpu_vertex_fetch_t fetch = regs.GetVertexFetch(number);
    if (fetch.type != xenos::FetchConstantType::kVertex) return;
    AddRange(ranges, fetch.address_bytes(), fetch.size_bytes());
  });

  const auto initiator = regs.Get<reg::VGT_DRAW_INITIATOR>();
  // Other sources do not fetch indices from guest memory, so the vertex ranges are all there is.
  if (initiator.source_select != xenos::SourceSelect::kDMA) return;
  const uint32_t index_size = xenos::GetIndexSize(initiator.index_size);
  // The base is rounded down to a whole index: 0x1003 becomes 0x1002 with 2-byte indices. 300 of
  // them then make a range of 600 bytes.
  AddRange(ranges, qor::AlignDown(regs[qor::graphics::regno::VGT_DMA_BASE], index_size),
           initiator.num_indices * index_size);
}

void DrawPath::UploadAhead(const Ranges& ranges, uint32_t draw_count) {
  // The window is opened even with nothing to request; only the statistics leave out such empty
  // calls.
  guest_memory_->OpenAheadWindow();
  if (ranges.empty()) return;
  guest_memory_->RequestRanges(ranges);
  ++stats_.ahead_windows;
  stats_.ahead_draws += draw_count;
}

}  // namespace prismark
