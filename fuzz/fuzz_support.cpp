// fuzz_support.cpp -- shared pieces of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace bizcard_fuzz {

void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

FrameSize DrawFrameSize(FuzzedDataProvider& data) {
  FrameSize size{};
  switch (data.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:  // around the lower bounds: H below 938, W too small
      size.width = data.ConsumeIntegralInRange<int32_t>(-4, 400);
      size.height = data.ConsumeIntegralInRange<int32_t>(900, 1000);
      break;
    case 1:  // any 32-bit values
      size.width = data.ConsumeIntegral<int32_t>();
      size.height = data.ConsumeIntegral<int32_t>();
      break;
    case 2: {  // widths whose reduced grid leaves the 16-bit range, and their neighbours
      static constexpr int32_t kWide[] = {262141, 262142, 262143, 262144,
                                          std::numeric_limits<int32_t>::max()};
      size.width = kWide[data.ConsumeIntegralInRange<size_t>(0, 4)];
      size.height = data.ConsumeIntegralInRange<int32_t>(-1, 938);
      break;
    }
    default:  // accepted sizes of a few hundred kilobytes to a megabyte
      size.width = data.ConsumeIntegralInRange<int32_t>(2, 1200);
      size.height = data.ConsumeIntegralInRange<int32_t>(938, 1000);
      break;
  }
  const int64_t w = size.width;
  const int64_t h = size.height;
  size.accepted = h >= 938 && w >= 2 && (w + 2) / 4 <= 65536;
  // Frames beyond a few megabytes are not allocated: the library must refuse them or read
  // only what exists, and a real 250 MB frame would make each run take seconds.
  if (w > 0 && h > 0 && w * h <= 4 * 1024 * 1024) {
    size.bytes = static_cast<size_t>(w * h);
  }
  return size;
}

void DrawFrameContent(FuzzedDataProvider& data, uint8_t* frame, int32_t width, int32_t height) {
  const size_t W = static_cast<size_t>(width);
  const size_t H = static_cast<size_t>(height);
  const int mode = data.ConsumeIntegralInRange<int>(0, 3);
  const uint8_t ground = data.ConsumeIntegral<uint8_t>();
  const std::vector<uint8_t> pattern = data.ConsumeBytes<uint8_t>(4096);
  if (pattern.empty()) {
    std::memset(frame, ground, W * H);
    return;
  }
  const size_t n = pattern.size();
  switch (mode) {
    case 0:  // tiled, each row shifted so that the tiles do not line up into stripes
      for (size_t y = 0; y < H; ++y) {
        uint8_t* row = frame + y * W;
        for (size_t x = 0, k = (y * 7) % n; x < W; ++x, k = k + 1 == n ? 0 : k + 1) {
          row[x] = pattern[k];
        }
      }
      break;
    case 1: {  // coarse cells: each pattern byte paints one cell of a grid
      const size_t cell = 8 + static_cast<size_t>(ground % 57);
      const size_t across = (W + cell - 1) / cell;
      for (size_t y = 0; y < H; ++y) {
        uint8_t* row = frame + y * W;
        for (size_t x0 = 0, c = 0; x0 < W; x0 += cell, ++c) {
          std::memset(row + x0, pattern[((y / cell) * across + c) % n], std::min(cell, W - x0));
        }
      }
      break;
    }
    case 2: {  // a uniform ground with rectangles: pattern bytes in fives give x, y, w, h, grey
      std::memset(frame, ground, W * H);
      for (size_t k = 0; k + 5 <= n; k += 5) {
        const size_t x0 = pattern[k] * W / 256;
        const size_t y0 = pattern[k + 1] * H / 256;
        const size_t x1 = std::min(W, x0 + 1 + pattern[k + 2] * W / 512);
        const size_t y1 = std::min(H, y0 + 1 + pattern[k + 3] * H / 512);
        for (size_t y = y0; y < y1; ++y) {
          std::memset(frame + y * W + x0, pattern[k + 4], x1 - x0);
        }
      }
      break;
    }
    default:  // the pattern once from the start, the rest uniform
      std::memset(frame, ground, W * H);
      std::memcpy(frame, pattern.data(), std::min(n, W * H));
      break;
  }
}

ExactBuffer SizedRecord(size_t size, uint8_t fill, const void* values, size_t valuesSize) {
  ExactBuffer record(std::max(size, sizeof(size_t)));
  std::memset(record.bytes.get(), fill, record.size);
  if (values != nullptr) {
    std::memcpy(record.bytes.get(), values, std::min(size, valuesSize));
  }
  std::memcpy(record.bytes.get(), &size, sizeof size);
  return record;
}

InPrivateDirectory::InPrivateDirectory() : previous_(open(".", O_RDONLY | O_DIRECTORY)) {
  char name[] = "/tmp/bizcard-fuzz-XXXXXX";
  if (previous_ < 0 || mkdtemp(name) == nullptr || chdir(name) != 0) {
    Fail(__FILE__, __LINE__, "cannot enter a private directory");
  }
  path_ = name;
}

InPrivateDirectory::~InPrivateDirectory() {
  if (fchdir(previous_) != 0) {
    Fail(__FILE__, __LINE__, "cannot leave the private directory");
  }
  close(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadWholeFile(const char* name, bool* exists) {
  std::vector<uint8_t> content;
  FILE* in = std::fopen(name, "rb");
  *exists = in != nullptr;
  if (in == nullptr) {
    return content;
  }
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
    content.insert(content.end(), chunk, chunk + got);
  }
  std::fclose(in);
  return content;
}

size_t FileCount(const char* dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++n;
  }
  return n;
}

bool OnlyNamed(const char* dir, std::span<const char* const> names) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::none_of(names.begin(), names.end(), [&name](const char* n) { return name == n; })) {
      return false;
    }
  }
  return true;
}

bool SameFiles(const char* a, const char* b) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(a)) {
    names.push_back(entry.path().filename().string());
  }
  size_t others = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(b)) {
    ++others;
  }
  if (names.size() != others) {
    return false;
  }
  for (const std::string& name : names) {
    bool inA = false;
    bool inB = false;
    const std::vector<uint8_t> first = ReadWholeFile((std::string(a) + "/" + name).c_str(), &inA);
    const std::vector<uint8_t> second = ReadWholeFile((std::string(b) + "/" + name).c_str(), &inB);
    if (!inA || !inB || first != second) {
      return false;
    }
  }
  return true;
}

}  // namespace bizcard_fuzz
