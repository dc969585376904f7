// frame_source.cpp -- expanding the operands of `watch` and reading their frames in turn
#include "read/frame_source.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "read/native_files.h"

namespace bizcard_tool {
namespace {

namespace fs = std::filesystem;

constexpr char kY4mMagic[] = "YUV4MPEG2";
constexpr size_t kY4mMagicBytes = sizeof kY4mMagic - 1;
// A note on the entries of a directory that were passed over names this many of them.
constexpr size_t kSkippedNamesShown = 5;

// Whether the path names a regular file, told without opening it (a FIFO must not be).
bool IsRegularFile(const std::string& path) {
  FileFacts facts;
  return path != "-" && StatName(path, &facts) && facts.regular;
}

void CloseOwned(FrameSource* source) {
  if (source->owned != nullptr) {
    std::fclose(source->owned);
    source->owned = nullptr;
  }
  source->inStream = false;
}

// A stream file's frames from its size, now that it is open: the figure counted it as one.
void CountStreamFrames(FrameSource* source, std::FILE* file) {
  FileFacts facts;
  if (source->knownLength < 0 || !StatOpenFile(file, &facts) || !facts.regular) {
    source->knownLength = -1;
    return;
  }
  const int64_t body = facts.size - static_cast<int64_t>(source->y4m.headerBytes);
  const int64_t frames = body > 0 ? body / Y4mFrameBytes(source->y4m) : 0;
  source->knownLength += frames - 1;
}

// Whether a followed file is now shorter than what has been read of it: its writer started
// it again, and what lies at the reading position belongs to another stream.
bool WasTruncated(std::FILE* file, std::string* reason) {
#ifdef _WIN32
  const int64_t position = _ftelli64(file);
#else
  const int64_t position = ftello(file);
#endif
  FileFacts facts;
  if (position < 0 || !StatOpenFile(file, &facts) || facts.size >= position) {
    return false;
  }
  *reason = "the file was truncated while it was followed (" + std::to_string(facts.size) +
            " bytes now, " + std::to_string(position) + " read)";
  return true;
}

}  // namespace

bool ListImageDirectory(const std::string& dir, std::vector<std::string>* paths,
                        std::vector<std::string>* skipped, std::string* reason) {
  std::error_code ec;
  std::vector<std::string> names;
  std::vector<std::string> passedOver;
  for (fs::directory_iterator it(PathFromUtf8(dir), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const std::string name = Utf8FromPath(it->path().filename());
    if (name.empty() || name[0] == '.') {
      continue;  // hidden, as ls and the shell's * have it
    }
    if (it->is_regular_file(typeError) && HasImageExtension(name)) {
      names.push_back(name);
    } else {
      passedOver.push_back(it->is_directory(typeError) ? name + "/" : name);
    }
  }
  if (ec) {
    *reason = "cannot list directory: " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  std::sort(passedOver.begin(), passedOver.end());
  for (const std::string& name : names) {
    paths->push_back(Utf8FromPath(PathFromUtf8(dir) / PathFromUtf8(name)));
  }
  skipped->insert(skipped->end(), passedOver.begin(), passedOver.end());
  return true;
}

std::string SkippedNote(const std::vector<std::string>& skipped) {
  const size_t count = skipped.size();
  std::string note =
      "skipped " + std::to_string(count) +
      (count == 1 ? " entry that is not an image file: " : " entries that are not image files: ");
  for (size_t i = 0; i < count && i < kSkippedNamesShown; ++i) {
    if (i > 0) {
      note += ", ";
    }
    note += skipped[i];  // escaped where the note is printed
  }
  if (count > kSkippedNamesShown) {
    note += " and " + std::to_string(count - kSkippedNamesShown) + " more";
  }
  return note;
}

bool OpenFrameSource(const std::vector<std::string>& operands, FrameSource* source,
                     std::string* path, std::string* reason) {
  bool stdinTaken = false;
  for (const std::string& operand : operands) {
    *path = operand;
    if (operand == "-") {
      if (stdinTaken) {
        *reason = "standard input given more than once";
        return false;
      }
      stdinTaken = true;
      source->items.push_back({operand, false});
      continue;
    }
    // Told now, not when its turn comes: a run that cannot read one of its sources would
    // answer for a sequence that is not the one asked about.
    FileFacts facts;
    if (!StatName(operand, &facts) || !CanRead(operand)) {
      *reason = std::string("cannot open: ") + std::strerror(errno);
      return false;
    }
    if (!facts.directory) {
      source->items.push_back({operand, false});
      continue;
    }
    std::vector<std::string> images;
    std::vector<std::string> skipped;
    if (!ListImageDirectory(operand, &images, &skipped, reason)) {
      return false;
    }
    if (!skipped.empty()) {
      source->notes.push_back({operand, SkippedNote(skipped)});
    }
    if (images.empty()) {
      *reason = "no image files in the directory";
      return false;
    }
    for (std::string& image : images) {
      source->items.push_back({std::move(image), true});
    }
  }
  path->clear();
  const bool allFiles =
      std::all_of(source->items.begin(), source->items.end(),
                  [](const SourceItem& item) { return IsRegularFile(item.path); });
  source->knownLength = allFiles ? static_cast<int64_t>(source->items.size()) : -1;
  return true;
}

SourceStep StartItem(FrameSource* source, std::FILE* file, bool owned, const std::string& name,
                     GreyFrame* frame, std::string* label, std::string* reason) {
  *label = name;
  std::string prefix(kY4mMagicBytes, '\0');
  prefix.resize(ReadFollowing(file, prefix.data(), kY4mMagicBytes, source->itemFollow));
  if (prefix != kY4mMagic) {
    const bool read = ReadGreyImage(file, prefix, name, frame, reason);
    if (owned) {
      std::fclose(file);
    }
    return read ? SourceStep::kFrame : SourceStep::kTrouble;
  }
  source->owned = owned ? file : nullptr;
  source->y4m = Y4mStream{};
  source->y4m.follow = source->itemFollow;
  source->streamPath = name;
  if (!OpenY4m(file, prefix, &source->y4m, reason)) {
    CloseOwned(source);
    source->troubleWithoutFrame = true;
    return SourceStep::kTrouble;
  }
  CountStreamFrames(source, file);
  source->inStream = true;
  return NextFrame(source, frame, label, reason);
}

SourceStep NextFrame(FrameSource* source, GreyFrame* frame, std::string* label,
                     std::string* reason) {
  source->troubleWithoutFrame = false;
  if (source->inStream) {
    const int64_t index = source->y4m.framesRead;
    Y4mStep step = Y4mStep::kError;
    try {
      step = ReadY4mFrame(&source->y4m, frame, reason);
    } catch (const std::bad_alloc&) {
      *reason = "out of memory";
    }
    if (step == Y4mStep::kFrame) {
      *label = source->streamPath + "#" + std::to_string(index);
      return SourceStep::kFrame;
    }
    if (source->itemFollow != nullptr && WasTruncated(source->y4m.file, reason)) {
      source->troubleWithoutFrame = step == Y4mStep::kEnd;  // no frame was cut short
      step = Y4mStep::kError;
    }
    // A stream that went wrong has no trustworthy frame boundary left: drop the rest of it.
    CloseOwned(source);
    if (step == Y4mStep::kEnd && index == 0) {
      *reason = "no frames in the YUV4MPEG2 stream";  // a header, then nothing to answer
      source->troubleWithoutFrame = true;
      step = Y4mStep::kError;
    }
    if (step == Y4mStep::kError) {
      *label = source->streamPath;
      return SourceStep::kTrouble;
    }
  }
  if (source->next >= source->items.size()) {
    return SourceStep::kEnd;
  }
  const SourceItem item = source->items[source->next++];
  const std::string name = item.path == "-" ? "stdin" : item.path;
  *label = name;
  std::FILE* file = stdin;
  if (item.path == "-") {
    MakeBinary(stdin);
  } else if (item.listed) {
    // A directory's entry may have become a FIFO or a device since it was listed.
    file = OpenRegularFile(item.path, reason);
    if (file == nullptr) {
      return SourceStep::kTrouble;
    }
  } else {
    file = OpenFile(item.path, "rb");
    if (file == nullptr) {
      *reason = std::string("cannot open: ") + std::strerror(errno);
      return SourceStep::kTrouble;
    }
  }
  // Only the last item can still be growing: the frames of any after it would wait.
  FileFacts facts;
  source->itemFollow = source->follow != nullptr && source->next == source->items.size() &&
                               StatOpenFile(file, &facts) && facts.regular
                           ? source->follow
                           : nullptr;
  if (source->itemFollow != nullptr) {
    source->itemFollow->lastData = std::chrono::steady_clock::now();
  }
  return StartItem(source, file, file != stdin, name, frame, label, reason);
}

void SkipRestOfStream(FrameSource* source) {
  CloseOwned(source);
}

void CloseFrameSource(FrameSource* source) {
  CloseOwned(source);
}

}  // namespace bizcard_tool
