// dump_target.h -- where an analysis puts its diagnostic bitmaps
//
// The exports always dump into the current directory under the fixed names. The project's
// own tools may send the same files into another directory, or write none at all.
#ifndef BIZCARD_DUMP_TARGET_H
#define BIZCARD_DUMP_TARGET_H

#include <cstdint>

namespace bizcard {

enum class DumpMode : uint8_t {
  kNone,              // write nothing (benchmarks, tools that want only the figures)
  kCurrentDirectory,  // the fixed names, as they are: what the exports do
  kDirectory,         // the fixed names inside `directory`
};

struct DumpTarget {
  DumpMode mode;
  const char* directory;  // used with kDirectory only; must exist
};

inline constexpr DumpTarget kDumpsNowhere{DumpMode::kNone, nullptr};
inline constexpr DumpTarget kDumpsInCurrentDirectory{DumpMode::kCurrentDirectory, nullptr};

// Writes one dump through SaveDebugBmp, or nothing with kNone. The result is SaveDebugBmp's
// (1 written, 0 not); with kNone it is 0. No analysis looks at it.
int32_t WriteDump(const DumpTarget& target, const char* name, const uint8_t* raster, int32_t width,
                  int32_t height);

}  // namespace bizcard

#endif  // BIZCARD_DUMP_TARGET_H
