// Cutter-location lists: the binary list record, the operation record that carries one, and CL
// text read into a list and written again as CL text.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/array.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "machining/archive.h"
#include "machining/cls.h"
#include "machining/clsfile.h"
#include "machining/mop.h"
#include "milling/GCode.h"

namespace {

// Four readers of cutter-location data run on the input, and whatever they accept must survive
// being written and read again. The binary records go through FuzzBinFile and fuzzSave, the text
// forms through FILE streams. For a CL list record the second save must equal the first byte for
// byte; for operations, CL text and G-code it is enough that each step succeeds. The harnesses
// share the file names "in", "out" and "out2", so each step has to finish with a file before the
// next one uses it.
constexpr const char *kBinary = "CL list record";
constexpr const char *kMop = "operation record";
constexpr const char *kText = "CL text";
constexpr const char *kGCode = "G-code program";

bool sameFiles(const char *a, const char *b) { return fuzzReadFile(fuzzPath(a)) == fuzzReadFile(fuzzPath(b)); }

int readMop(const std::string &path, ElemArray *indices, int *toolIndex, Mop **out) {
  FuzzBinFile f(path);
  return mopRead(&f.reader, 1, toolIndex, indices, out);
}

// An operation that only carries a list, as the CL writer needs it.
int writeApt(ClsList *list, FILE *file) {
  auto op = std::make_unique<Mop>();
  MopFeeds feeds{};
  std::strcpy(op->name, "Fuzz");
  // The list and the feeds are only lent to the operation: feeds lives on this stack, and the
  // callers free the list themselves after the write.
  op->cls = list;
  op->feeds = &feeds;
  return clsWriteApt(1, 1, nullptr, 0, nullptr, 0, op.get(), file);
}

}  // namespace

int fuzzClsRecord(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  ClsList *list = nullptr;
  int st;
  {
    // The inner block ends the life of f before anything is saved.
    FuzzBinFile f(in);
    st = clsReadBinary(&f.reader, &list);
  }
  // A read can succeed and still give no list, so both are tested before saving.
  if (st != ST_OK || list == nullptr) return 0;
  st = fuzzSave("out", [&](SafeWriter *w) { return clsWriteBinary(list, w); });
  // The list is freed before the check because the same pointer receives the list read back from
  // "out".
  clsFree(&list);
  fuzzCheck(st == ST_OK, kBinary, "a list that was read cannot be saved", st);
  {
    FuzzBinFile f(fuzzPath("out"));
    st = clsReadBinary(&f.reader, &list);
  }
  fuzzCheck(st == ST_OK && list != nullptr, kBinary, "a saved list cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return clsWriteBinary(list, w); });
  clsFree(&list);
  fuzzCheck(st == ST_OK && sameFiles("out", "out2"), kBinary, "a list changes when saved and opened again", st);
  return 0;
}

int fuzzMopRecord(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  ElemArray *indices = nullptr;
  if (arrayCreateElem(int(sizeof(int32_t)), 4, 4, &indices) != ST_OK) return 0;
  Mop *mop = nullptr;
  int toolIndex = -1;
  int st = readMop(in, indices, &toolIndex, &mop);
  if (st == ST_OK && mop != nullptr) {
    // The tool index and the index array filled by the read are handed back to the writer, as they
    // are kept outside the Mop.
    st = fuzzSave("out", [&](SafeWriter *w) { return mopWrite(w, 1, mop, toolIndex, indices); });
    mopFree(&mop);
    fuzzCheck(st == ST_OK, kMop, "an operation that was read cannot be saved", st);
    st = readMop(fuzzPath("out"), indices, &toolIndex, &mop);
    fuzzCheck(st == ST_OK && mop != nullptr, kMop, "a saved operation cannot be read again", st);
    st = fuzzSave("out2", [&](SafeWriter *w) { return mopWrite(w, 1, mop, toolIndex, indices); });
    fuzzCheck(st == ST_OK, kMop, "an operation read again cannot be saved", st);
  }
  // Frees the operation from the second read, or whatever a refused first read left behind.
  mopFree(&mop);
  arrayFree(indices);
  return 0;
}

int fuzzClsText(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  ClsList *list = nullptr;
  FILE *f = fuzzOpen(in);
  if (f == nullptr) return 0;
  int st = clsParseText(f, &list);
  std::fclose(f);
  if (st != ST_OK || list == nullptr) {
    // A refused text may have left a partial list, so it is freed on this path too.
    clsFree(&list);
    return 0;
  }
  st = fuzzSaveStream("out", [&](FILE *file) { return writeApt(list, file); });
  clsFree(&list);
  fuzzCheck(st == ST_OK, kText, "a list read from CL text cannot be written as CL text", st);
  f = fuzzOpen(fuzzPath("out"));
  // A file that cannot be opened is reported by the check below as status -8.
  st = f ? clsParseText(f, &list) : -8;
  if (f) std::fclose(f);
  fuzzCheck(st == ST_OK && list != nullptr, kText, "written CL text cannot be read again", st);
  clsFree(&list);
  return 0;
}

// A G-code program read into a list: every point and arc finite, arcs with a radius, and the list
// written as CL text reads again.
int fuzzGCodeFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  // Three passes over the same file vary the two flags along with the mode number: true and true
  // for 0, false and true for 1, true and false for 2.
  for (int mode = 0; mode < 3; ++mode) {
    ClsList *list = nullptr;
    int st = GCodeReadFile(in.c_str(), mode != 1, "Fuzz", "T1", nullptr, nullptr, nullptr, mode != 2, mode, '(',
                           &list);
    if (st != ST_OK || list == nullptr) {
      // Stricter than the CL text harness: a refused G-code program must leave the list null, as
      // nothing here would free it.
      fuzzCheck(list == nullptr, kGCode, "a refused program leaves a list", st);
      continue;
    }
    auto *head = static_cast<ClsRecord *>(list->records);
    for (ClsRecord *r = head; r != nullptr;) {
      // The type decides what the payload points to, so it is tested before each cast; records of
      // other types are passed over.
      if (r->type == CLS_GOTO) {
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        fuzzCheck(std::isfinite(g->x) && std::isfinite(g->y) && std::isfinite(g->z), kGCode, "a point is not finite", 0);
      } else if (r->type == CLS_CIRCLE) {
        const auto *c = static_cast<const ClsCircle *>(r->payload);
        // A radius of zero fails as well as an infinite one or a NaN.
        fuzzCheck(std::isfinite(c->radius) && c->radius > 0.0 && std::isfinite(c->centre[0]) &&
                      std::isfinite(c->centre[1]) && std::isfinite(c->centre[2]),
                  kGCode, "an arc has no centre", 0);
      }
      // The records form a ring, so the walk ends on coming back to the head; a test for null
      // alone would never stop.
      r = r->next == head ? nullptr : r->next;
    }
    st = fuzzSaveStream("out", [&](FILE *file) { return writeApt(list, file); });
    clsFree(&list);
    fuzzCheck(st == ST_OK, kGCode, "a list read from G-code cannot be written as CL text", st);
    FILE *f = fuzzOpen(fuzzPath("out"));
    st = f ? clsParseText(f, &list) : -8;
    if (f) std::fclose(f);
    fuzzCheck(st == ST_OK && list != nullptr, kGCode, "CL text written from G-code cannot be read", st);
    clsFree(&list);
  }
  return 0;
}
