// The format of ".pipelines" and ".pmx" files: a header, then packed little-endian records of guest
// shaders ('S'), their translations ('T') and pipelines ('P'). A record's key tells it from others
// of its kind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "prismark/draw/storage/pipeline_state.h"
#include "qor/base/binary_writer.h"

namespace prismark::storage {

inline constexpr std::string_view kMagic = "PMPS";
inline constexpr uint32_t kVersion = 2;
inline constexpr size_t kHeaderSize = 16;

struct ShaderRecord {
  uint8_t type = 0;  // 0 vertex, 1 pixel.
  uint64_t hash = 0;
  std::vector<uint32_t> dwords;  // Big-endian, as in guest memory.

  uint64_t key() const;
};

struct TranslationRecord {
  uint8_t type = 0;
  uint64_t hash = 0;
  uint64_t modification = 0;

  uint64_t key() const;
};

struct PipelineRecord {
  // In place of a pixel shader's hash.
  static constexpr uint64_t kNoPixelShader = 0;
  static constexpr uint64_t kMotionPixelShader = UINT64_MAX;

  uint64_t vertex_hash = 0;
  uint64_t vertex_modification = 0;
  uint64_t pixel_hash = 0;
  uint64_t pixel_modification = 0;
  PipelineState state;  // Its shaders are neither written nor part of the key.

  uint64_t key() const;
};
static_assert(sizeof(PipelineRecord) == 128);

// Records in file order, repeated ones too. Nothing in them has been checked.
struct Records {
  std::vector<ShaderRecord> shaders;
  std::vector<TranslationRecord> translations;
  std::vector<PipelineRecord> pipelines;
};

// Appends the file's records up to the first that is unknown or cut short, and returns the offset
// after the last whole one; 0 when the header is not of this version.
size_t ReadRecords(std::span<const uint8_t> file, Records& records);

// The writer is little-endian.
void WriteHeader(qor::BinaryWriter& out);
void WriteRecord(qor::BinaryWriter& out, const ShaderRecord& record);
void WriteRecord(qor::BinaryWriter& out, const TranslationRecord& record);
void WriteRecord(qor::BinaryWriter& out, const PipelineRecord& record);

}  // namespace prismark::storage
