// fuzz_support.h -- what the fuzz targets share: checks, frame sizes and contents drawn from
// the fuzzer's bytes, buffers of exactly the size asked, and a private working directory.
#ifndef BIZCARD_FUZZ_SUPPORT_H
#define BIZCARD_FUZZ_SUPPORT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace bizcard_fuzz {

// Prints what failed and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* file, int line, const char* what);
#define FUZZ_CHECK(condition)                               \
  do {                                                      \
    if (!(condition)) {                                     \
      ::bizcard_fuzz::Fail(__FILE__, __LINE__, #condition); \
    }                                                       \
  } while (0)

// A heap block of exactly `size` bytes (0 allowed, still a distinct pointer), so that the
// sanitizer catches a read one byte past it.
struct ExactBuffer {
  explicit ExactBuffer(size_t count) : bytes(new uint8_t[count]), size(count) {}
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
};

// A record as a caller hands it over: a block of `size` bytes (at least a size_t, which the
// call reads first) filled with `fill`, as much of `values` (`valuesSize` bytes) as fits over
// it, and `size` in its leading struct_size.
ExactBuffer SizedRecord(size_t size, uint8_t fill, const void* values = nullptr,
                        size_t valuesSize = 0);

struct FrameSize {
  int32_t width;
  int32_t height;
  bool accepted;  // the library judges it (H >= 938, W >= 2, (W + 2) / 4 <= 65536)
  size_t bytes;   // W x H when that is a sensible allocation, else 0
};

// Mostly sizes inside the accepted range (W 2..1200, H 938..1000), and in a fraction of runs
// sizes just below it, negative, zero or absurdly large.
FrameSize DrawFrameSize(FuzzedDataProvider& data);

// Fills `frame` (width x height) from the fuzzer's bytes in one of a few ways: tiled bytes,
// coarse blocks (rectangles with edges, which the presence analysis looks for), or bytes
// with noise on a uniform ground.
void DrawFrameContent(FuzzedDataProvider& data, uint8_t* frame, int32_t width, int32_t height);

// While it lives, a fresh temporary directory is the current one, so that the exports' dumps
// land there. Afterwards the old one comes back (libFuzzer's relative corpus and artifact
// paths keep working) and the directory is removed with what it holds.
class InPrivateDirectory {
 public:
  InPrivateDirectory();
  ~InPrivateDirectory();
  InPrivateDirectory(const InPrivateDirectory&) = delete;
  InPrivateDirectory& operator=(const InPrivateDirectory&) = delete;

 private:
  int previous_;
  std::string path_;
};

// Whole content of a file; `exists` tells whether it could be opened.
std::vector<uint8_t> ReadWholeFile(const char* name, bool* exists);

// The entries of a directory.
size_t FileCount(const char* dir);

// Whether every entry of a directory bears one of `names`.
bool OnlyNamed(const char* dir, std::span<const char* const> names);

// Whether two directories hold the same names with the same bytes.
bool SameFiles(const char* a, const char* b);

}  // namespace bizcard_fuzz

#endif  // BIZCARD_FUZZ_SUPPORT_H
