// The document's turning and hole managers: made with the document, routed as command targets,
// and a turning command over the document's curves, tool, stock and simulation model giving a
// toolpath.

#include <gtest/gtest.h>

#include <vector>

#include "app/AppServices.h"
#include "app/DocCommands.h"
#include "app/DocOperations.h"
#include "app/DocStock.h"
#include "app/DocTurning.h"
#include "app/keltDoc1.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "managers/MopRequest.h"
#include "managers/drillman.h"
#include "managers/mopman.h"
#include "managers/turnman.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "simulation/MWInterface.h"
#include "support/cls_build.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"
#include "support/turn_job.h"

namespace {

// Sheets that keep the requests they are asked to open (the sheet's Generate is posted by hand).
// The solid kit runs while a test needs turned profiles of the stock, as in the program.
struct KitRunning {
  int status = MWInterfaceInit();
  ~KitRunning() { MWInterfaceStopKit(); }
};

// The stock snapshots go to a folder of this test's own: test programs running side by side
// would otherwise write and remove the same time-named files in the working folder.
struct PrivateTempFolder {
  testsupport::TempDir dir;
  std::string previous = AppTempFolder();
  PrivateTempFolder() { AppSetTempFolder(dir.path + "/"); }
  ~PrivateTempFolder() { AppSetTempFolder(previous); }
};

struct KeptSheets : MopSheets {
  std::vector<MopRequest *> opened;
  int OpenModeless(const char *, MopRequest *request) override {
    opened.push_back(request);
    return 0;
  }
};

TEST(DocTurning, ManagersAreMadeAndLinkedWithTheDocument) {
  CKeltDoc doc;
  DocTurning *turning = doc.Turning();
  ASSERT_NE(turning, nullptr);
  ASSERT_NE(turning->Turning(), nullptr);
  ASSERT_NE(turning->Drilling(), nullptr);
  ASSERT_NE(turning->TurnDrilling(), nullptr);
  // Their commands are theirs: an empty part leaves them disabled, other ids pass on.
  const struct {
    int id;
    bool turn, drill, turnDrill;
  } rows[] = {
      {CMD_TURN_ROUGHING, true, false, false},
      {CMD_TURN_PARTING_OFF, true, false, false},
      {32800, false, false, false},   // a stock command
  };
  for (const auto &r : rows) {
    bool enabled = true;
    EXPECT_EQ(turning->Turning()->OnUpdate(r.id, &enabled), r.turn) << r.id;
    if (r.turn) {
      EXPECT_FALSE(enabled) << r.id;
    }
    enabled = true;
    EXPECT_EQ(turning->Drilling()->OnUpdate(r.id, &enabled), r.drill) << r.id;
    enabled = true;
    EXPECT_EQ(turning->TurnDrilling()->OnUpdate(r.id, &enabled), r.turnDrill) << r.id;
  }
}

TEST(DocTurning, DocumentCurvesStockAndClearance) {
  PrivateTempFolder temp;
  KitRunning kit;
  ASSERT_EQ(kit.status, 0);
  CKeltDoc doc;
  TurnDocument *tdoc = doc.Turning()->Document();
  EXPECT_EQ(tdoc->GetCurveCount(), 0);
  EXPECT_EQ(tdoc->GetCurveGeom(), nullptr);
  // The turning clearance planes are the document's own.
  for (int unit : {0, 1}) {
    for (int side : {TURN_CLEARANCE_OUTER, TURN_CLEARANCE_INNER, TURN_CLEARANCE_FACE}) {
      EXPECT_EQ(tdoc->TurnClearance(unit, side), doc.Commands()->TurnClearance(unit, side));
    }
  }
  MDataBase *db = doc.DataBase();
  TraceList traces = nullptr;
  ASSERT_EQ(traceListAppendTrace(testsupport::traceOf({{15, 0, 0}, {15, 0, 30}, {0, 0, 30}}), &traces), 0);
  const ObjectList curves = db->MakeCurves(traces);
  traceFreeList(&traces);
  db->AddCurves(curves);
  EXPECT_EQ(tdoc->GetCurveCount(), 1);
  EXPECT_NE(tdoc->GetCurveGeom(), nullptr);
  EXPECT_EQ(doc.OperationDocument()->SelectedRegions()->links, nullptr);
  tdoc->SelectAllCurves();
  EXPECT_NE(doc.OperationDocument()->SelectedRegions()->links, nullptr);

  // Stock around a box: the document's stock, with its simulation model and own snapshot.
  EXPECT_EQ(doc.StockCommands()->GetStock(), nullptr);
  ASSERT_EQ(tdoc->CreateStockAroundBox({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 32, 17), 0);
  Stock *stock = doc.StockCommands()->GetStock();
  ASSERT_NE(stock, nullptr);
  if (!tdoc->StockHasModel(stock)) {
    EXPECT_EQ(tdoc->CreateStockModel(), 0);
  }
  EXPECT_TRUE(tdoc->StockHasModel(stock));
  EXPECT_TRUE(tdoc->SnapshotIsValid(tdoc->StockOwnSnapshot(stock)));
  TraceList profile = nullptr;
  EXPECT_EQ(tdoc->InProcessProfile(stock, tdoc->StockOwnSnapshot(stock), &profile), 0);
  EXPECT_NE(profile, nullptr);
  traceFreeList(&profile);
  db->ClearAll(true);
}

// A stepped shaft (radius 15 up to z = 30, radius 10 up to z = 60) as the part's one curve, a
// bar of radius 18 around it, an 80-degree diamond: Turn Roughing through the document's
// operation manager gives a toolpath that stays out of the shaft.
TEST(DocTurning, RoughingThroughTheDocumentGivesAToolpath) {
  bsInitTolerances(1);
  PrivateTempFolder temp;
  KitRunning kit;
  ASSERT_EQ(kit.status, 0);
  CKeltDoc doc;
  doc.Settings().modelUnits = 1;
  DocOperations *ops = doc.OperationDocument();
  MDataBase *db = doc.DataBase();
  ToolRef *tool = nullptr;
  ASSERT_EQ(testsupport::turnShaftJob(&doc, testsupport::turnDiamondInsert(), 1200, 0.25, &tool), 0);

  // The command over the document's own adapter and operation manager; only the sheet is ours.
  KeptSheets sheets;
  CTurnMan turn(ops, doc.Turning()->Document(), &sheets, nullptr);
  turn.SetMillingManager(doc.OperationManager());
  turn.OnTurnRoughing();
  ASSERT_EQ(sheets.opened.size(), 1u);
  EXPECT_NE(doc.OperationDocument()->SelectedRegions()->links, nullptr) << "the one curve is selected";
  doc.OnSheetGenerate(sheets.opened[0]);

  CMopMan *man = doc.OperationManager();
  const std::vector<Mop *> list = man->OperationVector();
  // The first operation of the part brings its coordinate system set-up.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->type, MOP_MACHINING_COORDINATES);
  Mop *op = list[1];
  EXPECT_EQ(op->type, MOP_TURN_ROUGHING);
  ASSERT_NE(op->cls, nullptr);
  std::vector<Point3> moves;
  for (const ClsRecord *r : testsupport::clsRecords(op->cls)) {
    EXPECT_NE(r->type, CLS_CIRCLE);
    if (testsupport::clsIsPoint(r)) moves.push_back(testsupport::clsPos(r));
  }
  ASSERT_GT(moves.size(), 10u);
  for (const Point3 &p : moves) {
    EXPECT_NEAR(p.y, 0, 1e-9);
    const bool inShaft = p.z > 1e-6 && ((p.z < 30 - 1e-6 && p.x < 15 - 1e-6) || (p.z < 60 - 1e-6 && p.x < 10 - 1e-6));
    EXPECT_FALSE(inShaft) << "(" << p.x << ", " << p.z << ")";
    EXPECT_LT(p.x, 30) << "near the bar";
  }

  // A second roughing behind the first, whose stock was never simulated: the document simulates
  // through the first (its snapshot is made) and gives the user's tool back.
  EXPECT_FALSE(stockSnapshotIsValid(op->snapshot));
  ops->Selection() = {op};
  turn.OnTurnRoughing();
  ASSERT_EQ(sheets.opened.size(), 2u);
  doc.OnSheetGenerate(sheets.opened[1]);
  EXPECT_TRUE(stockSnapshotIsValid(op->snapshot)) << "the first operation was simulated";
  // The new operation went in behind the first and is the one selected now.
  const std::vector<Mop *> after = man->OperationVector();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1], op);
  EXPECT_EQ(after[2]->type, MOP_TURN_ROUGHING);
  EXPECT_EQ(ops->Selection(), std::vector<Mop *>{after[2]});
  EXPECT_EQ(ops->ActiveTool(), tool);

  man->ClearOperations();
  ops->SetActiveTool(nullptr);
  ToolFree(&tool);
  db->ClearAll(true);
}

}  // namespace
