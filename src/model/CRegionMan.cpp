#include "model/CRegionMan.h"

#include <iterator>

#include "core/cvgeom.h"
#include "core/status.h"
#include "import/HWIGESInterface.h"
#include "model/CCommandRegistry.h"
#include "model/CEditCommands.h"
#include "model/CurveFileReaders.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"
#include "model/TargetDocument.h"
#include "trace/trace_points.h"
#include "trace/trace_record.h"

namespace {

using R = RegionRule;

// The command table. 33123 starts the line command under 32997, the arcs under 33003 and 32998;
// "Change Z" and "Round Corners" do nothing and follow the update of Chain Curves.
const RegionCommandRow kRegionRows[] = {
    {33096, "Point", "CPointCmd", 33096, true, R::Running, 33096},
    {33090, "Mid Point ", "CMidPointCmd", 33090, true, R::Running, 33090},
    {33091, "Center Point ", "CCenterPointCmd", 33091, true, R::Running, 33091},
    {33123, "Line Segment", "CLineSegmentCmd", 32997, true, R::Running, 32997},
    {33124, "Polygon/Polyline", "CPolylineCmd", 33124, true, R::Running, 33124},
    {33097, "Rectangle", "CRectangleCmd", 33097, true, R::Running, 33097},
    {33132, "Rounded Rectangle", "CRoundedRectangleCmd", 33132, true, R::Running, 33132},
    {33134, "Line at angle", "CLineAtAngleCmd", 33134, true, R::Running, 33134},
    {33142, "Line from Mid Point", "CLineFromMidPointCmd", 33142, true, R::Running, 33142},
    {33099, "Circle Center, Radius", "CCircleCenterRadiusCmd", 33099, true, R::Running, 33099},
    {33100, "Circle Start, Diameter", "CCircleDiameterCmd", 33100, true, R::Running, 33100},
    {33101, "3 Pt Circle", "CCircle3PointCmd", 33101, true, R::Running, 33101},
    {33102, "Arc:Center,Start, Angle", "CArcCenterStartAngleCmd", 33003, true, R::Running, 33003},
    {33103, "3 Pt Arc", "CArc3PointCmd", 32998, true, R::Running, 32998},
    {33239, "Arc:Start, End and Point", "CArcStartEndPointCmd", 33239, true, R::Running, 33239},
    {33238, "Circle Tangent to 3", "CCircleTangent3Cmd", 33238, true, R::Running, 33238},
    {33235, "Points on Curve", "CPointsOnCurveCmd", 33235, true, R::Running, 33235},
    {33130, "Line Tangent to 2", "CLineTangentTo2Cmd", 33130, true, R::Running, 33130},
    {33131, "Line normal to 2", "CLineNormalTo2Cmd", 33131, false, R::Running, 33131},
    {33993, "Line normal to a curve and tangent to another", "CLineNormalTangentCmd", 33993, false, R::Running,
     33993},
    {33128, "Tangent/Normal Line", "CRegionLinePerpCmd", 33128, false, R::Running, 33128},
    {33133, "Normal/Tangent Line", "CLinePerpToCurveCmd", 33133, false, R::Running, 33133},
    {33126, "Point Grid", "CPointGridCmd", 33126, false, R::Running, 33126},
    {33092, "Bolt Circle", "CBoltCircleCmd", 33092, false, R::Running, 33092},
    {33992, "Spiral", "CSpiralRegionCmd", 33992, false, R::Running, 33992},
    {33236, "Helix", "CHelixRegionCmd", 33236, false, R::Running, 33236},
    {ID_REGION_TEXT, "Text", "CTextCommand", 33218, false, R::Running, 33218},
    {33104, "Extract Edge Curves", "CExtractEdgeCurvesCmd", 33104, true, R::SurfaceRunning, 33104},
    {33105, "Chain Curves", "CChainMergeCmd", 33105, true, R::Running, 33105},
    {33144, "Single Flat Area Region", "CFlatAreaRegionCmd", 33144, true, R::TwoSurfacesRunning, 33144},
    {33145, "All Flat Area Regions", "CAllFlatAreaRegionsCmd", 33145, true, R::HasSurface, 0},
    {33016, "Change Start of Curve", "CChangeStartCmd", 33016, false, R::Running, 33016},
    {33015, "Reverse Curve", "CReverseCurveCmd", 33015, false, R::Running, 33015},
    {33017, "Split Curve", "CSplitCurveCmd", 33017, false, R::Running, 33017},
    {33094, "Offset Curve", "COffsetRegionCmd", 33094, false, R::Running, 33094},
    {33098, "Join two or more curves", "CMergeRegionsCmd", 33098, false, R::Running, 33098},
    {33119, "Trim Curve", "CTrimCurveCmd", 33119, false, R::Running, 33119},
    {33116, "Fillet Curves", "CFilletCmd", 33116, false, R::Running, 33116},
    {33120, "Extend Curve", "CExtendCurveCmd", 33120, false, R::Running, 33120},
    {33118, "Chamfer Curves", "CChamferCmd", 33118, false, R::Running, 33118},
    {33234, "Explode", "CExplodeCmd", 33234, false, R::Running, 33234},
    {33252, "Bounding Region", "CBoundingRegionCmd", 33252, false, R::HasObject, 0},
    {33338, "Slice 3D Part", "CSlicePartCmd", 33338, false, R::NotBusy, 0},
    {33339, "Resolve Part Region", "CResolvePartRegionCmd", 33339, false, R::NotBusy, 0},
    {33342, "Convert XY to ZX", "CConvertXYToZXCmd", 33342, false, R::NotBusy, 0},
    {ID_REGION_PART_BOX, "Part Bounding Box Region", nullptr, 0, false, R::HasCurve, 0},
    {ID_REGION_STOCK_BOX, "Stock Bounding Box Region", nullptr, 0, false, R::HasStock, 0},
    {ID_REGION_UNDO, "Undo ", nullptr, 0, false, R::UndoableCommand, 0},
    {ID_REGION_UNDO_INPUT, "Undo previous input", nullptr, 0, false, R::UndoableCommand, 0},
    {ID_REGION_IMPORT, "Import Curves", nullptr, 0, false, R::NotBusy, 0},
    {ID_REGION_EXPORT, "Export Curves", nullptr, 0, false, R::NotBusyWithCurves, 0},
    {ID_REGION_SELECT, "Select Regions", nullptr, 0, false, R::NotBusyWithCurves, 0},
    {ID_REGION_CHANGE_Z, "Change Z", nullptr, 0, false, R::Running, 33105},
    {ID_REGION_ROUND_CORNERS, "Round Corners", nullptr, 0, false, R::Running, 33105},
};

const RegionCommandRow *findRow(int id) {
  for (const RegionCommandRow &row : kRegionRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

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
  set->traces = nullptr;
}

// Whether a trace of the list has a point (a region the file would hold).
bool holdsRegion(TraceList traces) {
  for (TraceListNode *node : bslistRecords<TraceListNode>(traces)) {
    if (node->trace != nullptr && ringCount(node->trace) > 0) return true;
  }
  return false;
}

} // namespace

CRegionMan::CRegionMan(CommandContext *context, TargetDocument *document, CurveFileReaders *readers)
    : m_context(context), m_document(document), m_readers(readers) {
  if (m_readers == nullptr) m_readers = m_ownReaders = new CurveFileReaders;
}

CRegionMan::~CRegionMan() { delete m_ownReaders; }

int CRegionMan::RowCount() { return int(std::size(kRegionRows)); }

const RegionCommandRow &CRegionMan::Row(int index) { return kRegionRows[index]; }

int CRegionMan::ImportKindOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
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
  switch (row.rule) {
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
    return m_document->GetStockBox(&box);
  }
  case R::UndoableCommand: {
    const CViewInteractor *active = m_context->frame != nullptr ? m_context->frame->GetActive() : nullptr;
    const auto *command = dynamic_cast<const CInteractiveCommand *>(active);
    return command != nullptr && active->GetKind() == INTERACTOR_COMMAND && command->IsUndoable();
  }
  case R::NotBusyWithCurves:
    return notBusy && curves > 0;
  }
  return false;
}

bool CRegionMan::OnUpdate(int id, bool *enabled) const {
  const RegionCommandRow *row = findRow(id);
  if (row == nullptr) return false;
  *enabled = IsEnabled(*row);
  return true;
}

bool CRegionMan::IsChecked(int id) const {
  const RegionCommandRow *row = findRow(id);
  if (row == nullptr || row->checkId == 0 || m_context == nullptr || m_context->frame == nullptr) return false;
  const CViewInteractor *active = m_context->frame->GetActive();
  return active != nullptr && active->m_commandId == row->checkId;
}

bool CRegionMan::OnCommand(int id) {
  const RegionCommandRow *row = findRow(id);
  if (row == nullptr) return false;
  if (m_document == nullptr || m_context == nullptr) return true;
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
  if (row->showsRegions) m_document->SetHideRegions(0);
  if (id == ID_REGION_TEXT) m_document->ShowTextStyleBar();
  if (m_context->commands != nullptr) m_context->commands->Create(m_context, row->commandId);
  return true;
}

void CRegionMan::OnUndo() {
  if (!IsEnabled(*findRow(ID_REGION_UNDO))) return;
  static_cast<CInteractiveCommand *>(m_context->frame->GetActive())->Undo();
}

void CRegionMan::OnSelectRegions() {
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
  double values[3] = {m_document->boxRegionValues[0], m_document->boxRegionValues[1],
                      m_document->boxRegionValues[2]};
  if (!m_document->RunBoxRegionDialog(part ? DIALOG_PART_BOX_REGION : DIALOG_STOCK_BOX_REGION, values)) return;
  for (int i = 0; i < 3; ++i) m_document->boxRegionValues[i] = values[i];
  m_document->BeginWaitCursor();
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
    if (curves.empty()) {
      m_document->ShowErrorCode(ST_NO_MEMORY);
    } else if (m_context->history != nullptr) {
      new CAddObjectsCmd(m_context, &curves, nullptr);   // the history owns it
    } else {
      db->AddCurves(curves);
    }
  }
  traceFreeList(&traces);
  m_document->EndWaitCursor();
}

// ---------------------------------------------------------------------------------------------
// Import and export

void CRegionMan::OnImportCurves() {
  if (m_document == nullptr) return;
  const int filterIndex = m_lastImportKind >= IMPORT_KIND_REGION && m_lastImportKind <= IMPORT_KIND_DWG
                              ? m_lastImportKind
                              : IMPORT_KIND_REGION;
  std::string path;
  if (!m_document->AskOpenPath(kImportFilter, filterIndex, m_lastImportFolder, &path)) return;
  m_document->BeginWaitCursor();
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) m_lastImportFolder = path.substr(0, slash);
  ImportCurves(path);
  m_document->EndWaitCursor();
}

void CRegionMan::ImportCurves(const std::string &path) {
  if (m_document == nullptr || m_context == nullptr) return;
  const int kind = ImportKindOf(path);
  if (kind == IMPORT_KIND_NONE) return;
  m_lastImportKind = kind;
  m_document->BeginWaitCursor();
  Import(kind, path);
  m_document->EndWaitCursor();
}

void CRegionMan::Import(int kind, const std::string &path) {
  const int units = m_document->UnitSystem();
  const double tolerance = m_document->ImportTolerance();
  CurveImport read;   // freed on every way out
  int status = ST_OK;
  switch (kind) {
  case IMPORT_KIND_REGION: {
    TraceList traces = nullptr;
    status = m_readers->ReadRegionFile(path.c_str(), &traces);
    if (status != ST_OK) {
      traceFreeList(&traces);   // nothing of a failed read is added
      m_document->ShowErrorCode(status);
      return;
    }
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
      AddImportedCurves(read.curves, read.attributes, nullptr);
    }
    return;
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
  if (cvgeomCountTraces(curves) > 0) {
    const int status = cvgeomBuildLoops(curves);
    if (status != ST_OK) {
      m_document->ShowErrorCode(status);
      return;
    }
  }
  if (layers != nullptr) m_document->CopyNames(layers);
  ObjectList added = db->AddTracesWithAttributes(curves->traces, attributes);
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
    return m_readers->ReadRegionFile(path.c_str(), traces);
  case IMPORT_KIND_IGES:
    status = m_readers->ReadIges(path.c_str(), units, tolerance, &read);
    if (status == ST_OK && read.curves != nullptr) {
      if (read.curves->units != units) {
        ShowText(kUnitsMismatch);
        return ST_BAD_ARGS;
      }
      takeTraces(read.curves, traces);
    }
    return status;
  case IMPORT_KIND_3DM:
    status = m_readers->Read3dm(path.c_str(), units, tolerance, &read);
    if (status == ST_OK) takeTraces(read.curves, traces);
    return status;
  case IMPORT_KIND_DXF:
  case IMPORT_KIND_DWG:
    status = m_readers->ReadDrawing(path.c_str(), units, tolerance, &read);
    if (status == ST_OK && read.curves != nullptr) {
      takeTraces(read.curves, traces);
      m_document->CreateLevelLayersForList(read.layers, read.attributes);
      AddImportedCurves(read.curves, read.attributes, read.layers);
    }
    return status;
  default:
    return ST_OK;
  }
}

void CRegionMan::OnExportCurves() {
  MDataBase *db = m_context->db;
  if (db == nullptr || db->GetCurveCount() == 0) return;
  CurveSet *set = db->GetAllCurveSet();
  if (set == nullptr || !holdsRegion(set->traces)) {
    m_document->ShowMessage(kNoRegionsToSave, "Error!", MODEL_ICON_ERROR);
    return;
  }
  std::string path;
  if (!m_document->AskSavePath(kExportFilter, "mrg", "*.mrg", &path)) return;
  const int status = traceWriteRegionFile(path.c_str(), set->traces);
  if (status != ST_OK) m_document->ShowErrorCode(status);
}
