// encoded_bytes.cpp -- gathering an encoder's output without letting an exception into C
#include "show/encoded_bytes.h"

#include <new>

namespace bizcard_tool {

void AppendEncodedBytes(void* context, void* data, int size) {
  auto* encoded = static_cast<EncodedBytes*>(context);
  try {
    const auto* first = static_cast<const uint8_t*>(data);
    encoded->bytes.insert(encoded->bytes.end(), first, first + size);
  } catch (const std::bad_alloc&) {
    encoded->failed = true;
  }
}

}  // namespace bizcard_tool
