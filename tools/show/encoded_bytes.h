// encoded_bytes.h -- what the image writers hand over, gathered in memory
#ifndef BIZCARD_TOOL_ENCODED_BYTES_H
#define BIZCARD_TOOL_ENCODED_BYTES_H

#include <cstdint>
#include <vector>

namespace bizcard_tool {

struct EncodedBytes {
  std::vector<uint8_t> bytes;
  bool failed = false;  // memory ran out: `bytes` is not the whole file
};

// The callback for stb's stbi_write_*_to_func, `context` an EncodedBytes: appends one piece
// (PNG comes in one, JPEG and BMP in many). It is called from C code, so it never throws.
void AppendEncodedBytes(void* context, void* data, int size);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_ENCODED_BYTES_H
