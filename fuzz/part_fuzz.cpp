// The part file: opened with every output wanted, the read parts put into a document and saved,
// opened and saved again; the two saves must be the same bytes.

#include <cstdint>
#include <string>

#include "core/status.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"
#include "machining/Machine.h"
#include "machining/stock.h"
#include "model/CFileMan.h"

namespace {

constexpr const char *kPart = "part file";
const uint8_t kBlue[3] = {0, 0, 255};

// A document that takes what a read handed out.
struct FuzzDocument {
  // The database is given the address of this list, so the list is declared earlier and outlives
  // it.
  CLayerList layers;
  CCsysList csys{kBlue};
  CPlaneMan plane;
  CToolMan tools;
  MDataBase db;
  int units = 0;
  LayerVector readLayers;
  CsysVector readCsys;
  std::unique_ptr<CPlaneGrid> readPlane;
  HolderVector readHolders;
  ToolVector readTools;
  // Hold objects only between a read and the hand-over to the database in open.
  ObjectList surfaces, curves;
  Stock *stock = nullptr;
  MachineDef *machine = nullptr;
  std::vector<int> skipped;

  FuzzDocument() { db.SetLayers(&layers); }
  ~FuzzDocument() {
    // Objects are still here only when open failed before the hand-over.
    for (MObject *o : surfaces) delete static_cast<MSurface *>(o);
    for (MObject *o : curves) delete static_cast<MCurve *>(o);
    db.Clear(int(MODEL_ALL_OBJECTS) | int(MODEL_LIST_TRASH), true);
    stockFree(&stock);
    MachineFree(&machine);
  }

  // Collects most parts in the read members and merges them only after the whole read succeeded.
  // The database, units, stock and machine are filled directly, so a failed read may leave
  // something there for the destructor to release.
  int open(const std::string &path) {
    PartFileOutputs out;
    out.units = &units;
    out.layers = &readLayers;
    out.csys = &readCsys;
    out.plane = &readPlane;
    out.holders = &readHolders;
    out.tools = &readTools;
    out.surfaces = &surfaces;
    out.curves = &curves;
    out.database = &db;
    out.stock = &stock;
    out.machine = &machine;
    out.skipped = &skipped;
    const int st = CFileMan(nullptr).OpenPartFile(path.c_str(), out);
    if (st != ST_OK) return st;
    layers.Merge(true, &readLayers);
    csys.Merge(true, &readCsys);
    // readPlane keeps ownership; only its raw pointer is passed.
    plane.SetPlane(readPlane.get());
    tools.SetToolData(&readHolders);
    tools.SetTools(&readTools);
    db.AddSurfaces(surfaces);
    db.AddCurves(curves);
    // The database has the objects now and the destructor clears it, so entries kept here would be
    // deleted twice.
    surfaces.clear();
    curves.clear();
    return ST_OK;
  }

  // The source only borrows addresses of this document's members, and it ends with the call.
  int save(const std::string &path) const {
    PartFileSource source;
    source.units = units;
    source.layers = &layers;
    source.csys = &csys;
    source.plane = &plane;
    source.tools = &tools;
    source.model = &db;
    source.machine = machine;
    source.stock = stock;
    return CFileMan(&source).WritePartFile(PART_MASK_PART_FILE, path.c_str());
  }
};

}  // namespace

int fuzzPartFile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string in = fuzzWriteFile("in", data, size);
  FuzzDocument first;
  int st = first.open(in);
  if (st != ST_OK) return 0;
  st = first.save(fuzzPath("out"));
  fuzzCheck(st == ST_OK, kPart, "a part that was read cannot be saved", st);
  // A second, empty document shows only what the saved file carried; opening it in the first would
  // mix it with parts already held.
  FuzzDocument second;
  st = second.open(fuzzPath("out"));
  // The first open may have skipped parts of the input and that is accepted, but a file written by
  // save must be read with nothing skipped.
  fuzzCheck(st == ST_OK && second.skipped.empty(), kPart, "a saved part cannot be read again", st);
  st = second.save(fuzzPath("out2"));
  fuzzCheck(st == ST_OK, kPart, "a part read again cannot be saved", st);
  fuzzCheck(fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kPart,
            "the second save differs from the first");
  return 0;
}

int fuzzToolLibrary(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  constexpr const char *kLibrary = "tool library";
  const std::string in = fuzzWriteFile("in", data, size);
  CToolMan first;
  int duplicates = 0, loaded = 0;
  // The status is not used; the check below rests on the count alone. With 3 tools in m_tools,
  // loaded must be 3, even after a failed load.
  first.LoadToolLibrary(in.c_str(), &duplicates, &loaded);
  fuzzCheck(loaded == int(first.m_tools.size()), kLibrary, "the loaded count differs from the tools");
  if (first.m_tools.empty()) return 0;
  int st = first.SaveToolLibrary(fuzzPath("out").c_str());
  fuzzCheck(st == ST_OK, kLibrary, "a loaded library cannot be saved", st);
  CToolMan second;
  st = second.LoadToolLibrary(fuzzPath("out").c_str(), &duplicates, &loaded);
  // The reload must give as many tools as the first load, so a tool lost in saving is caught
  // before the bytes are compared.
  fuzzCheck(st == ST_OK && loaded == int(first.m_tools.size()), kLibrary, "a saved library does not load again", st);
  st = second.SaveToolLibrary(fuzzPath("out2").c_str());
  fuzzCheck(st == ST_OK, kLibrary, "a library loaded again cannot be saved", st);
  fuzzCheck(fuzzReadFile(fuzzPath("out")) == fuzzReadFile(fuzzPath("out2")), kLibrary,
            "the second save differs from the first");
  return 0;
}
