// dll_test.cpp -- the exports as a Windows host meets them: imported from bizcard.dll
//
// Linked with the DLL's import library only, never with the internal archive, so every call
// here goes through the DLL's export table.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bizcard.h"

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

}  // namespace
