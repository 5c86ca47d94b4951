// The guest's byte orders, numbered as xenos::Endian.

const uint kEndian8In16 = 1u;
const uint kEndian8In32 = 2u;
const uint kEndian16In32 = 3u;

uvec4 Swap8In16(uvec4 words) {
  return ((words & 0x00FF00FFu) << 8u) | ((words & 0xFF00FF00u) >> 8u);
}

// For words that hold two 16-bit values, which only one of the orders affects.
uvec4 EndianSwap16(uvec4 words, uint endian) {
  return endian == kEndian8In16 ? Swap8In16(words) : words;
}

uvec4 EndianSwap32(uvec4 words, uint endian) {
  if (endian == kEndian8In16 || endian == kEndian8In32) words = Swap8In16(words);
  if (endian == kEndian8In32 || endian == kEndian16In32) words = (words << 16u) | (words >> 16u);
  return words;
}
