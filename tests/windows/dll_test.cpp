// dll_test.cpp -- the two DLLs as a Windows program meets them: the exports imported from
// bizcard.dll, the analysis API from the DLL whose name carries its ABI
// (BIZCARD_ANALYSIS_DLL, bizcard_analysis-1.dll)
//
// Linked with the DLLs' import libraries only, never with the internal archive, so every call
// here goes through a DLL's export table.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bizcard.h"
#include "bizcard_analysis.h"

namespace {

namespace fs = std::filesystem;
using AnyFunction = void (*)();

TEST(Dll, ExportsAreTheUndecoratedNamesOfTheImportedFunctions) {
  HMODULE dll = GetModuleHandleA("bizcard.dll");
  ASSERT_NE(dll, nullptr) << "bizcard.dll was not loaded with the program";
  const struct {
    const char* name;
    AnyFunction imported;
  } exports[] = {
      {"ChkBizcardIn", reinterpret_cast<AnyFunction>(&ChkBizcardIn)},
      {"ChkBizcardChange", reinterpret_cast<AnyFunction>(&ChkBizcardChange)},
      {"ChkBizcardStill", reinterpret_cast<AnyFunction>(&ChkBizcardStill)},
  };
  for (const auto& e : exports) {
    EXPECT_EQ(reinterpret_cast<AnyFunction>(GetProcAddress(dll, e.name)), e.imported) << e.name;
  }
  for (const char* decorated : {"_ChkBizcardIn", "ChkBizcardIn@12", "_ChkBizcardChange@16",
                                "ChkBizcardStill@16", "_ChkBizcardStill"}) {
    EXPECT_EQ(GetProcAddress(dll, decorated), nullptr) << decorated;
  }
}

TEST(AnalysisDll, ExportsAreTheUndecoratedNamesOfTheImportedFunctions) {
  // The program was linked with the import library of the plain name and loads the DLL of
  // the versioned one: a program built for another ABI looks for another file.
  HMODULE dll = GetModuleHandleA(BIZCARD_ANALYSIS_DLL);
  ASSERT_NE(dll, nullptr) << BIZCARD_ANALYSIS_DLL " was not loaded with the program";
  EXPECT_EQ(GetModuleHandleA("bizcard_analysis.dll"), nullptr);
  const struct {
    std::string name;
    AnyFunction imported;
  } exports[] = {
      {"bizcard_status_text", reinterpret_cast<AnyFunction>(&bizcard_status_text)},
      {"bizcard_dump_text", reinterpret_cast<AnyFunction>(&bizcard_dump_text)},
      {"bizcard_version", reinterpret_cast<AnyFunction>(&bizcard_version)},
      {"bizcard_check_frame", reinterpret_cast<AnyFunction>(&bizcard_check_frame)},
      {"bizcard_presence", reinterpret_cast<AnyFunction>(&bizcard_presence)},
      {"bizcard_change", reinterpret_cast<AnyFunction>(&bizcard_change)},
      {"bizcard_still", reinterpret_cast<AnyFunction>(&bizcard_still)},
      {"bizcard_locate", reinterpret_cast<AnyFunction>(&bizcard_locate)},
      {"bizcard_motion", reinterpret_cast<AnyFunction>(&bizcard_motion)},
      {"bizcard_trigger_work_size", reinterpret_cast<AnyFunction>(&bizcard_trigger_work_size)},
      {"bizcard_trigger_start", reinterpret_cast<AnyFunction>(&bizcard_trigger_start)},
      {"bizcard_trigger_feed", reinterpret_cast<AnyFunction>(&bizcard_trigger_feed)},
      {"bizcard_trigger_state_text", reinterpret_cast<AnyFunction>(&bizcard_trigger_state_text)},
  };
  for (const auto& e : exports) {
    EXPECT_EQ(reinterpret_cast<AnyFunction>(GetProcAddress(dll, e.name.c_str())), e.imported)
        << e.name;
    for (const std::string& decorated : {"_" + e.name, e.name + "@4", "_" + e.name + "@12"}) {
      EXPECT_EQ(GetProcAddress(dll, decorated.c_str()), nullptr) << decorated;
    }
  }
  // Every name of the module-definition file is in the table above.
  std::string listed = BIZCARD_ANALYSIS_EXPORTS;
  for (size_t start = 0; start <= listed.size();) {
    const size_t end = std::min(listed.find(',', start), listed.size());
    const std::string name = listed.substr(start, end - start);
    EXPECT_TRUE(std::any_of(std::begin(exports), std::end(exports),
                            [&](const auto& e) { return e.name == name; }))
        << name << " is exported but not called here";
    start = end + 1;
  }
}

#if defined(__i386__)
// Calls `function` with four 32-bit arguments pushed right to left, as a C caller does, and
// returns how many bytes of them the callee took off the stack: 0 for cdecl, where the caller
// removes them, and the arguments' size for stdcall.
int32_t BytesRemovedByCallee(const void* function, const uint32_t (&args)[4], int32_t* result) {
  int32_t moved;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl 12(%[args])\n\t"
      "pushl 8(%[args])\n\t"
      "pushl 4(%[args])\n\t"
      "pushl (%[args])\n\t"
      "call *%[function]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      "subl %%esi, %%edi\n\t"
      "addl $16, %%edi\n\t"
      : "=a"(*result), "=&D"(moved)
      : [function] "r"(function), [args] "r"(args)
      : "esi", "ecx", "edx", "memory", "cc");
  return moved;
}

TEST(Dll, CallerRemovesTheArguments) {
  // Null frames: each export answers 0 at once, which is all this needs.
  const uint32_t args[4] = {0, 0, 640, 960};
  for (const void* function : {reinterpret_cast<const void*>(&ChkBizcardIn),
                               reinterpret_cast<const void*>(&ChkBizcardChange),
                               reinterpret_cast<const void*>(&ChkBizcardStill)}) {
    int32_t result = -1;
    EXPECT_EQ(BytesRemovedByCallee(function, args, &result), 0);
    EXPECT_EQ(result, 0);
  }
}

TEST(AnalysisDll, CallerRemovesTheArguments) {
  // Null records and frames: each refuses at once. Surplus arguments are harmless in cdecl.
  const uint32_t args[4] = {0, 0, 0, 0};
  const struct {
    const void* function;
    int32_t result;  // 0: any pointer but NULL
  } calls[] = {
      {reinterpret_cast<const void*>(&bizcard_status_text), 0},
      {reinterpret_cast<const void*>(&bizcard_version), 0},
      {reinterpret_cast<const void*>(&bizcard_check_frame), BIZCARD_NULL_FRAME},
      {reinterpret_cast<const void*>(&bizcard_presence), BIZCARD_BAD_RECORD},
      {reinterpret_cast<const void*>(&bizcard_change), BIZCARD_BAD_RECORD},
      {reinterpret_cast<const void*>(&bizcard_still), BIZCARD_BAD_RECORD},
      {reinterpret_cast<const void*>(&bizcard_locate), BIZCARD_BAD_RECORD},
      {reinterpret_cast<const void*>(&bizcard_motion), BIZCARD_BAD_RECORD},
      {reinterpret_cast<const void*>(&bizcard_trigger_start), BIZCARD_BAD_RECORD},
      {reinterpret_cast<const void*>(&bizcard_trigger_state_text), 0},
  };
  for (const auto& call : calls) {
    int32_t result = 0;
    EXPECT_EQ(BytesRemovedByCallee(call.function, args, &result), 0);
    if (call.result == 0) {
      EXPECT_NE(result, 0);
    } else {
      EXPECT_EQ(result, call.result);
    }
  }
}
#endif

std::vector<char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Dll, DumpsAreWrittenInBinaryMode) {
  // Line feeds, carriage returns and end-of-file marks, which a text-mode file would change.
  constexpr int kWidth = 642;
  constexpr int kHeight = 940;
  const char kBytes[] = {'\n', '\r', '\x1a', '\n', '\0', '\xff'};
  std::vector<unsigned char> frame(kWidth * kHeight);
  for (size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<unsigned char>(kBytes[i % sizeof kBytes]);
  }
  const fs::path dir =
      fs::temp_directory_path() / ("bizcard-dll-test-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  const fs::path start = fs::current_path();
  fs::current_path(dir);
  ChkBizcardChange(frame.data(), frame.data(), kWidth, kHeight);
  const std::vector<char> cur = ReadAll("cur.bmp");
  const std::vector<char> change44 = ReadAll("cur_change44.bmp");
  fs::current_path(start);
  fs::remove_all(dir);

  constexpr size_t kStride = 644;
  ASSERT_EQ(cur.size(), kStride * kHeight + 1078);
  for (int row = 0; row < kHeight; ++row) {
    const char* stored = cur.data() + 1078 + (kHeight - 1 - row) * kStride;
    ASSERT_EQ(0, std::memcmp(stored, frame.data() + row * kWidth, kWidth)) << "row " << row;
    ASSERT_EQ(stored[kWidth], 0);
    ASSERT_EQ(stored[kWidth + 1], 0);
  }
  EXPECT_EQ(change44, cur);
}

TEST(AnalysisDll, DumpDirectoryIsAUtf8NameOpenedAsWideCharacters) {
  // Latin, Greek and Japanese letters: no legacy ANSI code page holds them all, so only the
  // wide-character calls can reach this folder.
  constexpr int kWidth = 642;
  constexpr int kHeight = 940;
  std::vector<unsigned char> frame(kWidth * kHeight);
  for (size_t i = 0; i < frame.size(); ++i) {
    frame[i] = static_cast<unsigned char>((i % kWidth) / 16 % 2 != 0 ? 30 : 220);
  }
  const fs::path base =
      fs::temp_directory_path() / ("bizcard-dll-utf8-" + std::to_string(GetCurrentProcessId()));
  const fs::path dir = base / fs::path(u8"Karten-\u00fc\u03b2-\u30ab\u30fc\u30c9");
  fs::create_directories(dir);
  const std::u8string utf8 = dir.u8string();
  const std::string name(utf8.begin(), utf8.end());

  bizcard_options options;
  bizcard_options_init(&options);
  options.dump_directory = name.c_str();
  const bizcard_frame current = bizcard_packed_frame(frame.data(), kWidth, kHeight);
  bizcard_compare_result result;
  bizcard_compare_result_init(&result);
  EXPECT_EQ(bizcard_change(&current, &current, &options, &result), BIZCARD_JUDGED);
  EXPECT_EQ(result.dumps_written, 6);
  EXPECT_EQ(result.dumps_failed, 0);
  // The locator's bitmaps go there too.
  bizcard_locate_options locateOptions;
  bizcard_locate_options_init(&locateOptions);
  locateOptions.dump_directory = name.c_str();
  bizcard_locate_result located;
  bizcard_locate_result_init(&located);
  EXPECT_EQ(bizcard_locate(&current, &locateOptions, &located), BIZCARD_JUDGED);
  EXPECT_EQ(located.dumps_written, 2);
  EXPECT_EQ(located.dumps_failed, 0);
  EXPECT_TRUE(fs::exists(dir / "locate_reduced.bmp"));
  const std::vector<char> cur = ReadAll(dir / "cur.bmp");
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(base)) {
    entries.push_back(entry.path());
  }
  fs::remove_all(base);

  // Nothing landed beside the folder under a garbled name, and the frame is all there.
  EXPECT_EQ(entries, std::vector<fs::path>{dir});
  EXPECT_EQ(cur.size(), size_t{644} * kHeight + 1078);
}

}  // namespace
