// dump_target.cpp -- WriteDump
#include "dump_target.h"

#include <cstddef>
#include <cstdio>

#include "save_debug_bmp.h"

namespace bizcard {
namespace {

// The longest dump path, terminator included: a fixed buffer keeps the dump path free of
// heap use.
inline constexpr size_t kMaxDumpPath = 4096;

int32_t Save(const DumpTarget& target, const char* name, const FrameView& raster) {
  if (target.mode == DumpMode::kCurrentDirectory) {
    return SaveDebugBmp(name, raster);
  }
  char path[kMaxDumpPath];
  const int length = std::snprintf(path, sizeof path, "%s/%s",
                                   target.directory != nullptr ? target.directory : ".", name);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    return 0;
  }
  return SaveDebugBmp(path, raster);
}

}  // namespace

int32_t WriteDump(const DumpTarget& target, const char* name, const FrameView& raster) {
  if (target.mode == DumpMode::kNone) {
    return 0;
  }
  const int32_t written = Save(target, name, raster);
  if (target.tally != nullptr) {
    ++(written != 0 ? target.tally->written : target.tally->failed);
  }
  return written;
}

}  // namespace bizcard
