// input_course.cpp -- reading an input, and the dump place of its call
#include "ask/input_course.h"

#include "read/grey_image.h"
#include "show/output.h"

namespace bizcard_tool {

void ReportInputTrouble(const ToolOptions& options, const std::string& subject,
                        const std::string& members, const std::string& reason) {
  ReportError(subject, reason);
  PrintJsonError(options, members, reason);
}

bool LoadInput(const std::string& path, bool listed, GreyFrame* frame, std::string* reason) {
  return listed ? LoadRegularImage(path, frame, reason) : LoadGreyImage(path, frame, reason);
}

DumpPlace OpenDumpPlace(const ToolOptions& options, long long index, bool makeDirectory) {
  DumpPlace place;
  place.folder.path = options.dumpsDir;
  if (!options.dumps) {
    return place;
  }
  if (index != kIntoDumpDirectory) {
    place.own = true;
    place.ready = MakeIndexedDumpFolder(options.dumpsDir, index, &place.folder, &place.reason);
  } else if (makeDirectory) {
    place.ready = PrepareDumpDirectory(options.dumpsDir, &place.reason, &place.made);
  }
  return place;
}

const char* DumpTarget(const ToolOptions& options, const DumpPlace& place) {
  return place.ready ? DumpDirectoryFor(options, place.folder.path) : nullptr;
}

void CloseDumpPlace(const DumpPlace& place, bool started, DumpTally* tally) {
  if (!started) {
    RemoveDumpFolder(place.folder);
    RemoveMadeDirectories(place.made);
  } else if (place.own) {
    CountFolder(tally, place.ready, place.folder.path, place.reason);
  }
}

}  // namespace bizcard_tool
