/*
 * Serves the region and curve commands from one table that joins the local rules with the geometry
 * command table. OnUpdate and IsChecked derive a row's state from the document, the database and
 * the active interactor; OnCommand either does the work here or has the registry create the
 * interactive command. Imports go from path to kind to reader, and the curve set read then passes
 * through AddImportedCurves, which builds loops, adds the curves and refreshes the views.
 * ReadCurves uses the same readers but hands the traces to its caller. The last import kind and
 * folder are kept between imports to preset the next dialog.
 */
#include "model/CRegionMan.h"

#include <vector>

#include "core/cvgeom.h"
#include "core/status.h"
#include "import/HWIGESInterface.h"
#include "model/CCommandRegistry.h"
#include "model/CEditCommands.h"
#include "model/CurveFileReaders.h"
#include "model/GeometryCommandTable.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"
#include "model/TargetDocument.h"
#include "trace/trace_points.h"
#include "trace/trace_record.h"

namespace {

using R = RegionRule;

// The rows of the target: the geometry commands (class, started id, name and the regions shown
// come from the geometry command table) and the rows done here, which carry their own name.
// "Change Z" and "Round Corners" do nothing and follow the update of Chain Curves.
struct RegionRuleRow {
  int id;
  const char *name;   // rows without a geometry command only
  RegionRule rule;
  // The id whose running command checks this row, which may differ from the row's own: 33123 is
  // checked while 32997 runs. With 0 the row is never checked.
  int checkId;
};

const RegionRuleRow kRegionRules[] = {
    {33096, nullptr, R::Running, 33096},
    {33090, nullptr, R::Running, 33090},
    {33091, nullptr, R::Running, 33091},
    {33123, nullptr, R::Running, 32997},
    {33124, nullptr, R::Running, 33124},
    {33097, nullptr, R::Running, 33097},
    {33132, nullptr, R::Running, 33132},
    {33134, nullptr, R::Running, 33134},
    {33142, nullptr, R::Running, 33142},
    {33099, nullptr, R::Running, 33099},
    {33100, nullptr, R::Running, 33100},
    {33101, nullptr, R::Running, 33101},
    {33102, nullptr, R::Running, 33003},
    {33103, nullptr, R::Running, 32998},
    {33239, nullptr, R::Running, 33239},
    {33238, nullptr, R::Running, 33238},
    {33235, nullptr, R::Running, 33235},
    {33130, nullptr, R::Running, 33130},
    {33131, nullptr, R::Running, 33131},
    {33993, nullptr, R::Running, 33993},
    {33128, nullptr, R::Running, 33128},
    {33133, nullptr, R::Running, 33133},
    {33126, nullptr, R::Running, 33126},
    {33092, nullptr, R::Running, 33092},
    {33992, nullptr, R::Running, 33992},
    {33236, nullptr, R::Running, 33236},
    {ID_REGION_TEXT, nullptr, R::Running, 33218},
    {33104, nullptr, R::SurfaceRunning, 33104},
    {33105, nullptr, R::Running, 33105},
    {33144, nullptr, R::TwoSurfacesRunning, 33144},
    {33145, nullptr, R::HasSurface, 0},
    {33016, nullptr, R::Running, 33016},
    {33015, nullptr, R::Running, 33015},
    {33017, nullptr, R::Running, 33017},
    {33094, nullptr, R::Running, 33094},
    {33098, nullptr, R::Running, 33098},
    {33119, nullptr, R::Running, 33119},
    {33116, nullptr, R::Running, 33116},
    {33120, nullptr, R::Running, 33120},
    {33118, nullptr, R::Running, 33118},
    {33234, nullptr, R::Running, 33234},
    {33252, nullptr, R::HasObject, 0},
    {33338, nullptr, R::NotBusy, 0},
    {33339, nullptr, R::NotBusy, 0},
    {33342, nullptr, R::NotBusy, 0},
    {ID_REGION_PART_BOX, "Part Bounding Box Region", R::HasCurve, 0},
    {ID_REGION_STOCK_BOX, "Stock Bounding Box Region", R::HasStock, 0},
    {ID_REGION_UNDO, "Undo ", R::UndoableCommand, 0},
    {ID_REGION_UNDO_INPUT, "Undo previous input", R::UndoableCommand, 0},
    {ID_REGION_IMPORT, "Import Curves", R::NotBusy, 0},
    {ID_REGION_EXPORT, "Export Curves", R::NotBusyWithCurves, 0},
    {ID_REGION_SELECT, "Select Regions", R::NotBusyWithCurves, 0},
    {ID_REGION_CHANGE_Z, "Change Z", R::Running, 33105},
    {ID_REGION_ROUND_CORNERS, "Round Corners", R::Running, 33105},
};

// Joins the rules with the geometry command table once, on the first call. The vector never
// changes afterwards, so the row pointers and references handed out stay valid for the rest of the
// program.
const std::vector<RegionCommandRow> &regionRows() {
  static const std::vector<RegionCommandRow> rows = [] {
    std::vector<RegionCommandRow> out;
    for (const RegionRuleRow &rule : kRegionRules) {
      const GeometryCommandRow *command = GeometryCommandTableFind(rule.id);
      if (command != nullptr && command->target == GEOMETRY_TARGET_REGION) {
        out.push_back({rule.id, command->name, command->commandClass, GeometryCommandTableStartId(*command),
                       command->shows == GEOMETRY_SHOWS_REGIONS, rule.rule, rule.checkId});
      } else {
        // An id that is no region geometry command gets a null class. IsEnabled then skips the
        // registry test, and OnCommand starts nothing for it.
        out.push_back({rule.id, rule.name, nullptr, 0, false, rule.rule, rule.checkId});
      }
    }
    return out;
  }();
  return rows;
}

// Null means the id does not belong to this target; OnCommand and OnUpdate then return false.
const RegionCommandRow *findRow(int id) {
  for (const RegionCommandRow &row : regionRows()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// The filters stand in the order of the import kinds 1 to 5, because OnImportCurves passes the
// last kind directly as the filter index. Reordering one without the other would preselect the
// wrong file type.
constexpr const char *kImportFilter = "Region Files (*.mrg) | *.mrg|"
                                      "Rhino Files (*.3dm)| *.3dm|"
                                      "IGES Files (*.igs)| *.igs|"
                                      "DXF Files (*.dxf)| *.dxf|"
                                      "DWG Files (*.dwg)| *.dwg||";
constexpr const char *kExportFilter = "Region Files (*.mrg) | *.mrg||";
constexpr const char *kNothingToRead = "Nothing to read or file reading error!";
constexpr const char *kUnitsMismatch = "Units mis-match error! Cannot proceed further.";
constexpr const char *kNoRegionsToSave = "No regions to save!";
constexpr const char *kNoRegionsToActivate = "No regions found to activate!  ";
constexpr const char *kNoActivePart = "No active part! Please load part before proceeding.";
constexpr const char *kNoActiveStock = "No active stock! Please load stock before proceeding.";

// Extensions by import kind: the region file only in lower case, the others in both forms.
const struct {
  const char *extension;
  int kind;
} kExtensions[] = {
    {".mrg", IMPORT_KIND_REGION}, {".3dm", IMPORT_KIND_3DM}, {".3DM", IMPORT_KIND_3DM},
    {".igs", IMPORT_KIND_IGES},   {".IGS", IMPORT_KIND_IGES}, {".dxf", IMPORT_KIND_DXF},
    {".DXF", IMPORT_KIND_DXF},    {".dwg", IMPORT_KIND_DWG}, {".DWG", IMPORT_KIND_DWG},
};

// Hands the set's traces to the end of *traces; the set keeps none.
void takeTraces(CurveSet *set, TraceList *traces) {
  if (set == nullptr || set->traces == nullptr) return;
  bslistAppendList(set->traces, traces);
  // Without this the set would still point at traces that now belong to the other list, and
  // releasing the set could reach them.
  set->traces = nullptr;
}

// Whether a trace of the list has a point (a region the file would hold).
bool holdsRegion(TraceList traces) {
  // Nodes without a trace and traces with no points do not count, so a list can be non-empty and
  // still hold nothing to save.
  for (TraceListNode *node : bslistRecords<TraceListNode>(traces)) {
    if (node->trace != nullptr && ringCount(node->trace) > 0) return true;
  }
  return false;
}

} // namespace

CRegionMan::CRegionMan(CommandContext *context, TargetDocument *document, CurveFileReaders *readers)
    : m_context(context), m_document(document), m_readers(readers) {
  // Only readers created here are stored in m_ownReaders. Readers passed in leave it null, so the
  // destructor's delete does nothing and the caller keeps ownership.
  if (m_readers == nullptr) m_readers = m_ownReaders = new CurveFileReaders;
}

CRegionMan::~CRegionMan() { delete m_ownReaders; }

int CRegionMan::RowCount() { return int(regionRows().size()); }

// The index is not checked; it must lie from 0 to RowCount() - 1.
const RegionCommandRow &CRegionMan::Row(int index) { return regionRows()[size_t(index)]; }

int CRegionMan::ImportKindOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: in "/parts.v2/plate" the dot is at 6 and
  // the slash at 9, so the path has no extension. With "plate.IGS" the text from the dot on,
  // ".IGS", is looked up, while ".Igs" matches no entry.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return IMPORT_KIND_NONE;
  const std::string extension = path.substr(dot);
  for (const auto &entry : kExtensions) {
    if (extension == entry.extension) return entry.kind;
  }
  return IMPORT_KIND_NONE;
}

// ---------------------------------------------------------------------------------------------
// Table

bool CRegionMan::IsEnabled(const RegionCommandRow &row) const {
  if (m_document == nullptr || m_context == nullptr) return false;
  const MDataBase *db = m_context->db;
  const int curves = db != nullptr ? db->GetCurveCount() : 0;
  const int surfaces = db != nullptr ? db->GetSurfaceCount() : 0;
  const bool notBusy = !m_document->IsBusy();
  // A command not built yet (nothing registered under its id) stays greyed.
  if (row.commandClass != nullptr && m_context->commands != nullptr && !m_context->commands->Has(row.commandId)) {
    return false;
  }
  switch (row.rule) {
  // Both rules enable alike; the check mark that sets Running rows apart comes from checkId in
  // IsChecked.
  case R::Running:
  case R::NotBusy:
    return notBusy;
  case R::SurfaceRunning:
  case R::HasSurface:
    return surfaces > 0;
  case R::TwoSurfacesRunning:
    return notBusy && surfaces >= 2;
  case R::HasObject:
    return notBusy && curves + surfaces > 0;
  case R::HasCurve:
    return curves > 0;
  case R::HasStock: {
    BBox box;
    // Only the result matters here: it tells whether there is a stock box. The box itself is
    // dropped.
    return m_document->GetStockBox(&box);
  }
  case R::UndoableCommand: {
    const CViewInteractor *active = m_context->frame != nullptr ? m_context->frame->GetActive() : nullptr;
    // The cast gives null both for no active interactor and for one of another class, and the test
    // below checks it first, so active is not used when null.
    const auto *command = dynamic_cast<const CInteractiveCommand *>(active);
    return command != nullptr && active->GetKind() == INTERACTOR_COMMAND && command->IsUndoable();
  }
  case R::NotBusyWithCurves:
    return notBusy && curves > 0;
  }
  return false;
}

// False means the id is not in the table, and *enabled is then left as it was.
bool CRegionMan::OnUpdate(int id, bool *enabled) const {
  const RegionCommandRow *row = findRow(id);
  if (row == nullptr) return false;
  *enabled = IsEnabled(*row);
  return true;
}

// Compares the id of the active interactor with the row's checkId, so several rows can be checked
// together: 33105, 33014 and 33055 all are while 33105 runs.
bool CRegionMan::IsChecked(int id) const {
  const RegionCommandRow *row = findRow(id);
  if (row == nullptr || row->checkId == 0 || m_context == nullptr || m_context->frame == nullptr) return false;
  const CViewInteractor *active = m_context->frame->GetActive();
  return active != nullptr && active->m_commandId == row->checkId;
}

bool CRegionMan::OnCommand(int id) {
  const RegionCommandRow *row = findRow(id);
  if (row == nullptr) return false;
  // The id is in the table, so it counts as handled even though nothing can be done without a
  // document or context.
  if (m_document == nullptr || m_context == nullptr) return true;
  // The ids done by this class return from the switch; the others fall through to the registry
  // below.
  switch (id) {
  case ID_REGION_PART_BOX:
    OnBoxRegion(true);
    return true;
  case ID_REGION_STOCK_BOX:
    OnBoxRegion(false);
    return true;
  case ID_REGION_UNDO:
  case ID_REGION_UNDO_INPUT:
    OnUndo();
    return true;
  case ID_REGION_IMPORT:
    OnImportCurves();
    return true;
  case ID_REGION_EXPORT:
    OnExportCurves();
    return true;
  case ID_REGION_SELECT:
    OnSelectRegions();
    return true;
  default:
    break;
  }
  if (row->commandClass == nullptr) return true;   // a row without a command of its own
  // Hidden regions are shown before the command is created, so it starts with them in view.
  if (row->showsRegions) m_document->SetHideRegions(0);
  if (id == ID_REGION_TEXT) m_document->ShowTextStyleBar();
  if (m_context->commands != nullptr) m_context->commands->Create(m_context, row->commandId);
  return true;
}

void CRegionMan::OnUndo() {
  // Both undo ids come here. The test also proves that the frame exists and that its active
  // interactor is a CInteractiveCommand, which the unchecked cast below relies on.
  if (!IsEnabled(*findRow(ID_REGION_UNDO))) return;
  static_cast<CInteractiveCommand *>(m_context->frame->GetActive())->Undo();
}

void CRegionMan::OnSelectRegions() {
  // The active operation is cleared even when there turn out to be no regions and only the message
  // follows.
  m_document->ClearActiveOperation();
  if (m_context->db != nullptr && m_context->db->GetCurveCount() > 0) {
    m_document->ShowSelectedRegionsDialog();
  } else {
    ShowText(kNoRegionsToActivate);
  }
}

void CRegionMan::ShowText(const char *text) { m_document->ShowMessage(text, std::string(), MODEL_ICON_NONE); }

// ---------------------------------------------------------------------------------------------
// Bounding-box regions

void CRegionMan::OnBoxRegion(bool part) {
  MDataBase *db = m_context->db;
  BBox box;
  if (part) {
    // The part needs at least one object for its extents; the stock branch relies on GetStockBox's
    // result instead. Either way a missing box ends the command before the dialog opens.
    if (db == nullptr || db->GetObjectCount() == 0) {
      ShowText(kNoActivePart);
      return;
    }
    db->GetExtents(&box);
  } else if (!m_document->GetStockBox(&box)) {
    ShowText(kNoActiveStock);
    return;
  }
  m_document->SetHideRegions(0);
  // The dialog edits a copy, so cancelling it leaves the document's remembered values alone.
  double values[3] = {m_document->boxRegionValues[0], m_document->boxRegionValues[1],
                      m_document->boxRegionValues[2]};
  if (!m_document->RunBoxRegionDialog(part ? DIALOG_PART_BOX_REGION : DIALOG_STOCK_BOX_REGION, values)) return;
  for (int i = 0; i < 3; ++i) m_document->boxRegionValues[i] = values[i];
  m_document->BeginWaitCursor();
  // The first value widens the box on both X sides and the second on both Y sides. A box of 0 to
  // 100 by 0 to 50 with values 5 and 10 gives X from -5 to 105 and Y from -10 to 60, at the top Z
  // of the box.
  const double x0 = box.minX - values[0], x1 = box.maxX + values[0];
  const double y0 = box.minY - values[1], y1 = box.maxY + values[1];
  const double z = box.maxZ;
  const Point3 corners[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
  TraceList traces = nullptr;
  const int status = traceListCreateFromPoints(corners, 0, &traces, nullptr);
  if (status != ST_OK) {
    m_document->ShowErrorCode(status);
  } else if (db != nullptr) {
    const ObjectList curves = db->MakeCurves(traces);
    // Traces were made but no curve came back, which is reported as lack of memory.
    if (curves.empty()) {
      m_document->ShowErrorCode(ST_NO_MEMORY);
    } else if (m_context->history != nullptr) {
      new CAddObjectsCmd(m_context, &curves, nullptr);   // the history owns it
    } else {
      db->AddCurves(curves);
    }
  }
  // Reached after success and failure alike, and also without a database, where the rectangle is
  // simply dropped.
  traceFreeList(&traces);
  m_document->EndWaitCursor();
}

// ---------------------------------------------------------------------------------------------
// Import and export

void CRegionMan::OnImportCurves() {
  if (m_document == nullptr) return;
  // The kind doubles as the filter index, counted from 1. Before the first import it is 0, outside
  // the range, so the region filter is chosen.
  const int filterIndex = m_lastImportKind >= IMPORT_KIND_REGION && m_lastImportKind <= IMPORT_KIND_DWG
                              ? m_lastImportKind
                              : IMPORT_KIND_REGION;
  std::string path;
  if (!m_document->AskOpenPath(kImportFilter, filterIndex, m_lastImportFolder, &path)) return;
  m_document->BeginWaitCursor();
  const size_t slash = path.find_last_of('/');
  // The folder is kept without its final slash: "/work/a.igs" gives "/work". It is stored before
  // reading, so a failed import still opens the next dialog there.
  if (slash != std::string::npos) m_lastImportFolder = path.substr(0, slash);
  ImportCurves(path);
  m_document->EndWaitCursor();
}

void CRegionMan::ImportCurves(const std::string &path) {
  if (m_document == nullptr || m_context == nullptr) return;
  const int kind = ImportKindOf(path);
  // An unknown extension leaves before the last kind is changed, so it does not disturb the next
  // dialog's filter. A known one is remembered even if its read fails.
  if (kind == IMPORT_KIND_NONE) return;
  m_lastImportKind = kind;
  m_document->BeginWaitCursor();
  Import(kind, path);
  m_document->EndWaitCursor();
}

// Each branch reads into a curve set, reports its own failure and otherwise passes the set to
// AddImportedCurves. The set, attributes and layers stay with the local CurveImport, so the early
// returns need no cleanup for them.
void CRegionMan::Import(int kind, const std::string &path) {
  const int units = m_document->UnitSystem();
  const double tolerance = m_document->ImportTolerance();
  CurveImport read;   // freed on every way out
  int status = ST_OK;
  switch (kind) {
  case IMPORT_KIND_REGION: {
    // This list is outside the CurveImport, so both error exits below must free it by hand until
    // cvgeomSetTraces puts it in the set.
    TraceList traces = nullptr;
    status = m_readers->ReadRegionFile(path.c_str(), &traces);
    if (status != ST_OK) {
      traceFreeList(&traces);   // nothing of a failed read is added
      m_document->ShowErrorCode(status);
      return;
    }
    // The region reader reports no units, so the set is created in the document's own and no
    // comparison follows.
    status = cvgeomCreate(units, 0, &read.curves);
    if (status != ST_OK) {
      traceFreeList(&traces);
      m_document->ShowErrorCode(status);
      return;
    }
    cvgeomSetTraces(read.curves, traces);
    AddImportedCurves(read.curves, nullptr, nullptr);
    return;
  }
  case IMPORT_KIND_3DM:
    status = m_readers->Read3dm(path.c_str(), units, tolerance, &read);
    // A reader may report success and still give no set; that counts as nothing read, and the test
    // keeps the units comparison from using a null pointer.
    if (status != ST_OK || read.curves == nullptr) {
      ShowText(kNothingToRead);
    } else if (read.curves->units != units) {
      ShowText(kUnitsMismatch);
    } else {
      AddImportedCurves(read.curves, read.attributes, read.layers);
    }
    return;
  case IMPORT_KIND_IGES:
    status = m_readers->ReadIges(path.c_str(), units, tolerance, &read);
    if (status != ST_OK || read.curves == nullptr) {
      m_document->ShowErrorCode(HWIGES_ST_NOTHING_LOADED);
    } else if (read.curves->units != units) {
      ShowText(kUnitsMismatch);
    } else {
      m_document->CreateLevelLayers(read.curves, read.attributes);
      // Layers are handled by the call above, so null is passed here and the copying of names is
      // skipped.
      AddImportedCurves(read.curves, read.attributes, nullptr);
    }
    return;
  // Takes both DXF and DWG, which share one reader; ImportCurves has already turned away paths of
  // no known kind.
  default:
    status = m_readers->ReadDrawing(path.c_str(), units, tolerance, &read);
    if (status == ST_OK && read.curves != nullptr) {
      m_document->CreateLevelLayersForList(read.layers, read.attributes);
      AddImportedCurves(read.curves, read.attributes, read.layers);
    } else {
      // The reader's own sentence (a missing converter, say) follows the standard one.
      const std::string text =
          read.message.empty() ? std::string(kNothingToRead) : std::string(kNothingToRead) + "\n\n" + read.message;
      ShowText(text.c_str());
    }
    return;
  }
}

void CRegionMan::AddImportedCurves(CurveSet *curves, const PtrArray *attributes, PtrArray *layers) {
  MDataBase *db = m_context->db;
  if (db == nullptr || curves == nullptr) return;
  // Loops are built before anything reaches the document, so a failure here leaves the layers,
  // database and views as they were. A set without traces skips this step but still goes through
  // the rest.
  if (cvgeomCountTraces(curves) > 0) {
    const int status = cvgeomBuildLoops(curves);
    if (status != ST_OK) {
      m_document->ShowErrorCode(status);
      return;
    }
  }
  if (layers != nullptr) m_document->CopyNames(layers);
  ObjectList added = db->AddTracesWithAttributes(curves->traces, attributes);
  // The extents must be current before the views are told, as they may draw or fit by them. The
  // first hint goes out without data, the second with the list of added curves.
  db->RecomputeExtents();
  m_document->UpdateAllViews(HINT_CURVES_IMPORTING, nullptr);
  m_document->UpdateAllViews(HINT_CURVES_IMPORTED, &added);
}

int CRegionMan::ReadCurves(const std::string &path, TraceList *traces) {
  if (m_document == nullptr || m_context == nullptr || traces == nullptr) return ST_BAD_ARGS;
  const int units = m_document->UnitSystem();
  const double tolerance = m_document->ImportTolerance();
  CurveImport read;
  int status = ST_OK;
  switch (ImportKindOf(path)) {
  case IMPORT_KIND_REGION:
    // The reader gets the caller's list directly; the other kinds fill a temporary set whose
    // traces are then moved over.
    return m_readers->ReadRegionFile(path.c_str(), traces);
  case IMPORT_KIND_IGES:
    status = m_readers->ReadIges(path.c_str(), units, tolerance, &read);
    if (status == ST_OK && read.curves != nullptr) {
      if (read.curves->units != units) {
        ShowText(kUnitsMismatch);
        // The caller's list is untouched here, and the traces read are released with the local
        // import.
        return ST_BAD_ARGS;
      }
      takeTraces(read.curves, traces);
    }
    return status;
  case IMPORT_KIND_3DM:
    status = m_readers->Read3dm(path.c_str(), units, tolerance, &read);
    // A null set is accepted by takeTraces, so success with no curves returns ST_OK and adds
    // nothing to the list.
    if (status == ST_OK) takeTraces(read.curves, traces);
    return status;
  case IMPORT_KIND_DXF:
  case IMPORT_KIND_DWG:
    status = m_readers->ReadDrawing(path.c_str(), units, tolerance, &read);
    if (status == ST_OK && read.curves != nullptr) {
      // The traces must be taken first: the set passed to AddImportedCurves below then has none
      // left, so they are not added to the model as well, while the layer names are copied and the
      // views refreshed.
      takeTraces(read.curves, traces);
      m_document->CreateLevelLayersForList(read.layers, read.attributes);
      AddImportedCurves(read.curves, read.attributes, read.layers);
    }
    return status;
  default:
    // An unknown extension is no error: the result is ST_OK and *traces is unchanged, so callers
    // must look at the list to see whether anything was read.
    return ST_OK;
  }
}

void CRegionMan::OnExportCurves() {
  MDataBase *db = m_context->db;
  if (db == nullptr || db->GetCurveCount() == 0) return;
  CurveSet *set = db->GetAllCurveSet();
  // Curves may exist without a single trace that has points. This is checked before the path is
  // asked for, so the user does not pick a file that would hold no region.
  if (set == nullptr || !holdsRegion(set->traces)) {
    m_document->ShowMessage(kNoRegionsToSave, "Error!", MODEL_ICON_ERROR);
    return;
  }
  std::string path;
  if (!m_document->AskSavePath(kExportFilter, "mrg", "*.mrg", &path)) return;
  const int status = traceWriteRegionFile(path.c_str(), set->traces);
  if (status != ST_OK) m_document->ShowErrorCode(status);
}
