// dump_target.h -- where an analysis puts its diagnostic bitmaps, and how many it managed
//
// The exports always dump into the current directory under the fixed names. The analysis
// API sends the same files into the caller's directory or writes none at all, and counts
// the files written and failed, which the exports do not look at. The folder is opened once
// a call, at its first dump, so that every file of the call goes into the folder that was
// there then, whatever is renamed while the call runs.
#ifndef BIZCARD_DUMP_TARGET_H
#define BIZCARD_DUMP_TARGET_H

#include <cstdint>

#include "../file_io.h"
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
  FileFailure firstFailure;  // why the first failed file failed; kNone while none has
};

// The folder of one call's dumps: opened at the first dump (a call that writes none opens
// nothing) and closed by CloseDumpFolder when the call ends.
struct DumpFolder {
  OutputFolder folder;
  bool tried;  // the open was tried: its outcome stands for the rest of the call
  bool open;   // and it succeeded
};

struct DumpTarget {
  DumpMode mode;
  const char* directory;         // used with kDirectory only, UTF-8; must exist
  DumpTally* tally = nullptr;    // counts every file tried, when not null
  DumpFolder* folder = nullptr;  // the call's folder; when null, each dump opens its own
};

inline constexpr DumpTarget kDumpsNowhere{DumpMode::kNone, nullptr};
inline constexpr DumpTarget kDumpsInCurrentDirectory{DumpMode::kCurrentDirectory, nullptr};

// `target` with its dumps sharing `folder` (zeroed by the caller) until CloseDumpFolder.
DumpTarget ForOneCall(const DumpTarget& target, DumpFolder* folder);
void CloseDumpFolder(DumpFolder* folder);

// Writes one dump of `raster` through SaveDebugBmpIn, or nothing with kNone, and counts it in
// the tally. Returns 1 when it was written, 0 when not (with kNone too). No analysis looks at
// it.
int32_t WriteDump(const DumpTarget& target, const char* name, const FrameView& raster);

// The same for a packed raster of width x height bytes.
inline int32_t WriteDump(const DumpTarget& target, const char* name, const uint8_t* raster,
                         int32_t width, int32_t height) {
  return WriteDump(target, name, PackedFrame(raster, width, height));
}

}  // namespace bizcard

#endif  // BIZCARD_DUMP_TARGET_H
