// dump_target.h -- where an analysis puts its diagnostic bitmaps, and how many it managed
//
// The exports always dump into the current directory under the fixed names. The analysis
// API sends the same files into the caller's directory or writes none at all, and counts
// the files written and failed, which the exports do not look at.
#ifndef BIZCARD_DUMP_TARGET_H
#define BIZCARD_DUMP_TARGET_H

#include <cstdint>

#include "../frame_view.h"

namespace bizcard {

enum class DumpMode : uint8_t {
  kNone,              // write nothing (benchmarks, callers that want only the figures)
  kCurrentDirectory,  // the fixed names, as they are: what the exports do
  kDirectory,         // the fixed names inside `directory`
};

// Files written and failed by one call.
struct DumpTally {
  int32_t written;
  int32_t failed;
};

struct DumpTarget {
  DumpMode mode;
  const char* directory;       // used with kDirectory only, UTF-8; must exist
  DumpTally* tally = nullptr;  // counts every file tried, when not null
};

inline constexpr DumpTarget kDumpsNowhere{DumpMode::kNone, nullptr};
inline constexpr DumpTarget kDumpsInCurrentDirectory{DumpMode::kCurrentDirectory, nullptr};

// Writes one dump of `raster` through SaveDebugBmp, or nothing with kNone, and counts it in
// the tally. The result is SaveDebugBmp's (1 written, 0 not); with kNone it is 0. No analysis
// looks at it. A directory path that does not fit the writer's fixed buffer is a failed dump.
int32_t WriteDump(const DumpTarget& target, const char* name, const FrameView& raster);

// The same for a packed raster of width x height bytes.
inline int32_t WriteDump(const DumpTarget& target, const char* name, const uint8_t* raster,
                         int32_t width, int32_t height) {
  return WriteDump(target, name, PackedFrame(raster, width, height));
}

}  // namespace bizcard

#endif  // BIZCARD_DUMP_TARGET_H
