// Memory of CL files made of post words, in the three readers that hold them: the post-processor's
// CL reader, the main program's CL text reader and its binary list record. A post word costs what
// it holds, so a reader's peak stays a small multiple of its file's size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <malloc.h>
#include <unistd.h>

#include "core/fileio.h"
#include "machining/archive.h"
#include "machining/cls.h"
#include "machining/clsfile.h"
#include "post/postcls.h"

namespace {

// A reader's peak memory over the file's size must stay under this.
constexpr double kMaxBytesPerFileByte = 10.0;

// Short post words as CL files carry them.
const char *const kWords[][2] = {{"SEQNO", "OFF"},          {"PARTNO", "BRACKET-7"},  {"MOPNM", "Face Mill"},
                                 {"PPRINT", "Face the top"}, {"COOLNT", "FLOOD"},     {"SPINDL", "RPM,2500,CLW"},
                                 {"CUTCOM", "LEFT"},          {"CUTCOM", "OFF"},       {"LOADTL", "3"}};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string scratch(const char *what) { return "/tmp/spindara_bench_words_" + std::to_string(getpid()) + what; }

// CL text of about `bytes` bytes of post-word lines; the number of lines.
int64_t writeText(const std::string &path, int64_t bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  int64_t written = 0, lines = 0;
  while (written < bytes) {
    const auto &w = kWords[lines % kWordCount];
    written += std::fprintf(f, "%s/%s\n", w[0], w[1]);
    ++lines;
  }
  std::fputs("FINI\n", f);
  return std::fclose(f) == 0 ? lines : -1;
}

void putI32(FILE *f, int32_t v) {
  for (int i = 0; i < 4; ++i) std::fputc(int(uint32_t(v) >> (8 * i) & 0xFF), f);
}

// A binary list record of about `bytes` bytes of post-word entries, written field by field (no
// list is built for it, so the reader's peak is its own); the number of entries.
int64_t writeBinary(const std::string &path, int64_t bytes) {
  constexpr int32_t kPostWordTag = -6;
  constexpr int kHeaderBytes = 436;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  // The header: all zero but the identity matrix, then the entry count, patched in below.
  std::string header(kHeaderBytes, '\0');
  const double one = 1.0;
  for (int k : {0, 4, 8}) std::memcpy(&header[4 + 4 + 256 + 24 + 8 * k], &one, 8);
  std::fwrite(header.data(), 1, header.size(), f);
  int64_t written = kHeaderBytes, entries = 0;
  while (written < bytes) {
    const auto &w = kWords[entries % kWordCount];
    const int32_t major = int32_t(std::strlen(w[0])), minor = int32_t(std::strlen(w[1]));
    putI32(f, kPostWordTag);
    putI32(f, major);
    std::fwrite(w[0], 1, size_t(major), f);
    putI32(f, minor);
    std::fwrite(w[1], 1, size_t(minor), f);
    written += 12 + major + minor;
    ++entries;
  }
  std::fseek(f, kHeaderBytes - 4, SEEK_SET);
  putI32(f, int32_t(entries));
  return std::fclose(f) == 0 ? entries : -1;
}

// Bytes the heap hands out now (mapped blocks included). The resident set would hide a reader's
// growth once an earlier run's freed pages are kept by the allocator.
double heapBytes() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}

enum class Reader { Post, Text, Binary };

// Records of the type on a list, walked in place (no copy of the list to add to the peak).
template <class Record>
int64_t countPostWords(void *head, int type) {
  int64_t count = 0;
  auto *first = static_cast<Record *>(head);
  for (auto *r = first; r; r = static_cast<Record *>(r->next) == first ? nullptr : static_cast<Record *>(r->next))
    count += int(r->type) == type;
  return count;
}

// Records read (post words), or -1 when the read failed; *held gets the heap bytes the read list
// holds (its peak: nothing is freed before the list is).
int64_t readAndCount(Reader reader, const std::string &path, double *held) {
  int64_t count = 0;
  const double before = heapBytes();
  if (reader == Reader::Post) {
    PostClsList *list = clsPostReadTextFile(path.c_str());
    if (!list) return -1;
    *held = heapBytes() - before;
    count = countPostWords<PostClsRecord>(list->records, PCLS_POST_WORD);
    clsPostFree(&list);
    return count;
  }
  ClsList *list = nullptr;
  if (reader == Reader::Text) {
    list = clsReadTextFile(path.c_str());
  } else if (FILE *f = std::fopen(path.c_str(), "rb")) {
    BinReader r;
    binReaderInit(&r, f, uint64_t(fileioBytesLeft(f)));
    if (clsReadBinary(&r, &list) != 0) list = nullptr;
    std::fclose(f);
  }
  if (!list) return -1;
  *held = heapBytes() - before;
  count = countPostWords<ClsRecord>(list->records, CLS_POST_WORD);
  clsFree(&list);
  return count;
}

void wordsBenchmark(benchmark::State &state, Reader reader) {
  const int64_t bytes = state.range(0);
  const std::string path = scratch(reader == Reader::Binary ? ".bin" : ".cls");
  const int64_t expected = reader == Reader::Binary ? writeBinary(path, bytes) : writeText(path, bytes);
  FILE *f = std::fopen(path.c_str(), "rb");
  const double fileBytes = f ? double(fileioBytesLeft(f)) : 0.0;
  if (f) std::fclose(f);
  if (expected <= 0 || fileBytes <= 0.0) {
    state.SkipWithError("file not written");
    return;
  }
  double worst = 0.0;
  int64_t count = 0;
  for (auto _ : state) {
    double held = 0.0;
    count = readAndCount(reader, path, &held);
    worst = std::max(worst, held / fileBytes);
    if (count != expected) break;
  }
  std::remove(path.c_str());
  if (count != expected) {
    state.SkipWithError(("post words read: " + std::to_string(count) + ", written " + std::to_string(expected)).c_str());
    return;
  }
  state.counters["held_bytes_per_file_byte"] = benchmark::Counter(worst);
  state.SetLabel("checksum " + std::to_string(count));
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
  state.SetComplexityN(bytes);
  if (worst >= kMaxBytesPerFileByte) state.SkipWithError("peak memory not within ten times the file's size");
}

void BM_PostWordsPostReader(benchmark::State &state) { wordsBenchmark(state, Reader::Post); }
void BM_PostWordsClsText(benchmark::State &state) { wordsBenchmark(state, Reader::Text); }
void BM_PostWordsClsBinary(benchmark::State &state) { wordsBenchmark(state, Reader::Binary); }

// 3 MB and 30 MB files.
BENCHMARK(BM_PostWordsPostReader)->Arg(3 << 20)->Arg(30 << 20)->Iterations(2)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PostWordsClsText)->Arg(3 << 20)->Arg(30 << 20)->Iterations(2)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PostWordsClsBinary)->Arg(3 << 20)->Arg(30 << 20)->Iterations(2)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
