// input_course.cpp -- reading an input, and the dump place of its call
#include "ask/input_course.h"

#include <filesystem>

#include "read/frame_source.h"
#include "read/grey_image.h"
#include "read/native_files.h"
#include "show/output.h"
#include "show/report.h"

namespace bizcard_tool {

// Order is kept: operands `a.png dir b.png` give a.png, then the images of dir as
// ListImageDirectory returned them, then b.png. A directory that fails adds nothing to the list,
// and the remaining operands are still expanded.
std::vector<NamedInput> ExpandInputs(const ToolOptions& options, bool* trouble) {
  std::vector<NamedInput> files;
  for (const std::string& operand : options.operands) {
    std::error_code ec;
    // "-" is tested first, so standard input is never looked up as a path. With `ec` a failed
    // lookup does not throw but counts as no directory, so a missing path stays in the list and is
    // reported when it is loaded.
    if (operand == "-" || !std::filesystem::is_directory(PathFromUtf8(operand), ec)) {
      files.push_back({operand, false});
      continue;
    }
    std::vector<std::string> images;
    std::vector<std::string> skipped;
    std::string reason;
    if (ListImageDirectory(operand, &images, &skipped, &reason)) {
      if (!skipped.empty()) {
        ReportError(operand, SkippedNote(skipped));
      }
      for (std::string& image : images) {
        // Marking the name as listed makes LoadInput take the regular-file reader. Moving the
        // strings out leaves the length of `images` unchanged, so the empty test below still
        // holds.
        files.push_back({std::move(image), true});
      }
      if (!images.empty()) {
        continue;
      }
      reason = "no image files in the directory";
    }
    ReportError(operand, reason);
    PrintJsonError(
        options, "\"command\":" + JsonString(options.command) + ",\"file\":" + JsonString(operand),
        reason);
    *trouble = true;
  }
  return files;
}

void ReportInputTrouble(const ToolOptions& options, const std::string& subject,
                        const std::string& members, const std::string& reason) {
  ReportError(subject, reason);
  PrintJsonError(options, members, reason);
}

bool LoadInput(const std::string& path, bool listed, GreyFrame* frame, std::string* reason) {
  return listed ? LoadRegularImage(path, frame, reason) : LoadGreyImage(path, frame, reason);
}

// Wraps the path in a source of one item and takes a single step from it. The source is closed
// before the step is judged, so success and failure both release it.
bool LoadFirstFrame(const std::string& path, bool listed, GreyFrame* frame, std::string* reason) {
  FrameSource source;
  source.items.push_back({path, listed});
  std::string label;
  const SourceStep step = NextFrame(&source, frame, &label, reason);
  CloseFrameSource(&source);
  return step == SourceStep::kFrame;
}

bool LoadPair(const ToolOptions& options, const std::string& command, GreyFrame (&frames)[2],
              std::string (*refusal)(const GreyFrame&)) {
  std::string reasons[2];
  bool loaded[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    // Operands 0 and 1 are read without a check, so the caller must have made sure that there are
    // two.
    const std::string& path = options.operands[i];
    std::error_code ec;
    if (path != "-" && std::filesystem::is_directory(PathFromUtf8(path), ec)) {
      reasons[i] = "is a directory; '" + options.command + "' compares two image files";
    } else {
      loaded[i] = LoadInput(path, false, &frames[i], &reasons[i]);
    }
  }
  if (loaded[0] && loaded[1]) {
    return true;
  }
  for (int i = 0; i < 2; ++i) {
    // Reached when at least one file failed. If the first is unreadable and the second loaded, the
    // first is reported with its read error and the second only if `refusal` returns a text.
    const std::string reason = loaded[i] ? refusal(frames[i]) : reasons[i];
    if (!reason.empty()) {
      ReportInputTrouble(options, options.operands[i],
                         command + ",\"file\":" + JsonString(options.operands[i]), reason);
    }
  }
  return false;
}

DumpPlace OpenDumpPlace(const ToolOptions& options, long long index, bool makeDirectory) {
  DumpPlace place;
  place.folder.path = options.dumpsDir;
  if (!options.dumps) {
    return place;
  }
  // Index 12 gets a folder of its own. With kIntoDumpDirectory and no `makeDirectory`, neither
  // branch runs and `ready` keeps its default of true, since DIR was prepared earlier.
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
    // `made` is filled only when OpenDumpPlace prepared DIR itself, so for an input with its own
    // folder this list is empty.
    RemoveMadeDirectories(place.made);
  } else if (place.own) {
    // An own folder that could not be made is passed on too, with its reason, although its call
    // ran without a dump target.
    CountFolder(tally, place.ready, place.folder.path, place.reason);
  }
}

int AnswerEachFile(const ToolOptions& options, FileRun* run,
                   const std::function<void(const NamedInput&, long long)>& answer) {
  // Trouble met while expanding stays in `run`, so the command ends in trouble even if every file
  // found is answered.
  const std::vector<NamedInput> files = ExpandInputs(options, &run->trouble);
  // Tested on the expanded list, since one directory operand can yield several images, and before
  // any dump directory is made or any file asked.
  if (options.overlay && files.size() > 1) {
    ReportError(options.operands[0],
                "--overlay takes one image; the directory holds " + std::to_string(files.size()));
    return kExitTrouble;
  }
  if (options.dumps) {
    std::string reason;
    if (!PrepareDumpDirectory(options.dumpsDir, &reason)) {
      ReportError(options.dumpsDir, reason);
      return kExitTrouble;
    }
  }
  // Three images get indexes 0, 1 and 2 and a folder each; a lone image gets kIntoDumpDirectory
  // and dumps into DIR.
  const bool perFileDumps = files.size() > 1;
  // Output is flushed before each file, and a failed flush ends the loop, so no more images are
  // read and asked once their answers cannot be delivered.
  for (size_t i = 0; i < files.size() && FlushOutput(); ++i) {
    answer(files[i], perFileDumps ? static_cast<long long>(i) : kIntoDumpDirectory);
  }
  if (!ReportDumps(options, run->tally)) {
    run->trouble = true;
  }
  // Trouble comes first, then no, then yes: files answered yes, no and unreadable together give
  // kExitTrouble.
  return run->trouble ? kExitTrouble : run->anyNo ? kExitNo : kExitYes;
}

}  // namespace bizcard_tool
