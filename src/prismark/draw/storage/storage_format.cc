/*
 * Reads and writes the record file. A one-byte tag goes before each record's fields; reading picks
 * a reader by that tag and goes on until one fails, keeping the records before it. Each reader
 * must take its fields in the order of the matching writer. Shader pointers are nulled on both
 * ways and for a pipeline's key, since they mean nothing in another run.
 */
#include "prismark/draw/storage/storage_format.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>

#include "qor/base/binary_reader.h"

namespace prismark::storage {
namespace {

constexpr uint8_t kShaderTag = 'S';
constexpr uint8_t kTranslationTag = 'T';
constexpr uint8_t kPipelineTag = 'P';

std::span<const uint8_t> BytesOf(const PipelineRecord& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof(record)};
}

PipelineRecord WithoutShaders(PipelineRecord record) {
  record.state.vertex_shader = nullptr;
  record.state.pixel_shader = nullptr;
  return record;
}

bool ReadHeader(qor::BinaryReader& reader) {
  const bool known = reader.Text(kMagic.size()) == kMagic && reader.U32() == kVersion &&
                     reader.U32() == sizeof(PipelineState);
  // Skips the last 4 of the header's 16 bytes, as magic, version and state size take 12.
  reader.Seek(kHeaderSize);
  return known && reader.ok();
}

bool ReadShader(qor::BinaryReader& reader, Records& records) {
  const uint8_t type = reader.U8();
  // Kept in 64 bits, so that even the largest 32-bit count times 4 does not wrap to a short
  // length.
  const uint64_t count = reader.U32();
  const uint64_t hash = reader.U64();
  const std::span<const uint8_t> bytes = reader.Bytes(count * sizeof(uint32_t));
  // Tested before the vector is sized, so that a damaged count fails here instead of asking for
  // gigabytes.
  if (!reader.ok()) return false;
  std::vector<uint32_t> dwords(count);
  std::ranges::copy(bytes, reinterpret_cast<uint8_t*>(dwords.data()));
  records.shaders.push_back({type, hash, std::move(dwords)});
  return true;
}

bool ReadTranslation(qor::BinaryReader& reader, Records& records) {
  // Braces evaluate their initializers from left to right, so the reads follow the file's order.
  const TranslationRecord record{reader.U8(), reader.U64(), reader.U64()};
  if (reader.ok()) records.translations.push_back(record);
  return reader.ok();
}

bool ReadPipeline(qor::BinaryReader& reader, Records& records) {
  std::array<uint8_t, sizeof(PipelineRecord)> bytes{};
  std::ranges::copy(reader.Bytes(bytes.size()), bytes.begin());
  if (!reader.ok()) return false;
  records.pipelines.push_back(WithoutShaders(std::bit_cast<PipelineRecord>(bytes)));
  return true;
}

bool ReadRecord(qor::BinaryReader& reader, Records& records) {
  switch (reader.U8()) {
    case kShaderTag:
      return ReadShader(reader, records);
    case kTranslationTag:
      return ReadTranslation(reader, records);
    case kPipelineTag:
      return ReadPipeline(reader, records);
    default:
      return false;
  }
}

}  // namespace

// The type is mixed in so that a vertex and a pixel shader with the same hash get different keys.
uint64_t ShaderRecord::key() const { return ((type + uint64_t{1}) * 0x9E3779B97F4A7C15) ^ hash; }

uint64_t TranslationRecord::key() const {
  // Widened into an array because the record has padding after its one-byte type, and those bytes
  // could differ between equal records.
  const uint64_t fields[] = {type, hash, modification};
  return XXH3_64bits(fields, sizeof(fields));
}

uint64_t PipelineRecord::key() const {
  const PipelineRecord stored = WithoutShaders(*this);
  return XXH3_64bits(&stored, sizeof(stored));
}

size_t ReadRecords(std::span<const uint8_t> file, Records& records) {
  qor::BinaryReader reader(file, std::endian::little);
  if (!ReadHeader(reader)) return 0;
  // Moves on only after a whole record: one translation of 18 bytes and 5 bytes of the next give
  // 16 + 18 = 34.
  size_t end = reader.position();
  while (ReadRecord(reader, records)) end = reader.position();
  return end;
}

void WriteHeader(qor::BinaryWriter& out) {
  out.Text(kMagic);
  out.U32(kVersion);
  out.U32(sizeof(PipelineState));
  out.U32(0);
}

void WriteRecord(qor::BinaryWriter& out, const ShaderRecord& record) {
  out.U8(kShaderTag);
  out.U8(record.type);
  out.U32(record.dwords.size());
  out.U64(record.hash);
  out.Bytes({reinterpret_cast<const uint8_t*>(record.dwords.data()),
             record.dwords.size() * sizeof(uint32_t)});
}

void WriteRecord(qor::BinaryWriter& out, const TranslationRecord& record) {
  out.U8(kTranslationTag);
  out.U8(record.type);
  out.U64(record.hash);
  out.U64(record.modification);
}

void WriteRecord(qor::BinaryWriter& out, const PipelineRecord& record) {
  out.U8(kPipelineTag);
  out.Bytes(BytesOf(WithoutShaders(record)));
}

}  // namespace prismark::storage
