// The document's turning and hole-making managers.

#include "app/DocTurning.h"

#include <vector>

#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/keltDoc1.h"
#include "managers/drillman.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/MDataBase.h"

// The side is reduced to 0, 1 or 2 for the document's commands, so 4 asks for side 1. Without them
// the base class answers and gets the side unreduced.
ClearancePlane *DocTurnDocument::TurnClearance(int unit, int side) {
  DocCommands *commands = doc_->Commands();
  return commands ? commands->TurnClearance(unit, side % 3) : TurnDocument::TurnClearance(unit, side);
}

// Null stands for a missing database as well as for one without curves, so callers need only one
// test.
CurveSet *DocTurnDocument::GetCurveGeom() {
  MDataBase *db = doc_->DataBase();
  return db && db->GetCurveCount() > 0 ? db->GetAllCurveSet() : nullptr;
}

int DocTurnDocument::GetCurveCount() {
  MDataBase *db = doc_->DataBase();
  return db ? db->GetCurveCount() : 0;
}

void DocTurnDocument::SelectAllCurves() {
  if (MDataBase *db = doc_->DataBase()) db->SelectCurveList(db->CurvesMatchingFilter(-1));
}

// -2 reports that the document has no stock commands; other results are passed through from them.
int DocTurnDocument::CreateStockAroundBox(const Point3 &base, const Point3 &start, const Point3 &axis, double length,
                                          double radius) {
  DocStock *stock = doc_->StockCommands();
  return stock ? stock->CreateStockAroundBox(base, start, axis, length, radius) : -2;
}

int DocTurnDocument::CreateStockModel() {
  DocStock *stock = doc_->StockCommands();
  return stock ? stock->CreateStockModel() : -2;
}

int DocTurnDocument::SimulatePreviousOperations(Mop *op) {
  DocSimulation *sim = doc_->Simulation();
  DocOperations *ops = doc_->OperationDocument();
  // Tested before anything is saved or switched, so a failure leaves the document as it was.
  if (!sim || !ops || !op) return -2;
  // Simulate Until with `op` active, snapshots kept; the user's selection and tool come back.
  const std::vector<Mop *> selection = ops->Selection();
  ToolRef *tool = ops->ActiveTool();
  const int mode = sim->StockDisplayMode();
  // The display mode is switched only for the run and put back right after it. Selection and tool
  // are restored last, so that they replace whatever activating `op` and the run left there. The
  // operation made active here is not put back.
  sim->SetStockDisplayMode(2);
  sim->SetActiveOperation(op, 0);
  sim->OnSimulateUntil();
  sim->SetStockDisplayMode(mode);
  ops->Selection() = selection;
  ops->SetActiveTool(tool);
  return 0;
}

DocTurning::DocTurning(CKeltDoc *doc, MopDocument *mopDoc, MopSheets *sheets, CMopMan *mopMan,
                       ManagerGenerators *generators)
    : mopMan_(mopMan), generators_(generators) {
  // The document adapter and the drivers come first, because the three managers are built with
  // plain pointers to them and those must not be null.
  turnDoc_ = std::make_unique<DocTurnDocument>(doc);
  drivers_ = std::make_unique<TurnDrivers>();
  turn_ = std::make_unique<CTurnMan>(mopDoc, turnDoc_.get(), sheets, drivers_.get());
  drill_ = std::make_unique<CDrillMan>(mopDoc, turnDoc_.get(), sheets, drivers_.get());
  turnDrill_ = std::make_unique<CTurnDrillMan>(mopDoc, turnDoc_.get(), sheets, drivers_.get());
  if (generators_) {
    generators_->turn = turn_.get();
    generators_->drill = drill_.get();
    generators_->turnDrill = turnDrill_.get();
  }
  // Linked last, when all three managers exist. This happens even without generators, which are
  // optional.
  mopLinkManagers(mopMan_, drill_.get(), turn_.get(), turnDrill_.get());
}

// The body runs before the members are destroyed, so the links are cleared while the managers
// still exist. The generators and the milling manager are used here and must not be gone before
// this object.
DocTurning::~DocTurning() {
  // The milling manager may outlive the managers: leave it no way to reach them.
  if (generators_) {
    generators_->turn = nullptr;
    generators_->drill = nullptr;
    generators_->turnDrill = nullptr;
  }
  mopLinkManagers(mopMan_, nullptr, nullptr, nullptr);
}
