// The machine record, the tool records (milling, drilling, turning, holder) and the tool lists of
// older part files. Tool records are always written in the current layout, whatever version they
// were read at.

#include <cstdint>

#include "core/bslist.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/ttool.h"

namespace {

constexpr const char *kMachine = "machine record";
constexpr const char *kTool = "tool record";
constexpr const char *kList = "tool list";
// Every reread in roundTrip uses this version, because the write functions take no version.
constexpr double kCurrentVersion = 5.0;
constexpr double kVersions[] = {2.0, 4.0, kCurrentVersion};   // the layouts the readers tell apart

bool sameFiles(const char *a, const char *b) { return fuzzReadFile(fuzzPath(a)) == fuzzReadFile(fuzzPath(b)); }

// One record kind: read from a stream at a version, write, free.
template <class T>
struct Kind {
  const char *name;
  int (*read)(double, FILE *, T **);
  int (*write)(FILE *, const T *);
  // Takes the address of the caller's pointer. everyVersion calls it after a failed read too, so
  // it has to accept a pointer that is still null.
  int (*free)(T **);
};

// Opens the file anew for each read, so each version starts at the first byte. When the file does
// not open, -8 comes back and *out is left alone; callers therefore start with a null pointer and
// need just one comparison with ST_OK.
template <class T>
int readAt(const Kind<T> &kind, double version, const std::string &path, T **out) {
  FILE *f = fuzzOpen(path);
  if (f == nullptr) return -8;
  const int st = kind.read(version, f, out);
  std::fclose(f);
  return st;
}

// Saves the record, reads it back at the current version, saves again and compares.
template <class T>
void roundTrip(const Kind<T> &kind, const T *tool) {
  int st = fuzzSaveStream("out", [&](FILE *f) { return kind.write(f, tool); });
  fuzzCheck(st == ST_OK, kTool, "a tool that was read cannot be saved", st);
  // The caller's record is only borrowed; the copy read back here is the one this function frees.
  T *again = nullptr;
  st = readAt(kind, kCurrentVersion, fuzzPath("out"), &again);
  fuzzCheck(st == ST_OK && again != nullptr, kTool, "a saved tool cannot be read again", st);
  // The second save is compared with the first and not with the input, because the input may be in
  // an older layout while both saves are in the current one.
  st = fuzzSaveStream("out2", [&](FILE *f) { return kind.write(f, again); });
  kind.free(&again);
  fuzzCheck(st == ST_OK && sameFiles("out", "out2"), kTool, "a tool changes when saved and opened again", st);
}

// Reads the same bytes once for each layout, so input that one version refuses may still be taken
// by another. A refused read is no error here; it just skips the round trip.
template <class T>
void everyVersion(const Kind<T> &kind, const std::string &in) {
  for (double version : kVersions) {
    T *tool = nullptr;
    const int st = readAt(kind, version, in, &tool);
    if (st == ST_OK && tool != nullptr) roundTrip(kind, static_cast<const T *>(tool));
    kind.free(&tool);
  }
}

const Kind<MillTool> kMill{"milling tool", MTOOLRead, MTOOLWrite, MTOOLFree};
const Kind<DrillTool> kDrill{"drilling tool", DToolRead, DToolWrite, DToolFree};
const Kind<TurnTool> kTurn{"turning tool", ttoolRead, ttoolWrite, ttoolFree};
const Kind<ToolHolder> kHolder{"holder", ToolReadHolder, ToolWriteHolder, ToolFreeHolder};

// Every tool of a list goes through its own record's round trip.
void listRoundTrip(ToolList list) {
  for (const ToolListNode *n : bslistRecords<ToolListNode>(list)) {
    const ToolRef *ref = n->data;
    fuzzCheck(ref != nullptr && ref->tool != nullptr, kList, "a list entry without a tool");
    // The tool pointer carries no type of its own, so kind alone decides the cast. Each case has
    // to pair the kind with its own record type, or the writer would take the memory for a
    // different record.
    switch (ref->kind) {
      case TOOL_KIND_MILL: roundTrip(kMill, static_cast<const MillTool *>(ref->tool)); break;
      case TOOL_KIND_DRILL: roundTrip(kDrill, static_cast<const DrillTool *>(ref->tool)); break;
      case TOOL_KIND_TURN: roundTrip(kTurn, static_cast<const TurnTool *>(ref->tool)); break;
      default: fuzzStop(kList, "a list entry of an unknown kind", ref->kind);
    }
    // The holder is optional; a tool without one is complete.
    if (ref->holder) roundTrip(kHolder, static_cast<const ToolHolder *>(ref->holder));
  }
}

}  // namespace

int fuzzMachineRecord(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  MachineDef *machine = nullptr;
  int st;
  {
    // The braces end the reader before the machine is used, so the record has to stand on its own
    // without it.
    FuzzBinFile f(in);
    st = MachineRead(&f.reader, &machine);
  }
  if (st != ST_OK) {
    MachineFree(&machine);   // a failed read leaves the partly read record with the caller
    return 0;
  }
  st = fuzzSave("out", [&](SafeWriter *w) { return MachineWrite(w, machine); });
  MachineFree(&machine);
  fuzzCheck(st == ST_OK, kMachine, "a machine that was read cannot be saved", st);
  {
    FuzzBinFile f(fuzzPath("out"));
    st = MachineRead(&f.reader, &machine);
  }
  fuzzCheck(st == ST_OK && machine != nullptr, kMachine, "a saved machine cannot be read again", st);
  st = fuzzSave("out2", [&](SafeWriter *w) { return MachineWrite(w, machine); });
  MachineFree(&machine);
  fuzzCheck(st == ST_OK && sameFiles("out", "out2"), kMachine, "a machine changes when saved and opened again", st);
  return 0;
}

// Tries the bytes as all four record kinds at all three versions, twelve reads for one input.
int fuzzToolRecord(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  everyVersion(kMill, in);
  everyVersion(kDrill, in);
  everyVersion(kTurn, in);
  everyVersion(kHolder, in);
  return 0;
}

// Seven readings of one input: ToolReadList at three versions, ToolReadListOld once because it
// takes no version, and MTOOLReadListOld at three. Each opens the file anew and frees its list
// whether or not the read succeeded.
int fuzzToolList(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  for (double version : kVersions) {
    ToolList list = nullptr;
    FILE *f = fuzzOpen(in);
    if (f == nullptr) return 0;
    if (ToolReadList(version, f, nullptr, 0, &list) == ST_OK) listRoundTrip(list);
    std::fclose(f);
    ToolFreeList(&list);
  }
  ToolList list = nullptr;
  if (FILE *f = fuzzOpen(in)) {
    if (ToolReadListOld(f, nullptr, 0, &list) == ST_OK) listRoundTrip(list);
    std::fclose(f);
  }
  ToolFreeList(&list);
  for (double version : kVersions) {
    BsList mills = nullptr;
    FILE *f = fuzzOpen(in);
    if (f == nullptr) return 0;
    // The nodes of this list point straight to milling tools, with no kind or holder to look at,
    // so listRoundTrip is not used.
    if (MTOOLReadListOld(version, f, &mills) == ST_OK)
      for (const MillToolListNode *n : bslistRecords<MillToolListNode>(mills)) roundTrip(kMill, static_cast<const MillTool *>(n->tool));
    std::fclose(f);
    MTOOLFreeList(&mills);
  }
  return 0;
}
