/*
 * Answers what the operation manager asks by passing each request on to the document's tool
 * manager, model database, stock, simulation or coordinate systems. These parts are fetched from
 * the document at the time of the call, and a missing one gives a neutral answer such as null, 0
 * or false, or the MopDocument behaviour. The object itself keeps the clearance planes, the links
 * of the selected regions and the toolpath editor in use. SetManager must have been called before
 * a newly announced operation can be put into the list.
 */
#include "app/DocOperations.h"

#include "app/AppServices.h"
#include "app/GuiHost.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/DocPreferences.h"
#include "app/keltDoc1.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "host/host.h"
#include "machining/stock.h"
#include "managers/mopman.h"
#include "model/CToolMan.h"
#include "model/CCsys.h"
#include "model/MDataBase.h"

#include <wx/msgdlg.h>

#include <cstdlib>

DocOperations::DocOperations(CKeltDoc *doc) : doc_(doc) {
  // Indexed like the result of UnitMode: 0 for inch, 1 for metric.
  const double radius[2] = {0.25, 6.0};
  for (int u = 0; u < 2; ++u) {
    for (ClearancePlane *plane : {&clearance_[u], &fourthClearance_[u]}) {
      *plane = ClearancePlane{};
      plane->absolute = plane->partDistance = plane->stockDistance = radius[u];
    }
  }
}

// Any setting other than 1 counts as 0, so the result can index the two-element clearance arrays.
int DocOperations::UnitMode() { return doc_->Settings().modelUnits == 1 ? 1 : 0; }

ToolRef *DocOperations::ActiveTool() {
  CToolMan *tools = doc_->ToolManager();
  return tools ? tools->m_activeTool : nullptr;
}

void DocOperations::SetActiveTool(ToolRef *tool) {
  if (CToolMan *tools = doc_->ToolManager()) tools->m_activeTool = tool;
}

void DocOperations::UpdateAllViews(int hint, void *payload) {
  // Only under this hint is the payload taken for an operation. One already in the list is left
  // alone; otherwise insertOperation gets the first try, and AddOperation follows when it is unset
  // or returns false. This happens before UpdateViews, so the views find the operation in the
  // list.
  if (hint == MOP_HINT_OPERATION_ADDED && manager_ && payload) {
    auto *op = static_cast<Mop *>(payload);
    if (!manager_->ContainsOperation(op) && !(insertOperation && insertOperation(op))) manager_->AddOperation(op);
  }
  doc_->Modify(true);
  doc_->UpdateViews(hint, payload);
}

void DocOperations::MessageBox(int stringId) { AppMessageBox(AppString(stringId), wxOK | wxICON_EXCLAMATION); }

bool DocOperations::AskYesNo(int stringId) {
  return AppMessageBox(AppString(stringId), wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

int DocOperations::GetSurfaceCount() {
  MDataBase *db = doc_->DataBase();
  return db ? db->GetSurfaceCount() : 0;
}

int DocOperations::GetGeometryCount() {
  MDataBase *db = doc_->DataBase();
  return db ? db->GetObjectCount() : 0;
}

// A model without surfaces gives null rather than an empty set, so callers can test the pointer
// alone.
GeomSet *DocOperations::GetPartGeom() {
  MDataBase *db = doc_->DataBase();
  return db && db->GetSurfaceCount() > 0 ? db->GetPartGeomSet() : nullptr;
}

CurveSet *DocOperations::GetCurveGeom() {
  MDataBase *db = doc_->DataBase();
  return db && db->GetCurveCount() > 0 ? db->GetAllCurveSet() : nullptr;
}

DocOperations::~DocOperations() { bslistFreeAll(&regions_.links); }

// The same list object is returned each time, but its links are rebuilt: a link kept from an
// earlier call is dangling after the next one.
MopRegionList *DocOperations::SelectedRegions() {
  // Links of our own to the selected curves' traces: an open sheet keeps this set while the
  // model rebuilds its own selected-curve set.
  bslistFreeAll(&regions_.links);
  MDataBase *db = doc_->DataBase();
  const auto *first = static_cast<const TraceListNode *>(db ? db->GetSelectedCurveSet() : nullptr);
  const TraceListNode *node = first;
  // The source is a ring, so the walk ends on coming back to the first node; the null test covers
  // an empty selection.
  while (node) {
    auto *link = static_cast<TraceListNode *>(std::calloc(1, sizeof(TraceListNode)));
    // Out of memory, the list keeps the links made so far.
    if (!link) break;
    // A new link must be a ring of one before it is joined to the list.
    link->next = link->prev = link;
    // The trace is shared with the model, so freeing the links must leave it alone.
    link->trace = node->trace;
    bslistAppend(link, &regions_.links);
    node = node->next;
    if (node == first) break;
  }
  return &regions_;
}

bool DocOperations::GetPartBoundingBox(BBox *box) {
  MDataBase *db = doc_->DataBase();
  if (!db || db->GetSurfaceCount() <= 0) return false;
  db->GetObjectsExtents(MODEL_SCOPE_MODEL | MODEL_SCOPE_SELECTION | MODEL_KIND_SURFACES, nullptr, box);
  // A box whose minimum lies above its maximum holds no extents and is reported as no box.
  return box->minX <= box->maxX;
}

bool DocOperations::GetStockBoundingBox(BBox *box) {
  const Stock *stock = ActiveStock();
  if (!stock) return false;
  *box = stock->box;
  return true;
}

// No null test is needed: editor_ starts at noEditor_, and SetToolpathEditor puts that back when
// given null.
void *DocOperations::OpenToolpathEditor() { return editor_->Open(); }

void DocOperations::RefreshToolpathEditor(int full) { editor_->Refresh(full); }

void DocOperations::ShowActiveOperationToolpath() { editor_->ShowActive(); }

// The leading :: selects the global function; without it the method would call itself without end.
// IsBusy below needs it for the same reason.
void DocOperations::ShowErrorCode(int status) { ::ShowErrorCode(status); }

bool DocOperations::IsBusy() { return ::IsBusy() != 0; }

Stock *DocOperations::ActiveStock() { return doc_->StockCommands() ? doc_->StockCommands()->GetStock() : nullptr; }

void DocOperations::SetActiveOperation(Mop *op, int highlight) {
  // With a simulation present the base class version is not run here; it serves only a document
  // without one.
  if (DocSimulation *sim = doc_->Simulation()) return sim->SetActiveOperation(op, highlight);
  MopDocument::SetActiveOperation(op, highlight);
}

bool DocOperations::GetOperationMcs(const Mop *op, PlaneFrame *frame) {
  DocSimulation *sim = doc_->Simulation();
  // Without a simulation the answer is false and the frame is left unwritten.
  return sim && sim->HasNonIdentityMCS(op, frame) != 0;
}

void DocOperations::ResetSimulationStepper() {
  if (DocSimulation *sim = doc_->Simulation()) sim->ResetSimulationStepper();
}

int DocOperations::RunSimulation() {
  DocSimulation *sim = doc_->Simulation();
  return sim ? sim->RunSimulation() : 0;
}

void DocOperations::SetClearanceMaxima(ClearancePlane *clearance) {
  // Without a stock the stock's maximum follows the part's.
  BBox extents;
  // An empty model skips GetExtents, so the box must be initialised before it is passed on.
  bsInitBox(&extents);
  if (MDataBase *db = doc_->DataBase(); db && db->GetObjectCount() > 0) db->GetExtents(&extents);
  const Stock *stock = ActiveStock();
  PrefSetClearanceMaxima(clearance, &extents, stock ? &stock->box : nullptr);
}

PlaneFrame DocOperations::McsFrame() {
  CCsysList *list = doc_->CoordinateSystems();
  const double *f = list ? list->GetFrame(list->GetMcsIndex()) : nullptr;
  if (f == nullptr) return MopDocument::McsFrame();
  // Twelve numbers in the order origin, x axis, y axis, z axis. SetMcsFrame writes the same order,
  // and the two must stay in step.
  return {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}, {f[9], f[10], f[11]}};
}

void DocOperations::SetMcsFrame(const PlaneFrame &frame) {
  CCsysList *list = doc_->CoordinateSystems();
  // Without a list or an MCS entry the new frame is dropped silently.
  if (list == nullptr || list->GetMcsIndex() < 0) return;
  const double f[12] = {frame.origin.x, frame.origin.y, frame.origin.z, frame.xAxis.x, frame.xAxis.y, frame.xAxis.z,
                        frame.yAxis.x,  frame.yAxis.y,  frame.yAxis.z,  frame.zAxis.x, frame.zAxis.y, frame.zAxis.z};
  list->SetFrame(list->GetMcsIndex(), f);
}
