// test_support.h -- fixtures and frame makers shared by the tests
#ifndef BIZCARD_TEST_SUPPORT_H
#define BIZCARD_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "reference/expected_bmp.h"  // ExpectedBmp, for every test that reads a dump

namespace bizcard_test {

using Bytes = std::vector<uint8_t>;

// Every test runs in a fresh temporary directory of its own, since the exports dump into the
// current directory. The directory is removed afterwards.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// Whole content of a file; empty when it does not exist.
Bytes ReadFile(const std::filesystem::path& path);
// The same as a string, and a string written as it is: the tool's tests compare its files
// and outputs as strings.
std::string ReadString(const std::filesystem::path& path);
void WriteString(const std::filesystem::path& path, const std::string& bytes);
bool FileExists(const std::filesystem::path& path);
// Writes `content` as a marker into `name`, so a test can see whether a call touched it.
void WriteMarker(const std::filesystem::path& path, const std::string& content = "marker");
// Names of the regular files in a directory, sorted.
std::vector<std::string> ListFiles(const std::filesystem::path& dir);

// Frames.
Bytes UniformFrame(int32_t width, int32_t height, uint8_t value);
Bytes RandomFrame(int32_t width, int32_t height, uint32_t seed);

// The names the dumps are written under.
inline const std::vector<std::string> kChangeDumps = {"cur.bmp",          "pre.bmp",
                                                      "cg.cur.smth.bmp",  "cg.prev.smth.bmp",
                                                      "cur_change44.bmp", "pre_change44.bmp"};
inline const std::vector<std::string> kStillDumps = {"cur.bmp",
                                                     "pre.bmp",
                                                     "cg.cur.smth.bmp",
                                                     "cg.prev.smth.bmp",
                                                     "cg.cur.smth.sth.bmp",
                                                     "cg.prev.smth.sth.bmp"};
inline const std::vector<std::string> kPresenceDumps = {"trivo_shrink.bmp", "trivo_smooth.bmp",
                                                        "trivo_binary.bmp", "trivo_erosion.bmp",
                                                        "trivo_cca.bmp"};

}  // namespace bizcard_test

#endif  // BIZCARD_TEST_SUPPORT_H
