// input_course.h -- the steps every input of a command takes
//
// Each command (`in`, `change`, `still`, `watch`) takes its inputs along one course: read
// (a failure named, and with --json an object of its own), luma prepared, a dump place
// opened, the library asked, a refused call's folders taken away, the bitmaps tallied and
// the answer printed. The steps that are the same for every command are here; each command
// lists them in that order around its own question and answer line.
#ifndef BIZCARD_TOOL_INPUT_COURSE_H
#define BIZCARD_TOOL_INPUT_COURSE_H

#include <functional>
#include <string>
#include <vector>

#include "ask/dump_tally.h"
#include "read/grey_frame.h"
#include "show/tool_options.h"

namespace bizcard_tool {

// An input that could not be read or taken: `reason` on standard error after `subject`, and
// with --json an object of `members` (the command and the input) carrying it.
void ReportInputTrouble(const ToolOptions& options, const std::string& subject,
                        const std::string& members, const std::string& reason);

// A file of `in` or `locate`, and whether it was found in a directory rather than named.
struct NamedInput {
  std::string path;
  bool listed;
};

// The files of `in` and `locate`: each operand, a directory's image files in its place. A
// directory that cannot be listed or holds no image is reported (with --json an object of
// options.command), as a file that cannot be read is, and sets `trouble`.
std::vector<NamedInput> ExpandInputs(const ToolOptions& options, bool* trouble);

// What `in` and `locate` count over their files: trouble, a file answered no, the bitmaps.
struct FileRun {
  bool trouble = false;
  bool anyNo = false;
  DumpTally tally;
};

// The course of `in` and `locate` over their files: the operands expanded, --overlay refused
// with more than one image, the dump directory prepared, `answer` called for each file with
// its dump index (kIntoDumpDirectory, or its place when there are several, so none
// overwrites another's), the dumps reported. Returns the exit status from `run`.
int AnswerEachFile(const ToolOptions& options, FileRun* run,
                   const std::function<void(const NamedInput&, long long)>& answer);

// Reads the image `path` ("-" for standard input; only a regular file when `listed`, a name
// found in a directory rather than given). False with `reason` when it cannot.
bool LoadInput(const std::string& path, bool listed, GreyFrame* frame, std::string* reason);

// The same, and a YUV4MPEG2 stream gives its first frame (`locate` takes a clip's first
// picture as it takes an image).
bool LoadFirstFrame(const std::string& path, bool listed, GreyFrame* frame, std::string* reason);

// Reads both files of a pair (the first two operands), the second even when the first fails,
// so that every bad file is named at once; a directory holds frames in an order, not a
// pair. False when the pair cannot be asked about: each bad file named, and a frame that
// `refusal` says the library would not take ("" when it would) named with it. `command` is
// the JSON member naming the command.
bool LoadPair(const ToolOptions& options, const std::string& command, GreyFrame (&frames)[2],
              std::string (*refusal)(const GreyFrame&));

// Where one input's call dumps: nowhere without --dumps, DIR itself, or a folder of the
// input's own, DIR/000012.
struct DumpPlace {
  DumpFolder folder;              // where the call dumps: DIR, or DIR/000012
  bool own = false;               // a folder of the input's own, counted in the tally
  std::vector<std::string> made;  // directories made for DIR itself, for this input
  bool ready = true;              // false when the folder could not be made
  std::string reason;             // why not
};

// No folder of its own: an input that dumps into DIR itself.
inline constexpr long long kIntoDumpDirectory = -1;

// Opens the dump place of input `index` (DIR/000012), or with kIntoDumpDirectory DIR
// itself, which `makeDirectory` makes here when it is missing (else the command made it).
DumpPlace OpenDumpPlace(const ToolOptions& options, long long index, bool makeDirectory);

// The directory to hand the library: NULL without --dumps or when the place is not ready.
// The call is asked all the same: a frame the library refuses is named as such.
const char* DumpTarget(const ToolOptions& options, const DumpPlace& place);

// After the call: one refused before it `started` leaves no folder behind; a folder of the
// input's own is counted, made or not.
void CloseDumpPlace(const DumpPlace& place, bool started, DumpTally* tally);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_INPUT_COURSE_H
