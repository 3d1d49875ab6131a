// The post-processor's run over a generated CL file: reading, record processing, block output and
// writing the NC and list files. Posting must stay linear in the number of CL statements.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/array.h"
#include "core/numtext.h"
#include "post/postrun.h"

namespace {

// A three-axis mill definition with sequence numbers, modal words and comments.
const char *kDefinition =
    "//This file is Quor Vane Post-Processor Macro File\n"
    "INFORMATION_Version = 3.000\n"
    "INFORMATION_MacroVersion = 1.020\n"
    "GENERAL_Extension = NC\n"
    "GENERAL_UseSequencNo = 1\n"
    "GENERAL_PrefixLetter = N\n"
    "GENERAL_Increment = 1\n"
    "GENERAL_SequenceStartNo = 1\n"
    "GENERAL_ShowLeadingZeros = 0\n"
    "GENERAL_Delimiter = 1\n"
    "GENERAL_Units = 1\n"
    "GENERAL_CommentOutput = 1\n"
    "MOTION_NumOfDecimalPlaces = 3\n"
    "MOTION_LinearBlock = [G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]\n"
    "MOTION_RapidBlockStart\n"
    "[G_CODE] [NEXT_X] [NEXT_Y] [NEXT_Z]\n"
    "MOTION_RapidBlockEnd\n"
    "SPINDLE_Block = S[SPINDLE_SPD] [SPINDLE_ARC]\n"
    "SPINDLE_NumOfDecimalPlaces = 0\n"
    "FEEDRATE_Block = F[FEEDRATE]\n"
    "FEEDRATE_NumOfDecimalPlaces = 1\n"
    "FEEDRATE_HighValue = 5000\n"
    "FEEDRATE_LowValue = 1\n"
    "STARTUP_ProgramCodeStart\n%\nO1000 ([PARTNUM])\n[OUTPUT_UNITS_CODE] [OUTPUT_MODE_CODE] G17\nSTARTUP_ProgramCodeEnd\n"
    "TOOLCHANGE_FirstMacroStart\nT[TOOL_NUM] M06\nTOOLCHANGE_FirstMacroEnd\n"
    "TOOLCHANGE_MacroStart\nM05\nT[TOOL_NUM] M06\nTOOLCHANGE_MacroEnd\n"
    "END_ProgramCodeStart\nM30\n%\nEND_ProgramCodeEnd\n";

// Owns one temporary directory for the length of a benchmark. An empty path means that creation
// failed, so callers test it before use. A copy would delete the directory a second time, so keep
// it to a single local object.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/spindara_post_run_XXXXXX";
    // mkdtemp overwrites the six X characters in place, which is why the name is a writable array
    // and not a string literal.
    if (mkdtemp(name)) path = name;
  }
  ~Folder() {
    if (path.empty()) return;
    // rmdir removes only an empty directory, so any new file a benchmark writes there must be
    // added to this list. Names that a given benchmark never created simply fail to be removed,
    // and that result is ignored.
    for (const char *file : {"/post.spm", "/input.cls", "/out.NC", "/out.lis"}) std::remove((path + file).c_str());
    rmdir(path.c_str());
  }
};

// A CL file of about n statements: operations of a tool load, a spindle word, a comment, then
// zig-zag passes of feed moves with a rapid retract every 50 moves.
void writeClFile(const std::string &path, int64_t n) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return;
  numtextPrint(f, "SEQNO/OFF\nPARTNO/BENCH\nSTKBOX/0,0,-20,400,300,0\n");
  int64_t written = 3;
  int tool = 1;
  int64_t move = 0;
  // The count is tested only between groups of lines, so for n of 3 or more the file ends at most
  // three statements past n, plus the uncounted FINI. A full operation is 4 + 400 * 52 = 20804
  // statements, so n = 100000 gives five tool loads, the last operation cut short.
  while (written < n) {
    numtextPrint(f, "MOPNM/Pocket %d\nLOADTL/%d,LENGTH,50.000000\nSPINDL/RPM,%d,CLW\nRAPID\n", tool, tool,
                 2000 + 100 * tool);
    written += 4;
    for (int pass = 0; pass < 400 && written < n; ++pass) {
      // Depth steps from -0.5 to -4.0 and repeats every eight passes. It stays fixed within a
      // pass, so Z is the word a modal writer can drop there.
      const double z = -0.5 * double(1 + pass % 8);
      numtextPrint(f, "GOTO/%f,%f,%f\nFEDRAT/MMPM,%f\n", 5.0, 5.0 + pass % 50 * 5.0, z, 300.0 + (pass % 3) * 50.0);
      written += 2;
      for (int k = 0; k < 48 && written < n; ++k, ++move) {
        // The move counter runs on across passes, and 48 moves do not divide its period of 77, so
        // successive passes start at different X values: the first at 5.0, the second at 5 + 48 *
        // 4.875 = 239.0. X and Y both change at every step of this loop.
        const double x = 5.0 + double(move % 77) * 4.875;
        const double y = 5.0 + double(k) * 5.125 + double(pass % 50) * 0.25;
        numtextPrint(f, "GOTO/%f,%f,%f\n", x, y, z);
        ++written;
      }
      numtextPrint(f, "RAPID\nGOTO/%f,%f,%f\n", 5.0, 5.0, 10.0);
      written += 2;
    }
    // Tool numbers run from 1 to 12 and then start again at 1, since 12 % 12 + 1 = 1.
    tool = tool % 12 + 1;
  }
  numtextPrint(f, "FINI\n");
  std::fclose(f);
}

// Hashes the file byte by byte, xor then multiply, with unsigned wrap-around, so the order of
// bytes matters as well as their values. Binary mode keeps line ends as written. A file that
// cannot be opened reads as empty and yields the starting value, not an error.
uint64_t checksumOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h ^ text.size();
}

// Arguments: the number of CL statements, and 1 to write the list file too.
void BM_PostRun(benchmark::State &state) {
  const int64_t statements = state.range(0);
  const bool withList = state.range(1) != 0;
  // Declared ahead of everything that uses the files, and destroyed only on return, after the
  // checksum has read the output back.
  Folder folder;
  if (folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string spm = folder.path + "/post.spm";
  const std::string cls = folder.path + "/input.cls";
  {
    FILE *f = std::fopen(spm.c_str(), "w");
    if (!f) {
      state.SkipWithError("cannot write the definition");
      return;
    }
    std::fputs(kDefinition, f);
    std::fclose(f);
  }
  // The input is written once, before the loop, so generating it is not part of the measured time.
  writeClFile(cls, statements);
  int result = 0;
  for (auto _ : state) {
    PostJob *job = nullptr;
    if (postJobCreate(&job) != 0) {
      state.SkipWithError("no job");
      return;
    }
    std::snprintf(job->postPath, sizeof job->postPath, "%s", spm.c_str());
    // No extension here: the definition names NC as its extension, and the checksum below reads
    // out.NC.
    std::snprintf(job->ncPath, sizeof job->ncPath, "%s/out", folder.path.c_str());
    if (withList) std::snprintf(job->listPath, sizeof job->listPath, "%s/out.lis", folder.path.c_str());
    // The path goes to the job as a malloc copy. It is freed here only when the append fails; once
    // appended it is left to the job. Freeing a null pointer does nothing, so one branch serves
    // both failures.
    char *copy = static_cast<char *>(std::malloc(cls.size() + 1));
    if (copy) std::memcpy(copy, cls.c_str(), cls.size() + 1);
    if (!copy || arrayAppendPtr(copy, job->clFiles) != 0) {
      std::free(copy);
      postJobFree(&job);
      state.SkipWithError("no memory");
      return;
    }
    result = postRun(job);
    postJobFree(&job);
  }
  if (result != 0) state.SkipWithError("the run failed");
  // The remainder is below 2^53, so the double counter holds it exactly, which a full 64-bit hash
  // would not allow.
  state.counters["checksum"] = benchmark::Counter(double(checksumOf(folder.path + "/out.NC") % 1000000007u));
  // Uses the requested statement count over all iterations, divided by wall time because the
  // benchmark is registered with UseRealTime. Three runs of 1000000 count as 3000000 statements.
  state.counters["statements/s"] =
      benchmark::Counter(double(statements) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostRun)
    ->ArgNames({"statements", "list"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The sample three-axis mill definition of the source tree over a CL file of about n statements
// (no list file): the rate a user of the console post-processor meets.
void BM_PostSampleMill(benchmark::State &state) {
  const int64_t statements = state.range(0);
  Folder folder;
  if (folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string cls = folder.path + "/input.cls";
  writeClFile(cls, statements);
  int result = 0;
  for (auto _ : state) {
    PostJob *job = nullptr;
    if (postJobCreate(&job) != 0) {
      state.SkipWithError("no job");
      return;
    }
    // The macro has to expand to a string literal, because it is joined to the file name at
    // compile time.
    std::snprintf(job->postPath, sizeof job->postPath, "%s", SPINDARA_SAMPLE_POSTS "/LinuxCNC_Mill_3Axis.spm");
    std::snprintf(job->ncPath, sizeof job->ncPath, "%s/out.NC", folder.path.c_str());
    char *copy = static_cast<char *>(std::malloc(cls.size() + 1));
    if (copy) std::memcpy(copy, cls.c_str(), cls.size() + 1);
    if (!copy || arrayAppendPtr(copy, job->clFiles) != 0) {
      std::free(copy);
      postJobFree(&job);
      state.SkipWithError("no memory");
      return;
    }
    result = postRun(job);
    postJobFree(&job);
  }
  if (result != 0) state.SkipWithError("the run failed");
  // Kept whole for the printed line below, while the counter gets only the reduced value.
  const uint64_t sum = checksumOf(folder.path + "/out.NC");
  state.counters["checksum"] = benchmark::Counter(double(sum % 1000000007u));
  state.counters["statements/s"] =
      benchmark::Counter(double(statements) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::printf("checksum sample mill post, %lld statements: %016llx\n", static_cast<long long>(statements),
              static_cast<unsigned long long>(sum));
}
BENCHMARK(BM_PostSampleMill)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor of the task: the least program that reads the same CL file in large pieces, parses
// every GOTO's numbers with from_chars and writes a G1 block of each with to_chars, modal in its
// words as the sample definition is. The post-processor is held to half of this rate.
void BM_PlainFromCharsToChars(benchmark::State &state) {
  const int64_t statements = state.range(0);
  Folder folder;
  if (folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string cls = folder.path + "/input.cls";
  const std::string out = folder.path + "/out.NC";
  writeClFile(cls, statements);
  uint64_t lines = 0;
  for (auto _ : state) {
    FILE *in = std::fopen(cls.c_str(), "rb");
    FILE *nc = std::fopen(out.c_str(), "wb");
    if (!in || !nc) {
      // Either open may have failed alone, and fclose must not be given a null pointer.
      if (in) std::fclose(in);
      if (nc) std::fclose(nc);
      state.SkipWithError("cannot open the files");
      return;
    }
    std::string buffer(1 << 16, '\0'), block;
    // Bytes of an unfinished line carried over from the previous read; the next read lands right
    // after them. A line must therefore be shorter than the 65536-byte buffer.
    size_t kept = 0;
    // Values no coordinate in the file takes, so the first point writes all three words.
    double last[3] = {1e300, 1e300, 1e300};
    lines = 0;
    for (;;) {
      const size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, in);
      const size_t end = kept + got;
      size_t at = 0;
      for (;;) {
        const char *nl = static_cast<const char *>(std::memchr(buffer.data() + at, '\n', end - at));
        if (!nl) break;
        // The view points into the buffer and is valid only until the memmove below.
        const std::string_view line(buffer.data() + at, size_t(nl - buffer.data()) - at);
        at = size_t(nl - buffer.data()) + 1;
        ++lines;
        if (line.substr(0, 5) != "GOTO/") continue;
        const char *p = line.data() + 5, *stop = line.data() + line.size();
        double v[3] = {0, 0, 0};
        for (int k = 0; k < 3 && p < stop; ++k) {
          // from_chars needs no terminator and stops at the comma, which the next line skips. A
          // field that does not parse leaves its value at 0.
          p = std::from_chars(p, stop, v[k]).ptr;
          if (p < stop && *p == ',') ++p;
        }
        block.assign("G1");
        static const char axis[3] = {'X', 'Y', 'Z'};
        // Words are dropped by comparing the parsed values, not the printed text. The file's first
        // GOTO gives "G1 X5.000 Y5.000 Z-0.500"; the first move of the pass repeats that point and
        // gives a bare "G1".
        for (int k = 0; k < 3; ++k) {
          if (v[k] == last[k]) continue;
          last[k] = v[k];
          char number[64];
          block.push_back(' ');
          block.push_back(axis[k]);
          // to_chars writes no terminator, so the text is appended as a range ending at the
          // returned pointer.
          block.append(number, std::to_chars(number, number + sizeof number, v[k], std::chars_format::fixed, 3).ptr);
        }
        block.push_back('\n');
        std::fwrite(block.data(), 1, block.size(), nc);
      }
      kept = end - at;
      // Source and destination may overlap, so memcpy would not do here.
      std::memmove(buffer.data(), buffer.data() + at, kept);
      // Tested after the lines are drained. Text after the last newline would be left out, but
      // writeClFile ends every line with one.
      if (got == 0) break;
    }
    // Closing inside the loop flushes the output, so its cost is timed and the checksum later sees
    // the complete file.
    std::fclose(in);
    std::fclose(nc);
  }
  state.counters["checksum"] = benchmark::Counter(double(checksumOf(out) % 1000000007u));
  state.counters["lines"] = benchmark::Counter(double(lines));
  state.counters["statements/s"] =
      benchmark::Counter(double(statements) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Same statement count, iterations and wall-clock timing as BM_PostSampleMill, so the two rates
// compare directly.
BENCHMARK(BM_PlainFromCharsToChars)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();


}  // namespace
