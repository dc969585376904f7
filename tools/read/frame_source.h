// frame_source.h -- the frames of `bizcard watch`, one after another
//
// A source is a list of items: files, directories of image files (taken in name order) and
// "-" for standard input. Each item is opened once, when its turn comes, and its first bytes
// decide what it is: a YUV4MPEG2 stream or one image. So pipes, FIFOs, /dev/stdin and
// process substitution work like files. Frames come out in order; an item that cannot be
// read is reported and the walk goes on with the next one.
#ifndef BIZCARD_TOOL_FRAME_SOURCE_H
#define BIZCARD_TOOL_FRAME_SOURCE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "read/grey_image.h"
#include "read/y4m_reader.h"

namespace bizcard_tool {

struct SourceItem {
  std::string path;  // "-" for standard input
  bool listed;       // found in a directory: must be a regular file, opened without blocking
};

// Something to tell the user about an operand that is not an error: "DIR: skipped ...".
struct SourceNote {
  std::string path;
  std::string note;
};

struct FrameSource {
  std::vector<SourceItem> items;
  size_t next = 0;             // the item to open next
  bool inStream = false;       // a stream is open and has frames left
  std::FILE* owned = nullptr;  // the open stream's file when we opened it
  Y4mStream y4m;
  std::string streamPath;
  // Frames in all, or -1 when that cannot be told (an item is a pipe or a device). Items
  // not opened yet count as one frame; the figure grows when a stream file is opened.
  int64_t knownLength = -1;
  std::vector<SourceNote> notes;  // from OpenFrameSource, for the caller to print
  // With --follow: how the last item is waited on when it is a regular file, which may
  // still be growing. Not owned.
  Follow* follow = nullptr;
  Follow* itemFollow = nullptr;  // `follow` while the last item is open, else nullptr
  // After kTrouble: whether it concerned no frame at all (a stream refused at its header or
  // holding none), so that the caller counts no frame for it.
  bool troubleWithoutFrame = false;
};

// The image files of `dir` (by their extensions, hidden ones left out) into `paths`, in
// name order, and the names of the other entries, sorted, into `skipped` (a directory's
// with a '/'). Reads no file. False, with `reason`, when the directory cannot be listed.
bool ListImageDirectory(const std::string& dir, std::vector<std::string>* paths,
                        std::vector<std::string>* skipped, std::string* reason);

// "skipped 2 entries that are not image files: notes.txt, raw/", the first few named.
std::string SkippedNote(const std::vector<std::string>& skipped);

// Builds the item list from the command line operands, opening none of them but making
// sure each can be read. Fails (with `path` and `reason` of the offending operand) when an
// operand is unusable: missing or unreadable, a directory that cannot be listed or holds
// no image file, or standard input named twice. Directories' skipped entries go to `notes`.
bool OpenFrameSource(const std::vector<std::string>& operands, FrameSource* source,
                     std::string* path, std::string* reason);

enum class SourceStep : uint8_t {
  kFrame,    // `frame` holds the next frame
  kTrouble,  // one frame or item could not be read: `reason`; call again for the rest
  kEnd,      // nothing left
};

// `label` names where the frame came from: the file, or "stream#index" for stream frames.
// After kTrouble, `label` names the file or stream that failed.
SourceStep NextFrame(FrameSource* source, GreyFrame* frame, std::string* label,
                     std::string* reason);

// What NextFrame does with an item once it has opened it: reads its first bytes, then the
// image, or the stream's header and first frame (its other frames come from NextFrame).
// With `owned` the source closes `file` when done with it, else the caller does, after the
// stream's last frame.
// `name` is the item's label; `label` is set as NextFrame sets it.
SourceStep StartItem(FrameSource* source, std::FILE* file, bool owned, const std::string& name,
                     GreyFrame* frame, std::string* label, std::string* reason);

// Drops the frames left in the stream being read, e.g. when its frame size is refused.
void SkipRestOfStream(FrameSource* source);

void CloseFrameSource(FrameSource* source);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_FRAME_SOURCE_H
