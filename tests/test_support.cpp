// test_support.cpp -- fixtures and frame makers shared by the tests
#include "test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace bizcard_test {

namespace fs = std::filesystem;

// Gives a test a private directory to work in, helpers to write, read and list files there, and
// grey frames as input. SetUp saves the current directory and moves into a new one, so relative
// paths land there; TearDown goes back and deletes it. The current directory belongs to the whole
// process, so these tests cannot share a process in parallel threads.
void InTempDir::SetUp() {
  previous_ = fs::current_path();
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("bizcard-test-" + std::to_string(seed()));
    std::error_code error;
    // create_directory returns false for a name already taken, so dir_ is only set to a directory
    // made here, which TearDown may delete.
    if (fs::create_directory(candidate, error)) {
      dir_ = candidate;
      break;
    }
  }
  ASSERT_FALSE(dir_.empty()) << "cannot make a temporary directory";
  fs::current_path(dir_);
}

void InTempDir::TearDown() {
  fs::current_path(previous_);
  // TearDown runs even after SetUp has failed, and dir_ is then empty.
  if (!dir_.empty()) {
    std::error_code error;
    // Tests may leave a read-only directory behind; open it up before removing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_, error);
  }
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadString(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  return {bytes.begin(), bytes.end()};
}

void WriteString(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool FileExists(const fs::path& path) {
  return fs::is_regular_file(path);
}

void WriteMarker(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::vector<std::string> ListFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      names.push_back(entry.path().filename().string());
    }
  }
  // directory_iterator gives no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes UniformFrame(int32_t width, int32_t height, uint8_t value) {
  return Bytes(static_cast<size_t>(width) * static_cast<size_t>(height), value);
}

Bytes RandomFrame(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes frame(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (auto& pixel : frame) {
    pixel = static_cast<uint8_t>(random() >> 24);
  }
  return frame;
}

}  // namespace bizcard_test
