#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "qor/graphics/guest/fetch_constants.h"
#include "qor/graphics/guest/register_numbers.h"
#include "qor/graphics/guest/registers.h"
#include "qor/graphics/guest/words.h"

namespace qor::graphics {

// The values of the guest GPU's registers in host byte order, all zero at first. Indexes are not
// checked: whoever takes one from the guest compares it with kRegisterCount.
class RegisterFile {
 public:
  static constexpr uint32_t kRegisterCount = regno::kRegisterCount;

  // Empty for a register without a name.
  static std::string GetRegisterName(uint32_t index);

  uint32_t& operator[](uint32_t index) { return values[index]; }
  const uint32_t& operator[](uint32_t index) const { return values[index]; }

  // Get<reg::RB_SURFACE_INFO>(), Get<float>(regno::RB_ALPHA_REF).
  template <typename Record>
  Record Get(uint32_t index = Record::register_index) const {
    return FromWords<Record>(&values[index]);
  }

  template <typename Record>
  void Set(uint32_t index, const Record& record) {
    std::ranges::copy(ToWords(record), &values[index]);
  }

  template <typename Record>
  void Set(const Record& record) {
    Set(Record::register_index, record);
  }

  xenos::yu_gpu_vertex_fetch_t GetVertexFetch(uint32_t n) const {
    return Get<xenos::yu_gpu_vertex_fetch_t>(regno::VertexFetchConstant(n));
  }
  xenos::yu_gpu_texture_fetch_t GetTextureFetch(uint32_t n) const {
    return Get<xenos::yu_gpu_texture_fetch_t>(regno::TextureFetchConstant(n));
  }
  std::array<float, 4> GetFloatConstant(uint32_t n) const {
    return Get<std::array<float, 4>>(regno::FloatConstant(n));
  }
  xenos::yu_gpu_memexport_stream_t GetMemExportStream(uint32_t float_constant) const {
    return Get<xenos::yu_gpu_memexport_stream_t>(regno::FloatConstant(float_constant));
  }
  bool GetBoolConstant(uint32_t n) const {
    return ((values[regno::kBoolConstants.first + n / 32] >> (n % 32)) & 1) != 0;
  }
  xenos::LoopConstant GetLoopConstant(uint32_t n) const {
    return Get<xenos::LoopConstant>(regno::kLoopConstants.first + n);
  }

  std::array<uint32_t, kRegisterCount> values{};
};

}  // namespace qor::graphics
