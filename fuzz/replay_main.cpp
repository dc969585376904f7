// replay_main.cpp -- a fuzz target's harness without libFuzzer: feeds it every file of the
// directories (and the files) named on the command line, once each, a directory's files in
// name order. ctest replays fuzz/regressions/<target> and fuzz/corpus/<target> this way in
// every build; a failed check or a sanitizer report ends the run, and the last "Running:"
// line names the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    // Absolute, since the harnesses change the current directory while they run.
    const fs::path path = fs::absolute(argv[i], error);
    if (!error && fs::is_directory(path, error)) {
      std::vector<fs::path> files;
      for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file()) {
          files.push_back(entry.path());
        }
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (!error && fs::is_regular_file(path, error)) {
      inputs.push_back(path);
    } else {
      std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
      return 2;
    }
  }
  for (const fs::path& input : inputs) {
    bool exists = false;
    const std::vector<uint8_t> content = bizcard_fuzz::ReadWholeFile(input.c_str(), &exists);
    if (!exists) {
      std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
      return 2;
    }
    std::printf("Running: %s (%zu bytes)\n", input.c_str(), content.size());
    std::fflush(stdout);
    // A block of exactly the input's size, as libFuzzer hands it over, so that a read past
    // the input is caught too.
    const std::unique_ptr<uint8_t[]> bytes(new uint8_t[content.size()]);
    std::copy(content.begin(), content.end(), bytes.get());
    LLVMFuzzerTestOneInput(bytes.get(), content.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
