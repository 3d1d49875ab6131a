// The operations section of the part file: read against a small tool and curve table, saved, read
// again and saved again; the two saves must be the same bytes.

#include <cstdint>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support_io.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "managers/mopman.h"

namespace {

constexpr const char *kOperations = "operations section";

// The document the section refers to: two milling tools and three curves.
struct Tables : MopDocument {
  // The tool references below point into this array, which is why the struct cannot be copied: a
  // copy would still point at the source's mills.
  MillTool mills[2]{};
  ToolRef tools[2]{{TOOL_KIND_MILL, nullptr, &mills[0]}, {TOOL_KIND_MILL, nullptr, &mills[1]}};
  Trace *curves[3]{};
  Tables() {
    for (Trace *&t : curves) ringCreate(sizeof(TracePoint), &t);
  }
  ~Tables() override {
    for (Trace *&t : curves) ringFree(&t);
  }
  Tables(const Tables &) = delete;
  Tables &operator=(const Tables &) = delete;
  std::vector<const ToolRef *> ToolTable() override { return {&tools[0], &tools[1]}; }
  std::vector<const Trace *> CurveTable() override { return {curves[0], curves[1], curves[2]}; }
  // Same entries in the same order as ToolTable, but mutable as the reader takes them, so a
  // position means the same tool on reading and on saving.
  std::vector<ToolRef *> toolVector() { return {&tools[0], &tools[1]}; }
  std::vector<Trace *> curveVector() { return {curves[0], curves[1], curves[2]}; }
};

int readSection(const std::string &path, Tables &t, const CMopMan &man, MopList **out) {
  FuzzBinFile f(path);
  return man.ReadOperationsFrom(&f.reader, 1, t.toolVector(), t.curveVector(), nullptr, 0, out);
}

// Each save gets a fresh manager, so no manager state from the first save reaches the second. The
// manager must live until the write is done, so filling and writing share this scope.
int saveSection(const char *name, Tables &t, MopList **list) {
  MopSheets sheets;
  MopDrivers drivers;
  CMopMan man(&t, &sheets, &drivers);
  man.ReplaceOperationList(list);
  return fuzzSave(name, [&](SafeWriter *w) { return man.WriteOperations(w, 1); });
}

}  // namespace

int fuzzOperationsSection(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  // Tables, sheets and drivers come before the manager that takes their addresses, and so are
  // destroyed after it.
  Tables tables;
  MopSheets sheets;
  MopDrivers drivers;
  const CMopMan reader(&tables, &sheets, &drivers);
  MopList *list = nullptr;
  int st = readSection(in, tables, reader, &list);
  fuzzCheck(st == ST_OK || list == nullptr, kOperations, "a failed read handed out a list", st);
  // A successful read without a list just ends the run here; after a save, a null list counts as a
  // failure.
  if (st != ST_OK || list == nullptr) return 0;
  st = saveSection("out", tables, &list);
  fuzzCheck(st == ST_OK, kOperations, "operations that were read cannot be saved", st);
  // Reads against the same tables as the first time, so references can resolve to the same entries
  // in both rounds.
  st = readSection(fuzzPath("out"), tables, reader, &list);
  fuzzCheck(st == ST_OK && list != nullptr, kOperations, "saved operations cannot be read again", st);
  st = saveSection("out2", tables, &list);
  fuzzCheck(st == ST_OK, kOperations, "operations read again cannot be saved", st);
  fuzzCheck(fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kOperations,
            "a second save differs from the first");
  return 0;
}
