// Runs every file under the given files and folders through every harness, so the corpora and
// the regression inputs are replayed in the ordinary sanitizer build without libFuzzer.
// Usage: fuzz_replay PATH...   Exit code 0 when every input went through every harness.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const fs::path root(argv[i]);
    if (fs::is_regular_file(root, ec)) {
      inputs.push_back(root);
      continue;
    }
    if (!fs::is_directory(root, ec)) {
      std::fprintf(stderr, "fuzz_replay: no such file or folder: %s\n", argv[i]);
      return 2;
    }
    for (const auto &entry : fs::recursive_directory_iterator(root, ec))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path &path : inputs) {
    const std::string bytes = fuzzReadFile(path.string());
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    std::fprintf(stderr, "fuzz_replay: %s\n", path.string().c_str());
    for (size_t h = 0; h < kFuzzHarnessCount; ++h) kFuzzHarnesses[h].entry(data, bytes.size());
  }
  std::fprintf(stderr, "fuzz_replay: %zu inputs through %zu harnesses\n", inputs.size(), kFuzzHarnessCount);
  return inputs.empty() ? 1 : 0;
}
