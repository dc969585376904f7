// bizcard_bench.cpp -- what a call costs, against the least that its work allows
//
// For each export and frame size it times:
//   Export        the exported function, dumping into the current directory, in steady state:
//                 the files of the previous call are there, as for a capture program's loop;
//   FirstCall     the same with no dump file present (they are removed, untimed, before each);
//   Analysis      the same analysis with no dumps;
//   Dumps         SaveDebugBmp of the rasters the export dumps, and nothing else, in a private
//                 folder, where the file layer rewrites each file in place;
//   SharedDumps   the same in a shared folder, where it writes each file under a temporary
//                 name and renames it over the dump's name;
//   ReadFloor     reading every byte the analysis must read, and nothing else;
//   InPlaceFloor  rewriting the existing files of the same names and sizes in place from
//                 ready buffers: open without truncating, one write, set the length;
//   RenameFloor   in the shared folder, replacing the existing files from ready buffers by a
//                 new file each: create a temporary name exclusively, one write, close, rename
//                 it over the name;
//   TruncFloor    the naive writer: create-or-truncate the existing files, one write each;
//   CreateFloor   creating the same files where none exists, one write each.
// Everything but SharedDumps and RenameFloor runs in the private folder (mode 0755), the
// two of them in the shared one (mode 0775, group-writable and not sticky); the modes are
// set explicitly, whatever the umask, since they decide how the file layer writes. The file
// figures are taken on two file systems: tmpfs (/dev/shm) and the disk that holds the build
// (a fresh directory beside the benchmark program). A series over the width at H = 1080
// shows how the cost grows with the frame. After the run a summary of the medians gives the
// ratios against the floors, two tables a file system: the calls, and the dumps of either
// way beside their floors.
// The card locator (bizcard_locate, no dumps) is timed on a frame with a card and on the
// empty desk, at the presence sizes, at a webcam's 640 x 480 and at 320 x 240, and reports its
// working memory: the peak of the bytes it holds through the library's heap during one call,
// in a table of its own beside the presence analysis.
// The motion measure (bizcard_motion, no dumps) is timed at the presence sizes on the
// comparisons' pair, where a card moved, and on a still pair of fresh noise, with its peak
// working memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis.h"
#include "bizcard.h"
#include "bizcard_analysis.h"
#include "diag/save_debug_bmp.h"
#include "geometry.h"
#include "scenes.h"
#include "test_hooks.h"
#include "wider_vectors.h"

#if defined(__GNUC__)
#define BENCH_NOINLINE __attribute__((noinline))
#else
#define BENCH_NOINLINE
#endif

namespace {

using bizcard_bench::ScenePair;

enum class Kind : uint8_t { kChange, kStill, kPresence };
inline constexpr Kind kKinds[] = {Kind::kChange, Kind::kStill, Kind::kPresence};

enum class Disk : uint8_t { kTmpfs, kDisk };
inline constexpr Disk kDisks[] = {Disk::kTmpfs, Disk::kDisk};

// Who else may rename the entries of the folder a file benchmark writes into, which decides
// how the file layer replaces a dump (file_io.h).
enum class Sharing : uint8_t {
  kPrivate,  // nobody: each file is rewritten in place
  kShared,   // the folder's group too: each file is written anew and renamed over the name
};
inline constexpr Sharing kSharings[] = {Sharing::kPrivate, Sharing::kShared};

// Their modes, set with chmod after the folders are made rather than left to the umask.
inline constexpr mode_t kPrivateMode = 0755;
inline constexpr mode_t kSharedMode = 0775;

// The working directory of each file system, set up by main(), and its two folders.
std::array<std::filesystem::path, 2> gDiskDirectory;
std::array<std::array<std::filesystem::path, 2>, 2> gFolder;  // by Disk, then Sharing

const char* DiskName(Disk disk) {
  return disk == Disk::kTmpfs ? "tmpfs" : "disk";
}

const char* SharingName(Sharing sharing) {
  return sharing == Sharing::kPrivate ? "private" : "shared";
}

// Every file benchmark runs with one of its file system's folders as the current directory.
bool EnterFolder(benchmark::State& state, Disk disk, Sharing sharing) {
  std::error_code error;
  std::filesystem::current_path(gFolder[static_cast<size_t>(disk)][static_cast<size_t>(sharing)],
                                error);
  if (error) {
    state.SkipWithError("cannot enter the file system's folder");
    return false;
  }
  return true;
}

// The private folder, where all but the shared dumps and their floor run.
bool EnterDisk(benchmark::State& state, Disk disk) {
  return EnterFolder(state, disk, Sharing::kPrivate);
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kChange:
      return "Change";
    case Kind::kStill:
      return "Still";
    case Kind::kPresence:
      return "Presence";
  }
  return "?";
}

// Every dump name an export can write, in the order it writes them.
std::vector<const char*> DumpNames(Kind kind) {
  switch (kind) {
    case Kind::kChange:
      return {"cur.bmp",          "pre.bmp",          "cg.cur.smth.bmp",
              "cg.prev.smth.bmp", "cur_change44.bmp", "pre_change44.bmp"};
    case Kind::kStill:
      return {"cur.bmp",
              "pre.bmp",
              "cg.cur.smth.bmp",
              "cg.prev.smth.bmp",
              "cg.cur.smth.sth.bmp",
              "cg.prev.smth.sth.bmp"};
    case Kind::kPresence:
      return {"trivo_shrink.bmp", "trivo_smooth.bmp", "trivo_binary.bmp", "trivo_erosion.bmp",
              "trivo_cca.bmp"};
  }
  return {};
}

struct DumpFile {
  std::string name;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> raster;     // top row first, as SaveDebugBmp takes it
  std::vector<uint8_t> fileBytes;  // the whole file as the export writes it
};

struct Case {
  ScenePair scene;
  bizcard::FrameGeometry geometry;
  std::vector<DumpFile> dumps[3];  // by Kind: the files one call of the export writes
};

uint32_t Little32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) {
    return bytes;
  }
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  return bytes;
}

// Runs the analysis once with its dumps sent to a scratch directory and keeps what it wrote:
// the rasters for the Dumps benchmark and the file images for the WriteFloor benchmark.
std::vector<DumpFile> CaptureDumps(Kind kind, const ScenePair& scene) {
  const std::filesystem::path dir = gDiskDirectory[static_cast<size_t>(Disk::kTmpfs)] / "capture";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string dirName = dir.string();
  const bizcard::DumpTarget target{bizcard::DumpMode::kDirectory, dirName.c_str()};
  const uint8_t* current = scene.current.data();
  const uint8_t* previous = scene.previous.data();
  switch (kind) {
    case Kind::kChange:
      bizcard::AnalyzeChange(current, previous, scene.width, scene.height, target, nullptr);
      break;
    case Kind::kStill:
      bizcard::AnalyzeStill(current, previous, scene.width, scene.height, target, nullptr);
      break;
    case Kind::kPresence:
      bizcard::AnalyzePresence(current, scene.width, scene.height, target, nullptr);
      break;
  }
  std::vector<DumpFile> files;
  for (const char* name : DumpNames(kind)) {
    DumpFile file{name, 0, 0, {}, ReadWholeFile(dir / name)};
    if (file.fileBytes.size() < bizcard::kBmpPixelOffset) {
      continue;  // not reached on this frame
    }
    file.width = static_cast<int32_t>(Little32(file.fileBytes.data() + 18));
    file.height = static_cast<int32_t>(Little32(file.fileBytes.data() + 22));
    const size_t width = static_cast<size_t>(file.width);
    const size_t height = static_cast<size_t>(file.height);
    const size_t stride = (width + 3) & ~static_cast<size_t>(3);
    file.raster.resize(width * height);
    for (size_t row = 0; row < height; ++row) {
      const uint8_t* stored =
          file.fileBytes.data() + bizcard::kBmpPixelOffset + (height - 1 - row) * stride;
      std::memcpy(file.raster.data() + row * width, stored, width);
    }
    files.push_back(std::move(file));
  }
  std::filesystem::remove_all(dir);
  return files;
}

const Case& GetCase(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Case>> cases;
  std::unique_ptr<Case>& slot = cases[{width, height}];
  if (!slot) {
    slot = std::make_unique<Case>();
    slot->scene = bizcard_bench::MakeScenePair(width, height);
    slot->geometry = bizcard::ComputeGeometry(width, height);
    for (Kind kind : kKinds) {
      slot->dumps[static_cast<size_t>(kind)] = CaptureDumps(kind, slot->scene);
    }
  }
  return *slot;
}

// The reading floor: OR every byte together, the least work that still touches each one.
// Four independent accumulators keep the loads, not the dependency chain, the limit.
// Built for AVX2 too where the library's loops are, so that it stays the least that reading
// costs on this machine.
BENCH_NOINLINE BIZCARD_WIDER_VECTORS uint64_t OrBytes(const uint8_t* bytes, size_t count) {
  uint64_t acc[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    for (size_t k = 0; k < 4; ++k) {
      uint64_t word;
      std::memcpy(&word, bytes + i + 8 * k, sizeof word);
      acc[k] |= word;
    }
  }
  uint64_t tail = 0;
  for (; i < count; ++i) {
    tail |= bytes[i];
  }
  return acc[0] | acc[1] | acc[2] | acc[3] | tail;
}

// Both frames' bands as the block means read them: rows B .. B + 935, columns 1 .. 4(w - 1).
uint64_t ReadComparisonBands(const Case& c) {
  const bizcard::FrameGeometry& g = c.geometry;
  const size_t stride = static_cast<size_t>(g.frameWidth);
  const size_t columns = 4 * (static_cast<size_t>(g.reducedWidth) - 1);
  const size_t rows = 4 * static_cast<size_t>((bizcard::kBandRows - 1) >> 2);
  uint64_t acc = 0;
  for (const std::vector<uint8_t>* frame : {&c.scene.current, &c.scene.previous}) {
    const uint8_t* top = frame->data() + static_cast<size_t>(g.bandTop) * stride + 1;
    for (size_t r = 0; r < rows; ++r) {
      acc |= OrBytes(top + r * stride, columns);
    }
  }
  return acc;
}

// The presence detector's samples: frame (B + 4r, 1 + 4c) for every cell (r, c).
BENCH_NOINLINE uint64_t ReadPresenceSamples(const Case& c) {
  const bizcard::FrameGeometry& g = c.geometry;
  const size_t stride = static_cast<size_t>(g.frameWidth);
  const size_t w = static_cast<size_t>(g.reducedWidth);
  uint8_t acc = 0;
  for (size_t r = 0; r < static_cast<size_t>(g.reducedHeight); ++r) {
    const uint8_t* row = c.scene.current.data() + (g.bandTop + 4 * r) * stride + 1;
    for (size_t x = 0; x < w; ++x) {
      acc |= row[4 * x];
    }
  }
  return acc;
}

int32_t RunAnalysis(Kind kind, const Case& c, const bizcard::DumpTarget& dumps) {
  const ScenePair& s = c.scene;
  switch (kind) {
    case Kind::kChange:
      return bizcard::AnalyzeChange(s.current.data(), s.previous.data(), s.width, s.height, dumps,
                                    nullptr);
    case Kind::kStill:
      return bizcard::AnalyzeStill(s.current.data(), s.previous.data(), s.width, s.height, dumps,
                                   nullptr);
    case Kind::kPresence:
      return bizcard::AnalyzePresence(s.current.data(), s.width, s.height, dumps, nullptr);
  }
  return 0;
}

int32_t RunExport(Kind kind, const Case& c) {
  const ScenePair& s = c.scene;
  switch (kind) {
    case Kind::kChange:
      return ChkBizcardChange(s.current.data(), s.previous.data(), s.width, s.height);
    case Kind::kStill:
      return ChkBizcardStill(s.current.data(), s.previous.data(), s.width, s.height);
    case Kind::kPresence:
      return ChkBizcardIn(s.current.data(), s.width, s.height);
  }
  return 0;
}

void SetCellCounters(benchmark::State& state, const Case& c) {
  const double cells = static_cast<double>(c.geometry.reducedWidth) * c.geometry.reducedHeight;
  state.counters["ns_per_cell"] = benchmark::Counter(
      cells * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Removes the files one call of `kind` writes, so that the next call finds none of them.
void RemoveDumps(Kind kind) {
  for (const char* name : DumpNames(kind)) {
    std::remove(name);
  }
}

void BenchExport(benchmark::State& state, Kind kind, Disk disk, int32_t width, int32_t height) {
  const Case& c = GetCase(width, height);
  if (!EnterDisk(state, disk)) {
    return;
  }
  RunExport(kind, c);  // the files of a previous call are there from now on
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunExport(kind, c));
  }
  SetCellCounters(state, c);
}

void BenchFirstCall(benchmark::State& state, Kind kind, Disk disk, int32_t width, int32_t height) {
  const Case& c = GetCase(width, height);
  if (!EnterDisk(state, disk)) {
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDumps(kind);
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunExport(kind, c));
  }
}

void BenchAnalysis(benchmark::State& state, Kind kind, Disk /*disk*/, int32_t width,
                   int32_t height) {
  const Case& c = GetCase(width, height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunAnalysis(kind, c, bizcard::kDumpsNowhere));
  }
  SetCellCounters(state, c);
}

void TimeDumps(benchmark::State& state, Kind kind, Disk disk, Sharing sharing, int32_t width,
               int32_t height) {
  const Case& c = GetCase(width, height);
  const std::vector<DumpFile>& files = c.dumps[static_cast<size_t>(kind)];
  if (!EnterFolder(state, disk, sharing)) {
    return;
  }
  for (auto _ : state) {
    for (const DumpFile& f : files) {
      benchmark::DoNotOptimize(
          bizcard::SaveDebugBmp(f.name.c_str(), f.raster.data(), f.width, f.height));
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}

void BenchDumps(benchmark::State& state, Kind kind, Disk disk, int32_t width, int32_t height) {
  TimeDumps(state, kind, disk, Sharing::kPrivate, width, height);
}

void BenchSharedDumps(benchmark::State& state, Kind kind, Disk disk, int32_t width,
                      int32_t height) {
  TimeDumps(state, kind, disk, Sharing::kShared, width, height);
}

// One create-or-truncate and one write a file: what a naive writer costs.
bool WriteTruncating(const std::vector<DumpFile>& files) {
  for (const DumpFile& f : files) {
    std::FILE* file = std::fopen(f.name.c_str(), "wb");
    if (file == nullptr) {
      return false;
    }
    benchmark::DoNotOptimize(std::fwrite(f.fileBytes.data(), 1, f.fileBytes.size(), file));
    std::fclose(file);
  }
  return true;
}

void BenchTruncFloor(benchmark::State& state, Kind kind, Disk disk, int32_t width, int32_t height) {
  const Case& c = GetCase(width, height);
  const std::vector<DumpFile>& files = c.dumps[static_cast<size_t>(kind)];
  if (!EnterDisk(state, disk) || !WriteTruncating(files)) {
    state.SkipWithError("cannot create a file in the current directory");
    return;
  }
  for (auto _ : state) {
    WriteTruncating(files);
  }
  state.counters["files"] = static_cast<double>(files.size());
}

void BenchCreateFloor(benchmark::State& state, Kind kind, Disk disk, int32_t width,
                      int32_t height) {
  const Case& c = GetCase(width, height);
  const std::vector<DumpFile>& files = c.dumps[static_cast<size_t>(kind)];
  if (!EnterDisk(state, disk)) {
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDumps(kind);
    state.ResumeTiming();
    if (!WriteTruncating(files)) {
      state.SkipWithError("cannot create a file in the current directory");
      return;
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}

// The least that rewriting an existing file of the same size in place costs: its pages or
// blocks stay allocated, so only the bytes are copied.
void BenchInPlaceFloor(benchmark::State& state, Kind kind, Disk disk, int32_t width,
                       int32_t height) {
  const Case& c = GetCase(width, height);
  const std::vector<DumpFile>& files = c.dumps[static_cast<size_t>(kind)];
  if (!EnterDisk(state, disk) || !WriteTruncating(files)) {
    state.SkipWithError("cannot create a file in the current directory");
    return;
  }
  for (auto _ : state) {
    for (const DumpFile& f : files) {
      const int fd = open(f.name.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError("cannot open a file in the current directory");
        return;
      }
      benchmark::DoNotOptimize(write(fd, f.fileBytes.data(), f.fileBytes.size()));
      benchmark::DoNotOptimize(ftruncate(fd, static_cast<off_t>(f.fileBytes.size())));
      close(fd);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}

// The least that replacing an existing file by a new one under a temporary name costs: a
// fresh file is allocated, the old one freed by the rename. The temporary name is fixed, as
// the rename takes it away each time; the file layer's look at the name is left out.
void BenchRenameFloor(benchmark::State& state, Kind kind, Disk disk, int32_t width,
                      int32_t height) {
  const Case& c = GetCase(width, height);
  const std::vector<DumpFile>& files = c.dumps[static_cast<size_t>(kind)];
  if (!EnterFolder(state, disk, Sharing::kShared) || !WriteTruncating(files)) {
    state.SkipWithError("cannot create a file in the current directory");
    return;
  }
  std::vector<std::string> temporaries;
  temporaries.reserve(files.size());
  for (const DumpFile& f : files) {
    temporaries.push_back(f.name + ".floor");
  }
  for (auto _ : state) {
    for (size_t i = 0; i < files.size(); ++i) {
      const DumpFile& f = files[i];
      const char* temporary = temporaries[i].c_str();
      const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        state.SkipWithError("cannot create a file in the current directory");
        return;
      }
      benchmark::DoNotOptimize(write(fd, f.fileBytes.data(), f.fileBytes.size()));
      close(fd);
      if (std::rename(temporary, f.name.c_str()) != 0) {
        state.SkipWithError("cannot rename a file in the current directory");
        return;
      }
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}

void BenchCompareReadFloor(benchmark::State& state, int32_t width, int32_t height) {
  const Case& c = GetCase(width, height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadComparisonBands(c));
  }
}

void BenchPresenceReadFloor(benchmark::State& state, int32_t width, int32_t height) {
  const Case& c = GetCase(width, height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadPresenceSamples(c));
  }
  SetCellCounters(state, c);
}

struct Size {
  int32_t width;
  int32_t height;
};
inline constexpr Size kSizes[] = {{640, 960}, {1280, 960}, {1920, 1080}, {3840, 2160}};

// The time a pixel of a `pixels` frame took, from the iterations' rate.
benchmark::Counter NsPerPixel(double pixels) {
  return benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Fresh sensor noise of up to 2 levels either way over `frame`, from the xorshift `state`.
void AddSensorNoise(std::vector<uint8_t>* frame, uint32_t* state) {
  for (uint8_t& p : *frame) {
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    p = static_cast<uint8_t>(
        std::clamp(static_cast<int>(p) + static_cast<int>(*state % 5) - 2, 0, 255));
  }
}
// The locator also takes frames lower than the band: a small one, where its tables of fixed
// size weigh most against the pixels, and a webcam's.
inline constexpr Size kLocateSizes[] = {{320, 240},  {640, 480},   {640, 960},
                                        {1280, 960}, {1920, 1080}, {3840, 2160}};

// A frame for the locator and what one call of it on that frame did.
struct LocateCase {
  std::vector<uint8_t> pixels;
  bizcard_status status;
  size_t cardCount;
  size_t peakBytes;  // the most bytes it held through the library's heap at once
};

bizcard_status Locate(const LocateCase& c, int32_t width, int32_t height,
                      bizcard_locate_result* result) {
  static bizcard_card cards[BIZCARD_MAX_CARDS];
  const bizcard_frame frame = bizcard_packed_frame(c.pixels.data(), width, height);
  bizcard_locate_result_init(result);
  result->cards = cards;
  result->card_capacity = BIZCARD_MAX_CARDS;
  return bizcard_locate(&frame, nullptr, result);
}

// Made and measured once, on first use; null until then, so that the summary leaves out
// the frames that did not run.
const LocateCase* FindLocateCase(bool withCard, int32_t width, int32_t height, bool make) {
  static std::map<std::pair<bool, std::pair<int32_t, int32_t>>, std::unique_ptr<LocateCase>> cases;
  std::unique_ptr<LocateCase>& slot = cases[{withCard, {width, height}}];
  if (!slot && make) {
    slot = std::make_unique<LocateCase>();
    slot->pixels = bizcard_bench::MakeLocateScene(width, height, withCard);
    bizcard::HeapResetStats();
    bizcard_locate_result result;
    slot->status = Locate(*slot, width, height, &result);
    slot->cardCount = result.card_count;
    slot->peakBytes = bizcard::HeapGetStats().peakBytes;
  }
  return slot.get();
}

void BenchLocate(benchmark::State& state, bool withCard, int32_t width, int32_t height) {
  const LocateCase& c = *FindLocateCase(withCard, width, height, true);
  if (c.status != BIZCARD_JUDGED) {
    state.SkipWithError(bizcard_status_text(c.status));
    return;
  }
  bizcard_locate_result result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Locate(c, width, height, &result));
  }
  const double pixels = static_cast<double>(width) * height;
  state.counters["cards"] = static_cast<double>(c.cardCount);
  state.counters["peak_bytes"] = static_cast<double>(c.peakBytes);
  state.counters["peak_bytes_per_pixel"] = static_cast<double>(c.peakBytes) / pixels;
  state.counters["ns_per_pixel"] = NsPerPixel(pixels);
}

const char* LocateSceneName(bool withCard) {
  return withCard ? "Card" : "Desk";
}

// The motion measure (bizcard_motion, no dumps) on the comparisons' pair, whose card moved a
// little, and on its previous frame against a copy with fresh noise, where nothing moved.
struct MotionCase {
  std::vector<uint8_t> current;
  std::vector<uint8_t> previous;
  bizcard_status status;
  double movedShare;
  size_t regionCount;
  size_t peakBytes;  // the most bytes it held through the library's heap at once
};

bizcard_status Motion(const MotionCase& c, int32_t width, int32_t height,
                      bizcard_motion_result* result) {
  static bizcard_rect regions[BIZCARD_MAX_MOTION_REGIONS];
  const bizcard_frame current = bizcard_packed_frame(c.current.data(), width, height);
  const bizcard_frame previous = bizcard_packed_frame(c.previous.data(), width, height);
  bizcard_motion_result_init(result);
  result->regions = regions;
  result->region_capacity = BIZCARD_MAX_MOTION_REGIONS;
  return bizcard_motion(&current, &previous, nullptr, result);
}

MotionCase* FindMotionCase(bool moved, int32_t width, int32_t height) {
  static std::map<std::pair<bool, std::pair<int32_t, int32_t>>, std::unique_ptr<MotionCase>> cases;
  std::unique_ptr<MotionCase>& slot = cases[{moved, {width, height}}];
  if (!slot) {
    slot = std::make_unique<MotionCase>();
    ScenePair pair = bizcard_bench::MakeScenePair(width, height);
    slot->previous = std::move(pair.previous);
    slot->current = moved ? std::move(pair.current) : slot->previous;
    if (!moved) {
      uint32_t noise = 2463534242u;
      AddSensorNoise(&slot->current, &noise);
    }
    bizcard::HeapResetStats();
    bizcard_motion_result result;
    slot->status = Motion(*slot, width, height, &result);
    slot->movedShare = result.moved_share;
    slot->regionCount = result.region_count;
    slot->peakBytes = bizcard::HeapGetStats().peakBytes;
  }
  return slot.get();
}

void BenchMotion(benchmark::State& state, bool moved, int32_t width, int32_t height) {
  const MotionCase& c = *FindMotionCase(moved, width, height);
  if (c.status != BIZCARD_JUDGED) {
    state.SkipWithError(bizcard_status_text(c.status));
    return;
  }
  bizcard_motion_result result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Motion(c, width, height, &result));
  }
  const double pixels = static_cast<double>(width) * height;
  state.counters["moved_share"] = c.movedShare;
  state.counters["regions"] = static_cast<double>(c.regionCount);
  state.counters["peak_bytes"] = static_cast<double>(c.peakBytes);
  state.counters["peak_bytes_per_pixel"] = static_cast<double>(c.peakBytes) / pixels;
  state.counters["ns_per_pixel"] = NsPerPixel(pixels);
}

// The capture trigger on the locator's card scene, fed frame after frame 33 ms apart: two
// copies of the scene with sensor noise of their own, taking turns, so that the motion measure
// has noise to see through. Once the card has fired, each frame is one locator call, one
// motion measure against the previous frame and one copy of the frame into the buffer.
struct TriggerCase {
  std::vector<uint8_t> frames[2];
  int state;         // the state of the last frame before the timing starts
  size_t peakBytes;  // the most bytes one frame held through the library's heap at once
  size_t workBytes;  // the trigger's work buffer
};

inline constexpr int64_t kTriggerFrameMs = 33;
inline constexpr int kTriggerWarmFrames = 30;  // a second: the card settles and fires

// A card held still (holding: the locator is left out while nothing moves), or an empty desk
// (the locator runs on every frame).
TriggerCase* FindTriggerCase(int32_t width, int32_t height, bool withCard, bool make) {
  static std::map<std::tuple<int32_t, int32_t, bool>, std::unique_ptr<TriggerCase>> cases;
  std::unique_ptr<TriggerCase>& slot = cases[{width, height, withCard}];
  if (!slot && make) {
    slot = std::make_unique<TriggerCase>();
    const std::vector<uint8_t> scene = bizcard_bench::MakeLocateScene(width, height, withCard);
    uint32_t noise = 12345;
    for (std::vector<uint8_t>& frame : slot->frames) {
      frame = scene;
      AddSensorNoise(&frame, &noise);
    }
    slot->workBytes = bizcard_trigger_work_size(width, height);
  }
  return slot.get();
}

void BenchTrigger(benchmark::State& state, bool withCard, int32_t width, int32_t height) {
  TriggerCase& c = *FindTriggerCase(width, height, withCard, true);
  std::vector<double> work(c.workBytes / sizeof(double) + 1);
  bizcard_trigger trigger{sizeof(bizcard_trigger), nullptr, 0};
  if (bizcard_trigger_start(&trigger, work.data(), c.workBytes) != BIZCARD_JUDGED) {
    state.SkipWithError("the trigger did not start");
    return;
  }
  const bizcard_frame frames[2] = {bizcard_packed_frame(c.frames[0].data(), width, height),
                                   bizcard_packed_frame(c.frames[1].data(), width, height)};
  bizcard_trigger_result result;
  bizcard_trigger_result_init(&result);
  int64_t time = 0;
  size_t next = 0;
  auto feed = [&] {
    time += kTriggerFrameMs;
    next ^= 1;
    return bizcard_trigger_feed(&trigger, &frames[next], time, nullptr, &result);
  };
  for (int i = 0; i < kTriggerWarmFrames; ++i) {
    if (feed() != BIZCARD_JUDGED) {
      state.SkipWithError(bizcard_status_text(result.status));
      return;
    }
  }
  bizcard::HeapResetStats();
  feed();
  c.peakBytes = bizcard::HeapGetStats().peakBytes;
  c.state = result.state;
  for (auto _ : state) {
    benchmark::DoNotOptimize(feed());
  }
  const double pixels = static_cast<double>(width) * height;
  state.counters["holding"] = c.state == BIZCARD_TRIGGER_HOLDING ? 1 : 0;
  state.counters["empty"] = c.state == BIZCARD_TRIGGER_EMPTY ? 1 : 0;
  state.counters["fired"] = result.fired;
  state.counters["peak_bytes"] = static_cast<double>(c.peakBytes);
  state.counters["work_bytes"] = static_cast<double>(c.workBytes);
  state.counters["ns_per_pixel"] = NsPerPixel(pixels);
}

// The trigger's two analyses alone on the trigger's own frames, taking turns as they do there:
// the locator on each frame, the motion measure on each pair.
enum class TriggerPart { kLocate, kMotion };

void BenchTriggerPart(benchmark::State& state, TriggerPart part, int32_t width, int32_t height) {
  const TriggerCase& c = *FindTriggerCase(width, height, true, true);
  const bizcard_frame frames[2] = {bizcard_packed_frame(c.frames[0].data(), width, height),
                                   bizcard_packed_frame(c.frames[1].data(), width, height)};
  bizcard_card cards[BIZCARD_MAX_CARDS];
  size_t next = 0;
  for (auto _ : state) {
    next ^= 1;
    if (part == TriggerPart::kLocate) {
      bizcard_locate_result result;
      bizcard_locate_result_init(&result);
      result.cards = cards;
      result.card_capacity = BIZCARD_MAX_CARDS;
      benchmark::DoNotOptimize(bizcard_locate(&frames[next], nullptr, &result));
    } else {
      bizcard_motion_result result;
      bizcard_motion_result_init(&result);
      benchmark::DoNotOptimize(bizcard_motion(&frames[next], &frames[next ^ 1], nullptr, &result));
    }
  }
}

inline constexpr int32_t kSeriesWidths[] = {640, 1280, 1920, 2560, 3840, 5120, 6400, 7680};
inline constexpr int32_t kSeriesHeight = 1080;

std::string SizeName(int32_t width, int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string Name(const char* group, const char* what, int32_t width, int32_t height) {
  return std::string(group) + "/" + what + "/" + SizeName(width, height);
}

using KindBench = void (*)(benchmark::State&, Kind, Disk, int32_t, int32_t);

void Register(const std::string& name, KindBench fn, Kind kind, Disk disk, int32_t width,
              int32_t height) {
  benchmark::RegisterBenchmark(name.c_str(), fn, kind, disk, width, height)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
}

// "Change/Export/tmpfs/640x960": the file benchmarks carry their file system in the name.
std::string DiskName(const char* group, const char* what, Disk disk, int32_t width,
                     int32_t height) {
  return Name(group, (std::string(what) + "/" + DiskName(disk)).c_str(), width, height);
}

void RegisterAll() {
  struct FileBench {
    const char* what;
    KindBench fn;
  };
  const FileBench fileBenches[] = {
      {"Export", BenchExport},
      {"FirstCall", BenchFirstCall},
      {"Dumps", BenchDumps},
      {"InPlaceFloor", BenchInPlaceFloor},
      {"SharedDumps", BenchSharedDumps},
      {"RenameFloor", BenchRenameFloor},
      {"TruncFloor", BenchTruncFloor},
      {"CreateFloor", BenchCreateFloor},
  };
  for (const Size& s : kSizes) {
    for (Kind kind : kKinds) {
      const char* k = KindName(kind);
      Register(Name(k, "Analysis", s.width, s.height), BenchAnalysis, kind, Disk::kTmpfs, s.width,
               s.height);
      for (Disk disk : kDisks) {
        for (const FileBench& b : fileBenches) {
          Register(DiskName(k, b.what, disk, s.width, s.height), b.fn, kind, disk, s.width,
                   s.height);
        }
      }
    }
    benchmark::RegisterBenchmark(Name("Compare", "ReadFloor", s.width, s.height).c_str(),
                                 BenchCompareReadFloor, s.width, s.height)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Name("Presence", "ReadFloor", s.width, s.height).c_str(),
                                 BenchPresenceReadFloor, s.width, s.height)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  for (const Size& s : kLocateSizes) {
    for (bool withCard : {true, false}) {
      benchmark::RegisterBenchmark(
          Name("Locate", LocateSceneName(withCard), s.width, s.height).c_str(), BenchLocate,
          withCard, s.width, s.height)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  for (const Size& s : kSizes) {
    for (bool moved : {true, false}) {
      benchmark::RegisterBenchmark(
          Name("Motion", moved ? "Moved" : "Still", s.width, s.height).c_str(), BenchMotion, moved,
          s.width, s.height)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  for (const Size& s : kSizes) {
    for (bool withCard : {true, false}) {
      benchmark::RegisterBenchmark(
          Name("Trigger", withCard ? "Step" : "Empty", s.width, s.height).c_str(), BenchTrigger,
          withCard, s.width, s.height)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
    for (TriggerPart part : {TriggerPart::kLocate, TriggerPart::kMotion}) {
      benchmark::RegisterBenchmark(
          Name("Trigger", part == TriggerPart::kLocate ? "Locate" : "Motion", s.width, s.height)
              .c_str(),
          BenchTriggerPart, part, s.width, s.height)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
  }
  for (int32_t width : kSeriesWidths) {
    for (Kind kind : kKinds) {
      Register(
          Name("Series", (std::string(KindName(kind)) + "Analysis").c_str(), width, kSeriesHeight),
          BenchAnalysis, kind, Disk::kTmpfs, width, kSeriesHeight);
    }
    Register(Name("Series", "ChangeExport", width, kSeriesHeight), BenchExport, Kind::kChange,
             Disk::kTmpfs, width, kSeriesHeight);
  }
}

// Keeps the median of every benchmark (or its only run when there are no repetitions), in
// microseconds a call, while the console shows the usual report.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      const std::string& name = run.run_name.function_name;
      const double micros = run.GetAdjustedRealTime();  // every benchmark here is in µs
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[name] = micros;
        fromMedian_[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !fromMedian_[name]) {
        medians_[name] = micros;
      }
    }
  }

  // The median of `name`, or -1 when it did not run (filtered out or failed).
  double Get(const std::string& name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? -1.0 : it->second;
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, bool> fromMedian_;
};

std::string Figure(double value, int decimals) {
  if (value < 0.0) {
    return "-";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double Ratio(double numerator, double denominator) {
  return numerator < 0.0 || denominator <= 0.0 ? -1.0 : numerator / denominator;
}

double Sum(double a, double b) {
  return a < 0.0 || b < 0.0 ? -1.0 : a + b;
}

void PrintDiskTable(const MedianCollector& m, Disk disk) {
  const char* d = DiskName(disk);
  std::printf(
      "\n%s: medians, microseconds a call. steady: the previous call's files are there; "
      "first: none is. in place / trunc / create floor: the same files from ready buffers, "
      "rewritten in place / created or truncated / created anew.\n\n",
      d);
  std::printf(
      "| export | frame | steady | first call | analysis | read floor | in-place floor | trunc "
      "floor | create floor | steady / (analysis + in place) | steady / trunc floor | first / "
      "(analysis + create) | analysis / read floor | ns a reduced cell |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (Kind kind : kKinds) {
    const char* k = KindName(kind);
    for (const Size& s : kSizes) {
      const double steady = m.Get(DiskName(k, "Export", disk, s.width, s.height));
      const double first = m.Get(DiskName(k, "FirstCall", disk, s.width, s.height));
      const double analysis = m.Get(Name(k, "Analysis", s.width, s.height));
      const double read = m.Get(
          Name(kind == Kind::kPresence ? "Presence" : "Compare", "ReadFloor", s.width, s.height));
      const double inPlace = m.Get(DiskName(k, "InPlaceFloor", disk, s.width, s.height));
      const double trunc = m.Get(DiskName(k, "TruncFloor", disk, s.width, s.height));
      const double create = m.Get(DiskName(k, "CreateFloor", disk, s.width, s.height));
      const bizcard::FrameGeometry g = bizcard::ComputeGeometry(s.width, s.height);
      const double cells = static_cast<double>(g.reducedWidth) * g.reducedHeight;
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", k,
                  SizeName(s.width, s.height).c_str(), Figure(steady, 1).c_str(),
                  Figure(first, 1).c_str(), Figure(analysis, 1).c_str(), Figure(read, 1).c_str(),
                  Figure(inPlace, 1).c_str(), Figure(trunc, 1).c_str(), Figure(create, 1).c_str(),
                  Figure(Ratio(steady, Sum(analysis, inPlace)), 2).c_str(),
                  Figure(Ratio(steady, trunc), 2).c_str(),
                  Figure(Ratio(first, Sum(analysis, create)), 2).c_str(),
                  Figure(Ratio(analysis, read), 2).c_str(),
                  Figure(analysis < 0.0 ? -1.0 : analysis * 1000.0 / cells, 2).c_str());
    }
  }
}

// The dumps of either way beside the least that way allows.
void PrintDumpTable(const MedianCollector& m, Disk disk) {
  std::printf(
      "\n%s: dumps, medians, microseconds a call. in place: in a private folder (mode %04o), "
      "each file rewritten in place; rename: in a shared one (mode %04o), each file written "
      "under a temporary name and renamed over the name. Each floor: the same files from ready "
      "buffers, written that way with the fewest system calls.\n\n",
      DiskName(disk), static_cast<unsigned>(kPrivateMode), static_cast<unsigned>(kSharedMode));
  std::printf(
      "| export | frame | in place | in-place floor | in place / floor | rename | rename floor "
      "| rename / floor | rename / in place |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (Kind kind : kKinds) {
    const char* k = KindName(kind);
    for (const Size& s : kSizes) {
      const double inPlace = m.Get(DiskName(k, "Dumps", disk, s.width, s.height));
      const double inPlaceFloor = m.Get(DiskName(k, "InPlaceFloor", disk, s.width, s.height));
      const double rename = m.Get(DiskName(k, "SharedDumps", disk, s.width, s.height));
      const double renameFloor = m.Get(DiskName(k, "RenameFloor", disk, s.width, s.height));
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", k,
                  SizeName(s.width, s.height).c_str(), Figure(inPlace, 1).c_str(),
                  Figure(inPlaceFloor, 1).c_str(), Figure(Ratio(inPlace, inPlaceFloor), 2).c_str(),
                  Figure(rename, 1).c_str(), Figure(renameFloor, 1).c_str(),
                  Figure(Ratio(rename, renameFloor), 2).c_str(),
                  Figure(Ratio(rename, inPlace), 2).c_str());
    }
  }
}

// The locator's figures beside the presence analysis where both take the frame.
void PrintLocateTable(const MedianCollector& m) {
  std::printf(
      "\nCard locator (bizcard_locate, no dumps): medians, microseconds a call, beside the "
      "presence analysis; working memory: the peak of the bytes held through the library's "
      "heap during one call, and that over the frame's pixels.\n\n");
  std::printf(
      "| frame | card | empty desk | presence analysis | card / presence | cards found | "
      "peak bytes, card | per pixel | peak bytes, desk | per pixel | ns a pixel, card |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Size& s : kLocateSizes) {
    const double card = m.Get(Name("Locate", LocateSceneName(true), s.width, s.height));
    const double desk = m.Get(Name("Locate", LocateSceneName(false), s.width, s.height));
    const double presence = m.Get(Name("Presence", "Analysis", s.width, s.height));
    const double pixels = static_cast<double>(s.width) * s.height;
    auto memory = [&](bool withCard, bool perPixel) {
      const LocateCase* c = FindLocateCase(withCard, s.width, s.height, false);
      if (c == nullptr) {
        return std::string("-");
      }
      const auto peak = static_cast<double>(c->peakBytes);
      return perPixel ? Figure(peak / pixels, 3) : Figure(peak, 0);
    };
    const LocateCase* found = FindLocateCase(true, s.width, s.height, false);
    std::printf(
        "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
        SizeName(s.width, s.height).c_str(), Figure(card, 1).c_str(), Figure(desk, 1).c_str(),
        Figure(presence, 1).c_str(), Figure(Ratio(card, presence), 2).c_str(),
        found == nullptr ? "-" : std::to_string(found->cardCount).c_str(),
        memory(true, false).c_str(), memory(true, true).c_str(), memory(false, false).c_str(),
        memory(false, true).c_str(), Figure(card < 0.0 ? -1.0 : card * 1000.0 / pixels, 2).c_str());
  }
}

// The trigger's frame beside its two analyses alone on the same frames: the rest is the copy
// of the frame into the work buffer and the bookkeeping.
void PrintTriggerTable(const MedianCollector& m) {
  std::printf(
      "\nCapture trigger (bizcard_trigger_feed, a frame every %lld ms, on a card held still and "
      "on an empty desk): medians, microseconds a frame, beside the locator and the motion "
      "measure alone on the card's frames, and each step less both (signed: on a busy machine "
      "a step's median may be the smaller); holding and empty: the state the frames were in; "
      "peak bytes: through the library's heap during one held frame; work bytes: the trigger's "
      "buffer.\n\n",
      static_cast<long long>(kTriggerFrameMs));
  std::printf(
      "| frame | step, held | step, empty | locator | motion measure | held - both | "
      "empty - both | holding, empty | peak bytes | work bytes |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Size& s : kSizes) {
    const double held = m.Get(Name("Trigger", "Step", s.width, s.height));
    const double empty = m.Get(Name("Trigger", "Empty", s.width, s.height));
    const double locate = m.Get(Name("Trigger", "Locate", s.width, s.height));
    const double motion = m.Get(Name("Trigger", "Motion", s.width, s.height));
    const TriggerCase* c = FindTriggerCase(s.width, s.height, true, false);
    const TriggerCase* e = FindTriggerCase(s.width, s.height, false, false);
    auto rest = [&](double step) {
      char text[64] = "-";
      if (step >= 0.0 && locate >= 0.0 && motion >= 0.0) {
        std::snprintf(text, sizeof text, "%.1f", step - locate - motion);
      }
      return std::string(text);
    };
    auto yes = [](const TriggerCase* t, int want) {
      return t == nullptr ? std::string("-") : std::string(t->state == want ? "yes" : "no");
    };
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s, %s | %s | %s |\n",
                SizeName(s.width, s.height).c_str(), Figure(held, 1).c_str(),
                Figure(empty, 1).c_str(), Figure(locate, 1).c_str(), Figure(motion, 1).c_str(),
                rest(held).c_str(), rest(empty).c_str(), yes(c, BIZCARD_TRIGGER_HOLDING).c_str(),
                yes(e, BIZCARD_TRIGGER_EMPTY).c_str(),
                c == nullptr ? "-" : std::to_string(c->peakBytes).c_str(),
                c == nullptr ? "-" : std::to_string(c->workBytes).c_str());
  }
}

void PrintSummary(const MedianCollector& m) {
  for (Disk disk : kDisks) {
    PrintDiskTable(m, disk);
    PrintDumpTable(m, disk);
  }
  PrintLocateTable(m);
  PrintTriggerTable(m);

  std::printf("\nCost against width at H = %d: microseconds a call (ns a reduced cell).\n\n",
              kSeriesHeight);
  std::printf("| W | w | change analysis | still analysis | presence analysis | change export |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  for (int32_t width : kSeriesWidths) {
    const bizcard::FrameGeometry g = bizcard::ComputeGeometry(width, kSeriesHeight);
    const double cells = static_cast<double>(g.reducedWidth) * g.reducedHeight;
    auto cell = [&](const char* what) {
      const double micros = m.Get(Name("Series", what, width, kSeriesHeight));
      if (micros < 0.0) {
        return std::string("-");
      }
      return Figure(micros, 1) + " (" + Figure(micros * 1000.0 / cells, 2) + ")";
    };
    std::printf("| %d | %d | %s | %s | %s | %s |\n", width, g.reducedWidth,
                cell("ChangeAnalysis").c_str(), cell("StillAnalysis").c_str(),
                cell("PresenceAnalysis").c_str(), cell("ChangeExport").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Medians of five runs unless the command line says otherwise (later flags win).
  std::vector<char*> args;
  args.push_back(argv[0]);
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions);
  args.push_back(aggregatesOnly);
  for (int i = 1; i < argc; ++i) {
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    return 1;
  }

  std::error_code error;
  const std::filesystem::path shm("/dev/shm");
  const std::filesystem::path tmpfs =
      std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
  // The disk: beside the program, which lies in the build directory.
  const std::filesystem::path disk =
      std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path();
  const std::string stamp =
      "bizcard-bench-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  gDiskDirectory[static_cast<size_t>(Disk::kTmpfs)] = tmpfs / stamp;
  gDiskDirectory[static_cast<size_t>(Disk::kDisk)] = disk / stamp;
  for (Disk d : kDisks) {
    const std::filesystem::path& dir = gDiskDirectory[static_cast<size_t>(d)];
    std::filesystem::create_directories(dir);
    std::printf("dump files go to %s\n", dir.string().c_str());
    for (Sharing sharing : kSharings) {
      std::filesystem::path& folder = gFolder[static_cast<size_t>(d)][static_cast<size_t>(sharing)];
      folder = dir / SharingName(sharing);
      std::filesystem::create_directory(folder);
      const mode_t mode = sharing == Sharing::kPrivate ? kPrivateMode : kSharedMode;
      if (chmod(folder.c_str(), mode) != 0) {
        std::fprintf(stderr, "cannot set the mode of %s\n", folder.string().c_str());
        return 1;
      }
    }
  }
  std::filesystem::current_path(gFolder[0][0]);

  RegisterAll();
  MedianCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);

  std::filesystem::current_path(tmpfs);
  for (const std::filesystem::path& dir : gDiskDirectory) {
    std::filesystem::remove_all(dir, error);
  }
  benchmark::Shutdown();
  return 0;
}
