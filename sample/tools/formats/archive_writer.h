// Resource archives (".plbk") and the documents and textures in them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sample/tools/texture/image.h"

namespace sample {

using Bytes = std::vector<uint8_t>;

struct NamedFile {
  // With forward slashes.
  std::string name;
  Bytes bytes;
};

// Uncompressed, the table of contents is a gzip stream of stored blocks and the data follows as it
// is, which the title reads by itself.
Bytes WriteArchive(const std::vector<NamedFile>& entries, bool compressed = true);

struct Instance {
  struct Field {
    std::string name;
    std::variant<int32_t, float, std::string> value;
  };

  std::string type;
  std::vector<Field> fields;
};

Bytes WriteDocument(const std::vector<Instance>& instances);

enum class ResourceFormat : uint32_t { kDxt1 = 0, kDxt3 = 1, kDxt5 = 2, kArgb = 9, kAlpha = 10 };

Bytes WriteTexture(const Image& image, ResourceFormat format);

// A texture or a sound with the optional prefix before it.
Bytes WithResourcePrefix(Bytes resource);

}  // namespace sample
