/*
 * Connects the stock and simulation code to the live document and the main frame. The host side
 * answers each request by forwarding it to the document, its database or its operation document,
 * while messages, cursor, browser page and status text go to the application or frame and are
 * dropped when that is absent. The command side offers an id to the toolpath editor first, then
 * calls the matching handler of the stock or simulation object. Both classes hold only borrowed
 * pointers, so the objects behind them must outlive them.
 */
#include "app/DocStockBridge.h"

#include "app/AppServices.h"
#include "app/BrowserBar.h"
#include "app/BrowserBarState.h"
#include "app/DocOperations.h"
#include "app/DocToolpathEditor.h"
#include "app/KeltApp.h"
#include "app/MainFrame.h"
#include "app/keltDoc1.h"
#include "host/host.h"
#include "model/MDataBase.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// Null when no application object exists or it is of another class, because the dynamic cast gives
// null in both cases. Callers must also expect a null frame from the application itself.
CMainFrame *mainFrame() {
  auto *app = dynamic_cast<CKeltApp *>(wxTheApp);
  return app ? app->MainFrame() : nullptr;
}

}  // namespace

DocSettings &DocStockBridge::Settings() { return doc_->Settings(); }
int DocStockBridge::CurveCount() { return doc_->DataBase()->GetCurveCount(); }
int DocStockBridge::SurfaceCount() { return doc_->DataBase()->GetSurfaceCount(); }

bool DocStockBridge::ModelExtents(BBox *box) {
  // An empty model returns false before the box is touched, so the caller's values stay as they
  // were.
  if (doc_->DataBase()->GetObjectCount() == 0) return false;
  doc_->DataBase()->GetObjectsExtents(MODEL_ALL_OBJECTS, nullptr, box);
  // A box whose maximum X lies below its minimum X holds nothing and counts as no extents. A flat
  // model with equal values, such as 5 and 5, still passes.
  return box->maxX >= box->minX;
}

GeomSet *DocStockBridge::PartGeom() {
  // The surface count is tested first so that a model of curves alone gives null rather than a set
  // without surfaces.
  return doc_->DataBase()->GetSurfaceCount() > 0 ? doc_->DataBase()->GetPartGeomSet() : nullptr;
}

TraceList DocStockBridge::SelectedRegions() { return doc_->DataBase()->GetSelectedCurveSet(); }

void DocStockBridge::SelectCurvesOfTraces(TraceList traces, bool hint) {
  SelectionChange *change = doc_->DataBase()->SelectCurvesOfTraces(traces);
  // The selection is changed in either case; the flag decides only whether the views hear of it. A
  // null change sends no hint, so views handling 2002 do not get null from here.
  if (hint && change) doc_->UpdateViews(2002, change);
}

CCsysList *DocStockBridge::CoordinateSystems() { return doc_->CoordinateSystems(); }
std::string DocStockBridge::PartPath() { return doc_->GetFilename().utf8_string(); }
CMopMan *DocStockBridge::OperationManager() { return doc_->OperationManager(); }
// The address of a reference, so unlike the interface's default this is not null.
const MachineDef *DocStockBridge::Machine() { return &doc_->Machine(); }

// The kit's solids once the application started the kit, else the height grid.
int DocStockBridge::SimulationModelKind() { return MWInterfaceKitStarted() ? CUTSIM_SOLID : CUTSIM_GRID; }
std::string DocStockBridge::TempFolder() { return AppTempFolder(); }
std::string DocStockBridge::StockUndoPath() { return doc_->StockUndoPath(); }

void DocStockBridge::MessageBox(int stringId) {
  if (!wxTheApp) return;
  wxMessageBox(wxString::FromUTF8(AppString(stringId)), wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION);
}

// The leading colons select the global function. Without them the name would find this method and
// call itself without end.
void DocStockBridge::ShowErrorCode(int status) { ::ShowErrorCode(status); }

void DocStockBridge::BeginWaitCursor() {
  // Busy cursors nest by count in wxWidgets, so each begin needs its own end before the normal
  // cursor returns.
  if (wxTheApp) wxBeginBusyCursor();
}

void DocStockBridge::EndWaitCursor() {
  // The busy test makes an end without a begin harmless, where wxWidgets would raise an assertion.
  if (wxTheApp && wxIsBusy()) wxEndBusyCursor();
}

void DocStockBridge::UpdateViews(int hint, void *data) { doc_->UpdateViews(hint, data); }

void DocStockBridge::ShowStockTab() {
  CMainFrame *frame = mainFrame();
  // The bar is tested apart from the frame, since a frame may exist without one.
  if (frame && frame->BrowserBar()) frame->BrowserBar()->SelectPage(BROWSER_PAGE_STOCK);
}

void DocStockBridge::SetGotoText(int count) {
  if (CMainFrame *frame = mainFrame()) frame->SetGotoText(count);
}

void DocStockBridge::Beep() {
  if (wxTheApp) wxBell();
}

void DocStockBridge::Log(const char *text) { WriteLogLine(text); }

std::vector<Mop *> &DocStockBridge::Selection() { return doc_->OperationDocument()->Selection(); }

void DocStockBridge::SetActiveTool(ToolRef *tool) { doc_->OperationDocument()->SetActiveTool(tool); }

ClearancePlane *DocStockBridge::CurrentClearance(int unit) {
  return doc_->OperationDocument()->CurrentClearance(unit);
}

MopFeeds *DocStockBridge::CurrentFeeds(int unit) { return doc_->OperationDocument()->CurrentFeeds(unit); }

void DocStockBridge::ShowOperationToolpath(Mop *op) {
  // Without a toolpath editor the request is dropped silently.
  if (DocToolpathEditor *editor = doc_->ToolpathEditor()) editor->Relays().ShowOperationToolpath(op);
}

// ---------------------------------------------------------------------------------------------

bool DocStockCommands::OnCommand(int id) {
  // The editor comes first, so an id it handles does not reach the switch below. A null editor
  // means that its command is not routed here.
  if (editor_ && editor_->OnCommand(id)) return true;
  switch (id) {
    case CMD_BOX_STOCK: stock_->OnBoxStock(); return true;
    case CMD_PART_OFFSET_STOCK: stock_->OnPartOffsetStock(); return true;
    case CMD_PART_BOX_STOCK: stock_->OnPartBoxStock(); return true;
    // The stock object does not know the active operation, so it is fetched from the simulation at
    // the moment of the command.
    case CMD_TOOLPATH_BOX_STOCK: stock_->OnToolpathBoxStock(sim_->GetActiveOperation()); return true;
    case CMD_CREATE_LOAD_STOCK: stock_->OnCreateLoadStock(); return true;
    case CMD_IMPORT_STOCK: stock_->OnImportStock(); return true;
    case CMD_ACTIVE_REGIONS_STOCK: stock_->OnActiveRegionsStock(); return true;
    case CMD_CYLINDER_STOCK: stock_->OnCylinderStock(); return true;
    case CMD_PART_CYLINDER_STOCK: stock_->OnPartCylinderStock(); return true;
    case CMD_EXPORT_ASCII_STL: stock_->OnExportToAsciiSTL(); return true;
    case CMD_ACTIVE_PART_INFORMATION: stock_->OnActivePartInformation(); return true;
    case CMD_EXPORT_SIMULATION_STL: stock_->OnExportSimulationModelToSTL(); return true;
    case CMD_TURN_REVOLVE_STOCK: stock_->OnTurnRevolveStock(); return true;
    case CMD_TURN_CYLINDER_STOCK: stock_->OnTurnCylinderStock(); return true;
    case CMD_TURN_PART_CYLINDER_STOCK: stock_->OnTurnPartCylinderStock(); return true;
    case CMD_TURN_PART_OFFSET_STOCK: stock_->OnTurnPartOffsetStock(); return true;
    case CMD_REGENERATE_OPERATION: sim_->OnRegenerateOperation(); return true;
    case CMD_REGENERATE_SELECTED: sim_->OnRegenerateSelectedOperations(); return true;
    case CMD_EDIT_DATUM: sim_->OnEditDatum(); return true;
    case CMD_SIMULATE: sim_->OnSimulate(); return true;
    case CMD_SIMULATE_TO_END: sim_->OnSimulateToEnd(); return true;
    case CMD_STEP: sim_->OnStep(); return true;
    case CMD_SIMULATE_UNTIL: sim_->OnSimulateUntil(); return true;
    case CMD_STEP_Z_LEVELS: sim_->OnStepZLevels(); return true;
    case CMD_REWIND: sim_->OnRewind(); return true;
    case CMD_PAUSE: sim_->OnPause(); return true;
    case CMD_COMPARE_PART_STOCK: sim_->OnComparePartStock(); return true;
    case CMD_SIMULATION_SETTINGS: sim_->OnSimulationSettings(); return true;
    case CMD_LOCATE_PART_IN_STOCK: sim_->OnLocatePartWithinStock(); return true;
    // False lets the frame's routing try another target. True above means only that the handler
    // ran: a cancelled dialog or a failed creation also ends in true.
    default: return false;
  }
}

bool DocStockCommands::OnUpdate(int id, bool *enabled) const {
  // Same order as in OnCommand, so that the object that would run an id also decides its state.
  if (editor_ && editor_->OnUpdate(id, enabled)) return true;
  const bool free = !IsBusy();
  switch (id) {
    // These simulation ids ask the simulation object alone and do not use the busy flag above. A
    // command such as pause would be useless if it were disabled whenever work was running.
    case CMD_SIMULATE:
    case CMD_SIMULATE_TO_END: *enabled = sim_->CanSimulate(); return true;
    case CMD_STEP:
    case CMD_SIMULATE_UNTIL: *enabled = sim_->CanStep(); return true;
    case CMD_STEP_Z_LEVELS: *enabled = sim_->CanStepZLevels(); return true;
    case CMD_REWIND: *enabled = sim_->CanRewind(); return true;
    case CMD_PAUSE: *enabled = sim_->CanPause(); return true;
    case CMD_COMPARE_PART_STOCK: *enabled = sim_->CanCompare(); return true;
    case CMD_REGENERATE_OPERATION:
    case CMD_REGENERATE_SELECTED:
    case CMD_SIMULATION_SETTINGS: *enabled = true; return true;
    case CMD_EDIT_DATUM:
    case CMD_LOCATE_PART_IN_STOCK:
    case CMD_BOX_STOCK:
    case CMD_PART_BOX_STOCK:
    case CMD_TOOLPATH_BOX_STOCK:
    case CMD_CREATE_LOAD_STOCK:
    case CMD_IMPORT_STOCK:
    case CMD_CYLINDER_STOCK:
    case CMD_PART_CYLINDER_STOCK:
    case CMD_EXPORT_ASCII_STL:
    case CMD_ACTIVE_PART_INFORMATION:
    case CMD_EXPORT_SIMULATION_STL:
    case CMD_TURN_REVOLVE_STOCK:
    case CMD_TURN_CYLINDER_STOCK:
    case CMD_ACTIVE_REGIONS_STOCK: *enabled = free && stock_->Host()->CurveCount() > 0; return true;
    // Curves do not count here: a model with 4 curves and no surfaces leaves this command
    // disabled.
    case CMD_PART_OFFSET_STOCK: *enabled = free && stock_->Host()->SurfaceCount() > 0; return true;
    // Either kind of object is enough for the two turning commands: 0 curves and 1 surface give a
    // count of 1, which enables them when nothing is busy.
    case CMD_TURN_PART_CYLINDER_STOCK:
    case CMD_TURN_PART_OFFSET_STOCK: *enabled = free && stock_->Host()->ObjectCount() > 0; return true;
    // The enabled flag is left unwritten for a foreign id, so callers must read it only after
    // true.
    default: return false;
  }
}

bool DocStockCommands::IsChecked(int id) const { return editor_ && editor_->IsChecked(id); }
