// dump_target.cpp -- WriteDump
#include "dump_target.h"

#include <cstdio>

#include "save_debug_bmp.h"

namespace bizcard {

int32_t WriteDump(const DumpTarget& target, const char* name, const uint8_t* raster, int32_t width,
                  int32_t height) {
  switch (target.mode) {
    case DumpMode::kNone:
      return 0;
    case DumpMode::kCurrentDirectory:
      return SaveDebugBmp(name, raster, width, height);
    case DumpMode::kDirectory: {
      // A fixed buffer keeps the dump path free of heap use; a path too long is not written.
      char path[4096];
      int length = std::snprintf(path, sizeof path, "%s/%s",
                                 target.directory != nullptr ? target.directory : ".", name);
      if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
        return 0;
      }
      return SaveDebugBmp(path, raster, width, height);
    }
  }
  return 0;
}

}  // namespace bizcard
