// api_support.h -- frames, layouts and runs for the tests of the analysis API
//
// The API tests hold the bizcard_ functions against the exports and against themselves:
// the same pixels in another layout, another thread or another record must give the same
// status, answer, figures and dump bytes. The frames come from the scene makers of the
// other tests; a layout puts a packed grey frame's pixels into padded, bottom-up or packed
// YUV storage of exactly the size the descriptor spans, with noise in every byte that is
// not a pixel, so that reading one shows in the figures or under a sanitizer.
#ifndef BIZCARD_API_SUPPORT_H
#define BIZCARD_API_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bizcard_analysis.h"

namespace bizcard_api_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A packed grey frame.
struct Grey {
  int32_t width;
  int32_t height;
  Bytes pixels;
};

inline bizcard_frame Packed(const Grey& grey) {
  return bizcard_packed_frame(grey.pixels.data(), grey.width, grey.height);
}

// A descriptor of any figures, for the refusals: whether the call takes them is the point.
inline bizcard_frame Described(const uint8_t* pixels, int W, int H, ptrdiff_t stride, int step) {
  bizcard_frame frame;
  frame.pixels = pixels;
  frame.width = W;
  frame.height = H;
  frame.stride = stride;
  frame.step = step;
  return frame;
}

// Guard entries of a result array: bytes no call may write.
inline constexpr uint8_t kGuard = 0x5a;
template <class T>
bool Untouched(const T* items, size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(items);
  return std::all_of(bytes, bytes + count * sizeof(T), [](uint8_t b) { return b == kGuard; });
}

// A little-endian 32-bit field of a bitmap's header.
inline uint32_t Little32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

enum class Layout {
  kPacked,          // stride = width, step 1, in a block of exactly width x height
  kPadOne,          // stride = width + 1
  kPad64,           // stride = width + 64
  kSubRectangle,    // a window into a larger image, at an odd offset
  kBottomUp,        // the rows in reverse order in memory, stride = -width
  kBottomUpPadded,  // reversed and padded, stride = -(width + 3)
  kYuyv,            // the luma of packed YUYV: step 2, pixels at the first byte
  kUyvy,            // the luma of packed UYVY: step 2, pixels one byte in
};

inline constexpr Layout kLayouts[] = {
    Layout::kPacked,   Layout::kPadOne,         Layout::kPad64, Layout::kSubRectangle,
    Layout::kBottomUp, Layout::kBottomUpPadded, Layout::kYuyv,  Layout::kUyvy};

const char* LayoutName(Layout layout);

// A frame's pixels laid out in storage of their own. Not copyable: the descriptor points
// into the storage.
class LaidOut {
 public:
  LaidOut(const Grey& grey, Layout layout, uint32_t seed);
  LaidOut(const LaidOut&) = delete;
  LaidOut& operator=(const LaidOut&) = delete;
  LaidOut(LaidOut&&) = default;
  LaidOut& operator=(LaidOut&&) = default;

  bizcard_frame frame() const;

 private:
  Bytes storage_;
  size_t offset_ = 0;  // of the top row's first pixel in the storage
  int32_t width_ = 0;
  int32_t height_ = 0;
  ptrdiff_t stride_ = 0;
  int step_ = 1;
};

// Room for every component of the scenes here.
inline constexpr size_t kManyBoxes = 4096;

struct PresenceRun {
  bizcard_status status;
  bizcard_presence_result result;
  std::vector<bizcard_box> boxes;  // the boxes written
};

// bizcard_presence with dumps into `dumpDirectory` (none for nullptr) and an array of
// `capacity` boxes.
PresenceRun RunPresence(const bizcard_frame& frame, const char* dumpDirectory,
                        size_t capacity = kManyBoxes);

enum class Comparison { kChange, kStill };

struct CompareRun {
  bizcard_status status;
  bizcard_compare_result result;
};

CompareRun RunCompare(Comparison comparison, const bizcard_frame& current,
                      const bizcard_frame& previous, const char* dumpDirectory);

// Every figure of two runs, and the dump counts when `dumpCounts`; `what` names the case.
void ExpectSamePresence(const PresenceRun& actual, const PresenceRun& expected, bool dumpCounts,
                        const std::string& what);
void ExpectSameCompare(const CompareRun& actual, const CompareRun& expected, bool dumpCounts,
                       const std::string& what);

// The regular files of a directory, by name.
using Files = std::map<std::string, Bytes>;
Files ReadFiles(const fs::path& dir);
void ExpectSameFiles(const Files& actual, const Files& expected, const std::string& what);

// ---------------------------------------------------------------------------------------
// The frames the API is held against the exports on.

struct PresenceCase {
  std::string name;
  Grey frame;
  int outcome;  // the bizcard_presence_outcome it was built to reach
};

// Every way out of the presence course, the narrowest widths and random card scenes.
std::vector<PresenceCase> PresenceCases();

struct PairCase {
  std::string name;
  Grey current;
  Grey previous;
};

// Changed, unchanged and moved pairs, block pairs, windows empty and one column wide, and
// random pairs of a card that moved.
std::vector<PairCase> PairCases();

// Runs `call` with `dir` (made here) as the current directory, where the exports dump.
template <class Call>
auto InDirectory(const fs::path& dir, Call call) {
  const fs::path here = fs::current_path();
  fs::create_directories(dir);
  fs::current_path(dir);
  const auto result = call();
  fs::current_path(here);
  return result;
}

}  // namespace bizcard_api_test

#endif  // BIZCARD_API_SUPPORT_H
