// frame_source.cpp -- expanding the operands of `watch` and reading their frames in turn
#include "frame_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace bizcard_tool {
namespace {

namespace fs = std::filesystem;

// A file is taken as a stream when it starts like one, whatever its name.
bool LooksLikeY4m(const std::string& path) {
  // A file that cannot be opened counts as no stream. It is then queued as an image, and the
  // failure comes up when NextFrame tries to load it.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  // Exactly the nine signature bytes with no terminator, hence memcmp rather than a string
  // compare. A shorter file fails the length test.
  char magic[9] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  return got == sizeof magic && std::memcmp(magic, "YUV4MPEG2", sizeof magic) == 0;
}

// Frames in a stream file, from its size and its header; -1 when that cannot be told.
int64_t CountStreamFrames(const std::string& path) {
  std::FILE* file = path == "-" ? nullptr : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return -1;
  }
  int64_t frames = -1;
  Y4mStream stream;
  std::string reason;
  struct stat info {};
  // Only a regular file has a size that tells its length; a pipe, for instance, leaves the count
  // at -1.
  if (OpenY4m(file, &stream, &reason) && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
    const int64_t body =
        static_cast<int64_t>(info.st_size) - static_cast<int64_t>(stream.headerBytes);
    // Integer division drops an incomplete last frame: a body of 2500 bytes with 1000 per frame
    // counts as 2. A header with nothing after it gives 0, which is a known length, unlike -1.
    frames = body > 0 ? body / Y4mFrameBytes(stream) : 0;
  }
  std::fclose(file);
  return frames;
}

// Appends the directory's image files to `items`, without descending into subdirectories. They are
// collected as bare names first, so a listing that fails midway adds nothing.
bool ListDirectory(const std::string& dir, std::vector<SourceItem>* items, std::string* reason) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so an entry whose type cannot be read is skipped instead of ending the
    // listing.
    std::error_code typeError;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !it->is_regular_file(typeError)) {
      continue;
    }
    if (HasImageExtension(name)) {
      names.push_back(name);
    }
  }
  if (ec) {
    *reason = "cannot list directory: " + ec.message();
    return false;
  }
  // Directory order is unspecified, so sorting fixes the frame order. It compares characters, not
  // numbers: "f10.png" comes before "f2.png", so numbered frames need zero padding.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    items->push_back({(fs::path(dir) / name).string(), false});
  }
  return true;
}

}  // namespace

bool OpenFrameSource(const std::vector<std::string>& operands, FrameSource* source,
                     std::string* path, std::string* reason) {
  // Standard input can be read through only once, so a second "-" is refused.
  bool stdinTaken = false;
  for (const std::string& operand : operands) {
    std::error_code ec;
    if (operand == "-") {
      if (stdinTaken) {
        *path = operand;
        *reason = "standard input given more than once";
        return false;
      }
      stdinTaken = true;
      source->items.push_back({operand, true});
    } else if (fs::is_directory(operand, ec)) {
      if (!ListDirectory(operand, &source->items, reason)) {
        *path = operand;
        return false;
      }
    } else {
      // The stream test runs only on named files; "-" was taken as a stream above without reading
      // any of it.
      source->items.push_back({operand, LooksLikeY4m(operand)});
    }
  }
  // The length is known when every item is an image or a stream file of known size.
  int64_t total = 0;
  for (const SourceItem& item : source->items) {
    const int64_t frames = item.stream ? CountStreamFrames(item.path) : 1;
    if (frames < 0) {
      // One unknown length makes the total unknown. Otherwise three images and a 10-frame stream
      // give 13.
      total = -1;
      break;
    }
    total += frames;
  }
  source->knownLength = total;
  return true;
}

SourceStep NextFrame(FrameSource* source, GreyFrame* frame, std::string* label,
                     std::string* reason) {
  for (;;) {
    // An open stream is drained before the next item is taken. Each pass of the loop returns a
    // frame, trouble or the end, or else moves on to another stream or item.
    if (source->inStream) {
      // Taken before the read, so the label carries the number of frames that came before this
      // one.
      const int64_t index = source->y4m.framesRead;
      const Y4mStep step = ReadY4mFrame(&source->y4m, frame, reason);
      if (step == Y4mStep::kFrame) {
        *label = source->streamPath + "#" + std::to_string(index);
        return SourceStep::kFrame;
      }
      // A stream that went wrong has no trustworthy frame boundary left: drop the rest of it.
      if (source->owned != nullptr) {
        std::fclose(source->owned);
        source->owned = nullptr;
      }
      source->inStream = false;
      if (step == Y4mStep::kError) {
        *label = source->streamPath;
        return SourceStep::kTrouble;
      }
      // A stream that ended normally is not reported; the loop goes straight on to the next item.
      continue;
    }
    if (source->next >= source->items.size()) {
      return SourceStep::kEnd;
    }
    // `next` moves on before the item is opened, so after kTrouble the caller can call again and
    // get the following item, not the same failure.
    const SourceItem item = source->items[source->next++];
    *label = item.path == "-" ? "stdin" : item.path;
    if (!item.stream) {
      return LoadGreyImage(item.path, frame, reason) ? SourceStep::kFrame : SourceStep::kTrouble;
    }
    std::FILE* file = stdin;
    if (item.path != "-") {
      file = std::fopen(item.path.c_str(), "rb");
      if (file == nullptr) {
        *reason = std::string("cannot open: ") + std::strerror(errno);
        return SourceStep::kTrouble;
      }
      // `owned` is set only for files opened here. It stays null for standard input, which is
      // therefore never closed.
      source->owned = file;
    }
    source->y4m = Y4mStream{};
    source->streamPath = *label;
    if (!OpenY4m(file, &source->y4m, reason)) {
      if (source->owned != nullptr) {
        std::fclose(source->owned);
        source->owned = nullptr;
      }
      return SourceStep::kTrouble;
    }
    // No frame has been read yet; the next pass reads the first one, and a stream without frames
    // is passed over.
    source->inStream = true;
  }
}

// Abandons the current stream, so that the next NextFrame call starts on the following item.
// Between streams it changes nothing.
void SkipRestOfStream(FrameSource* source) {
  if (source->owned != nullptr) {
    std::fclose(source->owned);
    source->owned = nullptr;
  }
  source->inStream = false;
}

void CloseFrameSource(FrameSource* source) {
  if (source->owned != nullptr) {
    std::fclose(source->owned);
    // Clearing the pointer makes a repeated call harmless, as the file cannot be closed twice.
    source->owned = nullptr;
  }
  source->inStream = false;
}

}  // namespace bizcard_tool
