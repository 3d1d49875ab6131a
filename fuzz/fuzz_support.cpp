/*
 * Gives the harnesses scratch files, whole-file reads and a way to stop. Scratch paths come from
 * fuzzPath, which makes the folder on first use and keeps its name in a static string shared with
 * the exit handler. A failed write ends the process, while a failed open for reading gives an
 * empty string.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The scratch folder of this process, removed at exit.
std::string &scratch() {
  static std::string folder;
  return folder;
}

void removeScratch() {
  std::error_code ignored;
  if (!scratch().empty()) std::filesystem::remove_all(scratch(), ignored);
}

}  // namespace

std::string fuzzPath(const char *name) {
  std::string &folder = scratch();
  if (folder.empty()) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/spindara-fuzz-XXXXXX";
    // mkdtemp fills in the X characters in place, so the name is kept only once it succeeds.
    if (mkdtemp(pattern.data()) == nullptr) fuzzStop("support", "cannot make the scratch folder", 0);
    folder = pattern;
    // Registered after the static string was built, so the handler runs before that string is
    // destroyed. An abort skips it and leaves the folder behind.
    std::atexit(removeScratch);
  }
  return folder + "/" + name;
}

std::string fuzzWriteFile(const char *name, const uint8_t *data, size_t size) {
  const std::string path = fuzzPath(name);
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fuzzStop("support", "cannot write the input file", 0);
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose flushes buffered bytes, so a write error may show only here.
  if (std::fclose(f) != 0 || !ok) fuzzStop("support", "cannot write the input file", 0);
  return path;
}

std::string fuzzReadFile(const std::string &path) {
  std::string text;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buffer[1 << 14];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

FILE *fuzzOpen(const std::string &path) { return std::fopen(path.c_str(), "rb"); }

void fuzzStop(const char *harness, const char *what, int status) {
  std::fprintf(stderr, "fuzz %s: %s (status %d)\n", harness, what, status);
  std::fflush(stderr);
  std::abort();
}
