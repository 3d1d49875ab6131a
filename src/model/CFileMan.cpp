#include "model/CFileMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/TRI.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/StockArchive.h"
#include "machining/archive_sections.h"
#include "machining/stock.h"
#include "trace/trace_measure.h"
#include "model/CCsys.h"
#include "model/ModelHost.h"

const double kPartVersions[kPartVersionCount] = {5.2, 5.0, 4.0, 3.0, 2.54, 2.5, 2.0, 1.5, 1.0, 0.0};

double archiveGetCurrentVersion() { return kPartVersions[0]; }

bool archiveIsKnownVersion(double version) {
  return std::find(std::begin(kPartVersions), std::end(kPartVersions), version) != std::end(kPartVersions);
}

namespace {

constexpr int ST_UNKNOWN_VERSION = -21;
constexpr int ST_BAD_VERSION = -58;
constexpr int ST_SIBLING_FILE = -59;

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Header and version. 0, -18 short, -57 not ours, -59 the sibling's.
int readHeader(FILE *file, double *version) {
  char header[kPartHeaderBytes];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return STATUS_ERR(ST_READ_FAILED);
  const std::string text(header, strnlen(header, sizeof header));
  if (text == kSiblingPartHeader) return STATUS_ERR(ST_SIBLING_FILE);
  if (text != kPartHeader) return STATUS_ERR(ST_NOT_PART_FILE);
  BinReader r;
  binReaderInit(&r, file, 8);
  if (binReadDouble(&r, version) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  return ST_OK;
}

template <class Object>
void freeObjects(ObjectList *objects) {
  for (MObject *o : *objects) delete static_cast<Object *>(o);
  objects->clear();
}

// What a read has taken so far; freed unless handed out.
struct ReadResults {
  bool hasUnits = false;
  int units = 0;
  bool hasLayers = false;
  LayerVector layers;
  bool hasCsys = false;
  CsysVector csys;
  std::unique_ptr<CPlaneGrid> plane;
  bool hasSurfaces = false, hasCurves = false;
  ObjectList surfaces, curves;
  Stock *stock = nullptr;
  MachineDef *machine = nullptr;
  std::unique_ptr<PartViewBody> view;
  MopList *operations = nullptr;
  HolderVector holders;
  ToolVector tools;
  bool hasHolders = false, hasTools = false;
  std::vector<int> skipped;

  ReadResults() = default;
  ReadResults(const ReadResults &) = delete;
  ReadResults &operator=(const ReadResults &) = delete;
  ~ReadResults() {
    freeObjects<MSurface>(&surfaces);
    freeObjects<MCurve>(&curves);
    stockFree(&stock);
    MachineFree(&machine);
    mopListFree(&operations);
  }

  void handOut(const PartFileOutputs &out) {
    if (out.units && hasUnits) *out.units = units;
    if (out.layers && hasLayers) *out.layers = std::move(layers);
    if (out.csys && hasCsys) *out.csys = std::move(csys);
    if (out.plane && plane) *out.plane = std::move(plane);
    if (out.surfaces && hasSurfaces) {
      *out.surfaces = std::move(surfaces);
      surfaces.clear();
    }
    if (out.curves && hasCurves) {
      *out.curves = std::move(curves);
      curves.clear();
    }
    if (out.stock && stock) std::swap(*out.stock, stock);
    if (out.machine && machine) std::swap(*out.machine, machine);
    if (out.view && view) *out.view = std::move(view);
    if (out.operations && operations) std::swap(*out.operations, operations);
    if (out.holders && hasHolders) *out.holders = std::move(holders);
    if (out.tools && hasTools) *out.tools = std::move(tools);
    if (out.skipped) *out.skipped = skipped;
  }
};

// Reads one section body within its length. 0 when it was read; the reader's status otherwise.
int readBody(int tag, double version, BinReader *r, const PartFileOutputs &out, ReadResults *res, int *maxStamp) {
  switch (tag) {
    case PART_TAG_UNITS: {
      int32_t units = 0;
      if (binReadInt32(r, &units) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
      res->units = units;
      res->hasUnits = true;
      return ST_OK;
    }
    case PART_TAG_LAYERS: {
      // Objects read so far point at the first layer list: a second one is passed over.
      if (res->hasLayers) return ST_OK;
      LayerVector layers;
      if (int st = CLayerList::Read(r, &layers); st != ST_OK) return st;
      res->layers = std::move(layers);
      res->hasLayers = !res->layers.empty();
      return ST_OK;
    }
    case PART_TAG_CSYS: {
      CsysVector list;
      if (int st = CCsysList::Read(r, &list); st != ST_OK) return st;
      res->hasCsys = !list.empty();
      res->csys = std::move(list);
      return ST_OK;
    }
    case PART_TAG_PLANE: {
      std::unique_ptr<CPlaneGrid> plane;
      if (int st = CPlaneMan::ReadPlane(r, &plane); st != ST_OK) return st;
      res->plane = std::move(plane);
      return ST_OK;
    }
    case PART_TAG_SURFACES:
    case PART_TAG_CURVES: {
      const bool surfaces = tag == PART_TAG_SURFACES;
      ObjectList read;
      const int st = surfaces ? out.database->ReadSurfaces(r, &res->layers, &read)
                              : out.database->ReadCurves(r, &res->layers, &read);
      if (st != ST_OK) return st;
      // No objects hand out no list.
      ObjectList &target = surfaces ? res->surfaces : res->curves;
      if (surfaces) freeObjects<MSurface>(&target);
      else freeObjects<MCurve>(&target);
      target = std::move(read);
      (surfaces ? res->hasSurfaces : res->hasCurves) = !target.empty();
      return ST_OK;
    }
    case PART_TAG_STOCK: {
      Stock *stock = nullptr;
      if (int st = StockArchiveRead(version, r, &stock); st != ST_OK) {
        stockFree(&stock);
        return st;
      }
      if (stock == nullptr) return STATUS_ERR(ST_READ_FAILED);
      *maxStamp = std::max(*maxStamp, int(stock->stamp));
      stockFree(&res->stock);
      res->stock = stock;
      return ST_OK;
    }
    case PART_TAG_MACHINE: {
      MachineDef *machine = nullptr;
      if (int st = MachineRead(r, &machine); st != ST_OK) {
        MachineFree(&machine);
        return st;
      }
      MachineFree(&res->machine);
      res->machine = machine;
      return ST_OK;
    }
    case PART_TAG_HOLDERS:
    case PART_TAG_TOOLS: {
      // The record readers take a stream: it holds the body and nothing else.
      std::string body(size_t(r->remaining), '\0');
      if (binReadBytes(r, body.data(), body.size()) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
      FILE *stream = toolSectionStream(body);
      if (stream == nullptr) return STATUS_ERR(ST_NO_MEMORY);
      int st = ST_OK;
      if (tag == PART_TAG_HOLDERS) {
        HolderVector read;
        st = CToolMan::ReadToolData(stream, &read);
        if (st == ST_OK) {
          res->hasHolders = !read.empty();
          for (auto &tool : res->tools) tool->holder = nullptr;
          res->holders = std::move(read);
        }
      } else {
        ToolVector read;
        st = CToolMan::ReadTools(stream, out.toolFilter, out.toolFilterCount, res->holders, &read);
        if (st == ST_OK) {
          res->hasTools = !read.empty();
          res->tools = std::move(read);
        }
      }
      std::fclose(stream);
      return st;
    }
    case PART_TAG_VIEW: {
      std::unique_ptr<PartViewBody> view = out.newView();
      if (view == nullptr) return STATUS_ERR(ST_NO_MEMORY);
      if (int st = view->Read(r); st != ST_OK) return st;
      res->view = std::move(view);
      return ST_OK;
    }
    case PART_TAG_OPERATIONS: {
      MopList *operations = nullptr;
      const int st = out.operationsReader->ReadOperations(r, out.operationsFlag, res->tools, res->curves,
                                                          out.operationFilter, out.operationFilterCount, &operations);
      if (st != ST_OK) {
        mopListFree(&operations);
        return st;
      }
      mopListFree(&res->operations);
      res->operations = operations;
      return ST_OK;
    }
    default:
      return ST_OK;
  }
}

// Whether the caller wants the section's body.
bool wanted(int tag, const PartFileOutputs &out) {
  switch (tag) {
    case PART_TAG_UNITS: return out.units != nullptr;
    case PART_TAG_LAYERS: return out.layers != nullptr;
    case PART_TAG_CSYS: return out.csys != nullptr;
    case PART_TAG_PLANE: return out.plane != nullptr;
    case PART_TAG_SURFACES: return out.surfaces != nullptr && out.layers != nullptr && out.database != nullptr;
    case PART_TAG_CURVES: return out.curves != nullptr && out.layers != nullptr && out.database != nullptr;
    case PART_TAG_STOCK: return out.stock != nullptr;
    case PART_TAG_MACHINE: return out.machine != nullptr;
    case PART_TAG_HOLDERS: return out.tools != nullptr && out.holders != nullptr;
    case PART_TAG_TOOLS: return out.tools != nullptr;
    case PART_TAG_VIEW: return out.view != nullptr && out.newView != nullptr;
    case PART_TAG_OPERATIONS: return out.operations != nullptr && out.operationsReader != nullptr;
    default: return false;
  }
}

// The save's status-bar progress bar: made unless one is shown already, removed on every exit.
class SaveProgress {
public:
  SaveProgress() : m_own(ProgressBarIsShown() == 0) {
    if (!m_own) return;
    ProgressBarCreate(nullptr, 100, 5000, 0, 0);
    ProgressBarSetRange(0, 10, 1);
    ProgressBarSetPos(0);
  }
  ~SaveProgress() {
    if (m_own) ProgressBarDestroy();
  }
  SaveProgress(const SaveProgress &) = delete;
  SaveProgress &operator=(const SaveProgress &) = delete;

private:
  bool m_own;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

int CFileMan::WritePartFile(int mask, const char *path) const {
  if (m_pDocument == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter w;
  if (safeWriterOpen(path, &w) != ST_OK) return STATUS_ERR(ST_FILE_NOT_FOUND);
  const PartFileSource &doc = *m_pDocument;
  const SaveProgress progress;

  const auto fail = [&w]() {
    safeWriterAbandon(&w);
    return STATUS_ERR(ST_WRITE_FAILED);
  };
  char header[kPartHeaderBytes] = {};
  std::memcpy(header, kPartHeader, std::strlen(kPartHeader));
  if (binWriteBytes(&w, header, sizeof header) != ST_OK) return fail();
  if (binWriteDouble(&w, archiveGetCurrentVersion()) != ST_OK) return fail();

  // Frame {tag, -1}, body, then the true length patched in.
  const auto section = [&w](int32_t tag, auto body) {
    ProgressBarStepIt();
    const off_t frame = ftello(w.file);
    if (frame < 0 || binWriteInt32(&w, tag) != ST_OK || binWriteInt32(&w, -1) != ST_OK) return false;
    const off_t start = ftello(w.file);
    if (start < 0 || body(&w) != ST_OK) return false;
    const off_t end = ftello(w.file);
    if (end < start || end - start > INT32_MAX) return false;
    if (fseeko(w.file, frame, SEEK_SET) != 0) return false;
    if (binWriteInt32(&w, tag) != ST_OK || binWriteInt32(&w, int32_t(end - start)) != ST_OK) return false;
    return fseeko(w.file, end, SEEK_SET) == 0;
  };

  bool ok = true;
  if (ok && (mask & 0x1)) ok = section(PART_TAG_UNITS, [&](SafeWriter *s) { return binWriteInt32(s, doc.units); });
  if (ok && (mask & 0x100) && doc.view) ok = section(PART_TAG_VIEW, [&](SafeWriter *s) { return doc.view->Write(s); });
  if (ok && (mask & (0x2 | 0x4 | 0x200)) && doc.layers) {
    ok = section(PART_TAG_LAYERS, [&](SafeWriter *s) { return doc.layers->Write(s); });
  }
  if (ok && (mask & 0x400) && doc.csys) ok = section(PART_TAG_CSYS, [&](SafeWriter *s) { return doc.csys->Write(s); });
  if (ok && (mask & 0x800) && doc.plane) {
    ok = section(PART_TAG_PLANE, [&](SafeWriter *s) { return doc.plane->WritePlane(s); });
  }
  if (ok && (mask & 0x2) && doc.model) {
    ok = section(PART_TAG_SURFACES, [&](SafeWriter *s) { return doc.model->WriteSurfaces(s); });
  }
  if (ok && (mask & 0x10) && doc.model) {
    ok = section(PART_TAG_CURVES, [&](SafeWriter *s) { return doc.model->WriteCurves(s); });
  }
  if (ok && (mask & 0x2000) && doc.tools) {
    ok = section(PART_TAG_HOLDERS, [&](SafeWriter *s) { return CToolMan::WriteToolData(s->file, doc.tools->m_holders); });
  }
  if (ok && (mask & 0x8) && doc.tools) {
    ok = section(PART_TAG_TOOLS, [&](SafeWriter *s) {
      return CToolMan::WriteTools(s->file, doc.tools->m_holders, doc.tools->m_tools);
    });
  }
  if (ok && (mask & 0x40) && doc.machine) {
    ok = section(PART_TAG_MACHINE, [&](SafeWriter *s) { return MachineWrite(s, doc.machine); });
  }
  if (ok && (mask & 0x4) && doc.stock) {
    ok = section(PART_TAG_STOCK, [&](SafeWriter *s) { return StockArchiveWrite(archiveGetCurrentVersion(), s, doc.stock); });
  }
  if (ok && (mask & 0x20) && doc.operations) {
    ok = section(PART_TAG_OPERATIONS,
                 [&](SafeWriter *s) { return doc.operations->WriteOperations(s, (mask & 0x80) != 0 ? 1 : 0); });
  }
  if (!ok) return fail();
  return safeWriterCommit(&w) == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

// ---------------------------------------------------------------------------------------------
// Reading

int CFileMan::ReadPartFile(const char *path, const PartFileOutputs &out) const {
  if (path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  FilePtr file(std::fopen(path, "rb"));
  if (!file) return STATUS_ERR(ST_FILE_NOT_FOUND);
  double version = 0.0;
  if (int st = readHeader(file.get(), &version); st != ST_OK) return st;
  if (!(std::fabs(version - archiveGetCurrentVersion()) < 1.0)) return STATUS_ERR(ST_BAD_VERSION);

  ReadResults res;
  int maxStamp = -1;
  for (;;) {
    const int64_t left = fileioBytesLeft(file.get());
    if (left == 0) break;
    if (left < 8) return STATUS_ERR(ST_READ_FAILED);   // a short frame
    BinReader frame;
    binReaderInit(&frame, file.get(), 8);
    int32_t tag = 0, length = 0;
    if (binReadInt32(&frame, &tag) != ST_OK || binReadInt32(&frame, &length) != ST_OK) {
      return STATUS_ERR(ST_READ_FAILED);
    }
    if (length < 0) return STATUS_ERR(ST_BAD_SECTION);
    if (int64_t(length) > left - 8) return STATUS_ERR(ST_READ_FAILED);   // past the end of the file
    const off_t start = ftello(file.get());
    if (start < 0) return STATUS_ERR(ST_READ_FAILED);
    if (length > 0 && wanted(tag, out)) {
      BinReader body;
      binReaderInit(&body, file.get(), uint64_t(length));
      if (readBody(tag, version, &body, out, &res, &maxStamp) != ST_OK) res.skipped.push_back(tag);
    }
    if (fseeko(file.get(), start + length, SEEK_SET) != 0) return STATUS_ERR(ST_READ_FAILED);
  }
  if (maxStamp >= 0) TRIRaiseStampCounter(maxStamp);
  res.handOut(out);
  return ST_OK;
}

int CFileMan::OpenPartFile(const char *path, const PartFileOutputs &out) const {
  if (path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  FilePtr file(std::fopen(path, "rb"));
  if (!file) return STATUS_ERR(ST_FILE_NOT_FOUND);
  double version = 0.0;
  if (int st = readHeader(file.get(), &version); st != ST_OK) return st;
  if (!archiveIsKnownVersion(version)) return STATUS_ERR(ST_UNKNOWN_VERSION);
  if (version >= 5.0) {
    file.reset();
    return ReadPartFile(path, out);
  }
  if (out.skipped) out.skipped->clear();
  if (version == 0.0) return ST_OK;
  if ((out.surfaces || out.curves) && out.database == nullptr) return STATUS_ERR(ST_BAD_ARGS);

  const PartLegacyReader reader = m_legacyReader != nullptr ? m_legacyReader : archiveReadOldFile;
  int units = 0;
  GeomSet *geometry = nullptr;
  Stock *stock = nullptr;
  MachineDef *machine = nullptr;
  TraceList curves = nullptr;
  ToolList tools = nullptr;
  MopList *operations = nullptr;
  const bool withOperations = out.operations != nullptr && out.operationsReader != nullptr;
  int st = reader(version, file.get(), out.units ? &units : nullptr, out.surfaces ? &geometry : nullptr,
                  out.stock ? &stock : nullptr, out.toolFilter, out.toolFilterCount, out.tools ? &tools : nullptr,
                  out.curves ? &curves : nullptr, withOperations ? out.operationsFlag : 0, out.operationFilter,
                  out.operationFilterCount, withOperations ? &operations : nullptr,
                  out.machine ? &machine : nullptr);
  file.reset();
  if (st != ST_OK) {
    mopListFree(&operations);
    geomFree(&geometry);
    traceFreeList(&curves);
    ToolFreeList(&tools);
    stockFree(&stock);
    MachineFree(&machine);
    return st;
  }
  if (out.units) *out.units = units;
  BBox box;
  bsInitBox(&box);
  if (geometry != nullptr && geometry->meshes != nullptr && ringCount(geometry->meshes) > 0) box = geometry->box;
  if (curves != nullptr) {
    BBox curveBox;
    if (traceListGetBBox(curves, &curveBox) == ST_OK) bsUnionBoxes(&box, &curveBox, &box);
  }
  if (out.surfaces && out.curves && out.plane) {
    auto plane = std::make_unique<CPlaneGrid>();
    plane->FitToBox(box);
    *out.plane = std::move(plane);
  }
  if (geometry != nullptr && geometry->meshes != nullptr && ringCount(geometry->meshes) > 0) {
    *out.surfaces = out.database->MakeSurfaces(geometry->meshes);
    ringFree(&geometry->meshes);   // the meshes belong to the surfaces now
  }
  geomFree(&geometry);
  if (curves != nullptr) {
    *out.curves = out.database->MakeCurves(curves);
    bslistFreeAll(&curves);   // the traces belong to the curves now
  }
  if (tools != nullptr) {
    // Holders of older files hang on their tools; here they belong to a holder list.
    HolderVector holders;
    ToolVector taken = CToolMan::TakeToolsFromList(tools, &holders);
    ToolFreeList(&tools);
    if (out.holders == nullptr) {
      for (auto &tool : taken) tool->holder = nullptr;
    }
    if (!taken.empty()) *out.tools = std::move(taken);
    if (out.holders != nullptr && !holders.empty()) *out.holders = std::move(holders);
  }
  if (stock != nullptr) std::swap(*out.stock, stock);
  stockFree(&stock);
  if (machine != nullptr) std::swap(*out.machine, machine);
  MachineFree(&machine);
  if (operations != nullptr) {
    out.operationsReader->SetOperationsUnits(operations);
    std::swap(*out.operations, operations);
  }
  mopListFree(&operations);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Messages

std::string CFileMan::ErrorText(int status) {
  switch (status) {
    case -8: return "File of specified filename not found!";
    case -17: return "Failed to write to external file";
    case -18: return "Failed to read from external file";
    case -19: return "Could not find valid data.  Internal algorithm failure.";
    case -21: return "Unknown version # of archive file!";
    case -57: return "Not a valid Part File!";
    case -58: return "Invalid file version #!";
    case -59: return "File is a Quorvane File!  Can only load a Spindara File.";
    default: return "";
  }
}

const char *CFileMan::SectionName(int tag) {
  switch (tag) {
    case PART_TAG_UNITS: return "units";
    case PART_TAG_SURFACES: return "surfaces";
    case PART_TAG_STOCK: return "stock";
    case PART_TAG_TOOLS: return "tools";
    case PART_TAG_CURVES: return "curves";
    case PART_TAG_OPERATIONS: return "operations";
    case PART_TAG_MACHINE: return "machine";
    case PART_TAG_VIEW: return "view";
    case PART_TAG_LAYERS: return "layers";
    case PART_TAG_CSYS: return "coordinate systems";
    case PART_TAG_PLANE: return "construction plane";
    case PART_TAG_HOLDERS: return "tool holders";
    default: return "unknown";
  }
}

void CFileMan::WarnSkippedSections(const std::vector<int> &tags) {
  if (tags.empty()) return;
  std::string text = "These parts of the file are damaged and were not read:";
  for (size_t i = 0; i < tags.size(); ++i) {
    text += i == 0 ? " " : ", ";
    text += SectionName(tags[i]);
  }
  text += ".";
  modelHost()->messageBox(text.c_str(), MODEL_BOX_OK, MODEL_ICON_WARNING);
}
