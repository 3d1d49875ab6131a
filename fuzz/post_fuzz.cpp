// The post-processor's readers: its CL text reader, the post definition file, and a whole
// console run over a CL file and a definition.

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "post/postcls.h"
#include "post/postrun.h"
#include "post/ppg.h"

#ifndef SPINDARA_FUZZ_DATA
#error "SPINDARA_FUZZ_DATA names the folder of the sample post definition and CL file"
#endif

namespace {

constexpr const char *kPostCls = "post CL reader";
constexpr const char *kPost = "post definition";

// The first line of every post definition file.
constexpr const char kPostHeader[] = "//This file is";

bool startsWith(const uint8_t *data, size_t size, const char *prefix) {
  const size_t n = std::strlen(prefix);
  return size >= n && std::memcmp(data, prefix, n) == 0;
}

// Reads a definition over the defaults; the record or null.
PostDefinition *readPost(const std::string &path, int *status) {
  PostDefinition *post = nullptr;
  *status = ppgCreatePost(&post);
  if (*status != ST_OK) return nullptr;
  ppgSetDefaults(post);
  *status = ppgReadFile(path.c_str(), 0, post);
  return post;
}

// Runs the console program with its messages kept off the console.
int runQuietly(const std::string &post, const std::string &cls) {
  const std::string nc = fuzzPath("nc"), lis = fuzzPath("nc.lis");
  std::string args[] = {"ZQPostC", post, cls, nc, "ABCD", lis};
  char *argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = args[i].data();
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  if (FILE *null = std::fopen("/dev/null", "w")) {
    dup2(fileno(null), STDOUT_FILENO);
    std::fclose(null);
  }
  const int code = PostProcessorMain(6, argv);
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  return code;
}

}  // namespace

int fuzzPostCls(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.cls", data, size);
  FILE *f = fuzzOpen(in);
  if (f == nullptr) return 0;
  FILE *listFile = std::fopen("/dev/null", "w");
  PostClsReport report{listFile, 0};
  PostClsList *list = nullptr;
  const int st = clsParsePostText(f, &list, &report);
  std::fclose(f);
  if (listFile) std::fclose(listFile);
  fuzzCheck(st != ST_OK || list != nullptr, kPostCls, "a read without a list", st);
  if (list) clsPostApplyMsys(list);
  clsPostFree(&list);
  return 0;
}

int fuzzPostDefinition(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in.spm", data, size);
  int st = ST_OK;
  PostDefinition *post = readPost(in, &st);
  if (st != ST_OK || post == nullptr) {
    ppgFreePost(&post);
    return 0;
  }
  const std::string out = fuzzPath("out.spm"), out2 = fuzzPath("out2.spm");
  st = ppgWriteFile(out.c_str(), post);
  ppgFreePost(&post);
  fuzzCheck(st == ST_OK, kPost, "a definition that was read cannot be saved", st);
  post = readPost(out, &st);
  fuzzCheck(st == ST_OK && post != nullptr, kPost, "a saved definition cannot be read again", st);
  st = ppgWriteFile(out2.c_str(), post);
  ppgFreePost(&post);
  fuzzCheck(st == ST_OK && fuzzReadFile(out) == fuzzReadFile(out2), kPost,
            "a definition changes when saved and opened again", st);
  return 0;
}

// The input is the definition when it starts as one does (posting the sample CL file), else the
// CL file (posted with the sample definition).
int fuzzPostRun(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string samples = SPINDARA_FUZZ_DATA;
  if (startsWith(data, size, kPostHeader)) {
    runQuietly(fuzzWriteFile("in.spm", data, size), samples + "/mill.cls");
  } else {
    runQuietly(samples + "/mill.spm", fuzzWriteFile("in.cls", data, size));
  }
  return 0;
}
