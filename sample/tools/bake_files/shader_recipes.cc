/*
 * Produces the shader archive and, for a built executable, the shader list with its two companion
 * files. Archive entries, the search in the executable and the hashes all take their bytes from
 * MicrocodeOf, so they agree on big-endian words. PlaceOf tells where a shader is found: two are
 * listed by their archive entries, and the others must occur in the executable's image. What the
 * list says has to match what the archive holds, which is why names and patch are shared
 * constants.
 */
#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <span>

#include "qor/base/binary_writer.h"
#include "sample/shaders/microcode.h"
#include "sample/tools/bake_files/recipes.h"

namespace sample {
namespace {

using microcode::kPrograms, microcode::Program;

constexpr uint32_t kImageBase = 0x82000000;
constexpr size_t kImageOffsetAt = 8;

// Two shaders are listed by their copies in an archive, the second of which needs a patch.
constexpr char kArchive[] = "shaders-00.plbk";
constexpr const Program& kArchived = kPrograms[microcode::kSkyPs];
constexpr const Program& kPatched = kPrograms[microcode::kWaterVs];
// XOR with the same mask undoes itself, so the list's "3:5a" is enough to reverse what the archive
// does to byte 12, the high byte of big-endian word 3.
constexpr uint32_t kPatchedWord = 3;
constexpr uint8_t kPatchMask = 0x5A;

Bytes MicrocodeOf(const Program& program) {
  qor::BinaryWriter out(std::endian::big);
  for (const uint32_t word : std::span(program.words, program.word_count)) out.U32(word);
  return out.Take();
}

// Recognises the two archived programs by address, so `program` must refer to the element of
// kPrograms itself and not to a copy. The entry's name holds a space, written as %20 because
// spaces separate the fields of the list.
std::optional<std::string> PlaceOf(const Program& program, const Bytes& executable) {
  const std::string entry =
      fmt::format("plbk dist/xenon/{} Shaders/Island%20{} 0", kArchive, program.name);
  if (&program == &kArchived) return entry;
  if (&program == &kPatched) return fmt::format("{} {}:{:x}", entry, kPatchedWord, kPatchMask);

  const auto image =
      std::span(executable).subspan(qor::LoadBE<uint32_t>(&executable[kImageOffsetAt]));
  const auto found = std::ranges::search(image, MicrocodeOf(program));
  if (found.empty()) return std::nullopt;
  // A match 0x1000 bytes into the image is listed as "xex 82001000".
  return fmt::format("xex {:08X}", kImageBase + (found.begin() - image.begin()));
}

// The renderer's pipelines depend on the device, so the file holds none: only its header.
Bytes EmptyPipelineStorage() {
  qor::BinaryWriter out(std::endian::little);
  out.Text("PMPS");
  for (const uint32_t word : {2, 96, 0}) out.U32(word);
  return out.Take();
}

// One blank description after its hash.
Bytes PipelineDescriptions() {
  const uint8_t description[64] = {};
  qor::BinaryWriter out(std::endian::little);
  out.U64(XXH3_64bits(description, sizeof description));
  out.Bytes(description);
  return out.Take();
}

}  // namespace

void AddShaderArchive(Files& archives) {
  Files entries;
  for (const Program& program : {kArchived, kPatched}) {
    entries.push_back({fmt::format("Shaders/Island {}", program.name), MicrocodeOf(program)});
  }
  // Relies on kPatched being the last program in the loop above, as back() is the entry that gets
  // altered.
  entries.back().bytes[4 * kPatchedWord] ^= kPatchMask;
  archives.push_back({kArchive, WriteArchive(entries)});
}

std::optional<Files> ShippedShaderFiles(const Bytes& executable) {
  std::string list = "# The sample title's shaders.\n";
  for (const Program& program : kPrograms) {
    const std::optional<std::string> place = PlaceOf(program, executable);
    if (!place) return std::nullopt;
    const Bytes words = MicrocodeOf(program);
    // The hash covers the unpatched words, also for the program whose archive copy is altered.
    list += fmt::format("{:016x} {} {} {}\n", XXH3_64bits(words.data(), words.size()),
                        program.is_pixel_shader ? 'p' : 'v', program.word_count, *place);
  }
  return Files{{"sample.pmx", EmptyPipelineStorage()},
               {"sample.ypso", PipelineDescriptions()},
               {"varnok-shaders.list", {list.begin(), list.end()}}};
}

}  // namespace sample
