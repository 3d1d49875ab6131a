#pragma once
// Stepping operations into a kit model in tests: turning stocks with their solid models, move
// lists in a chosen frame, turning operations, and the document's stepping loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "platform/simkit/simkit.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"
#include "simulation/MWInterface_kit.h"
#include "simulation/sim.h"

namespace testsupport {

// Tests that run the kit: started afresh for each test, stopped after it.
class KitTest : public ::testing::Test {
protected:
  void SetUp() override {
    bsInitTolerances(1);
    MWInterfaceStopKit();
    ASSERT_EQ(MWInterfaceInit(), ST_OK);
  }
  void TearDown() override { MWInterfaceStopKit(); }
};

// A drill of diameter d, flute 20, length 40, 118-degree point.
inline ToolRef *drillRef(double d) {
  DrillTool *drill = nullptr;
  EXPECT_EQ(DToolCreate("Drill", 0, d, 20, 40, 118, 0, 0, 0, 0, 0, &drill), ST_OK);
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_DRILL, drill, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
  return ref;
}

// A drilling operation of the tool over the list.
inline Mop *drillOp(ToolRef *tool, const ClsList *cls) {
  HoleCycleParams cycle{};
  HoleEngRetParams engRet{};
  ClearancePlane clearance{};
  MopFeeds feeds{};
  Mop *op = nullptr;
  EXPECT_EQ(mopCreateDrill(MOP_DRILLING, "Drill", tool, &cycle, &engRet, &clearance, &feeds, nullptr, cls, &op),
            ST_OK);
  return op;
}

// A closed trace through the (x, z) points in XZ.
inline Trace *xzTrace(const std::vector<std::pair<double, double>> &pts) {
  Trace *t = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
  for (size_t i = 0; i <= pts.size(); ++i) {
    TracePoint p{};
    p.x = pts[i % pts.size()].first;
    p.z = pts[i % pts.size()].second;
    ringAppend(t, &p);
  }
  return t;
}

// A bar of radius r from z = 0 to z = length.
inline Trace *barProfile(double r, double length) { return xzTrace({{0, 0}, {r, 0}, {r, length}, {0, length}}); }

// A stock record of the kind with the profile (owned), and a solid model asking for `verifyMode`.
struct KitStock {
  Stock *stock = nullptr;
  explicit KitStock(int kind, Trace *profile, int verifyMode = 1) {
    stock = static_cast<Stock *>(std::calloc(1, sizeof(Stock)));
    stock->kind = kind;
    stock->metric = 1;
    stock->profile = profile;
    stock->model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
    stock->model->kind = CUTSIM_SOLID;
    stock->model->verifyMode = verifyMode;
  }
  ~KitStock() { stockFree(&stock); }
  KitStock(const KitStock &) = delete;
  KitStock &operator=(const KitStock &) = delete;
  int create() { return MWInterfaceCreateModel(1, 5, nullptr, stock, stock->model); }
  CutSimModel *model() const { return stock->model; }
  KitModel *kit() const { return stock->model->kit; }
  double volume() const {
    double v = -1;
    EXPECT_EQ(simkitStockVolume(kit()->stockSolid->stock, &v), ST_OK);
    return v;
  }
};

// A move list: points after motion records of their feed kinds, in the frame given.
struct Moves {
  ClsList *cls = nullptr;
  explicit Moves(const double matrix[9] = nullptr) {
    EXPECT_EQ(clsCreate(&cls), ST_OK);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(cls->matrix, matrix ? matrix : identity, sizeof cls->matrix);
    std::memset(cls->origin, 0, sizeof cls->origin);
  }
  ~Moves() { clsFree(&cls); }
  Moves(const Moves &) = delete;
  Moves &operator=(const Moves &) = delete;
  Moves &to(int feedKind, double x, double y, double z) {
    EXPECT_EQ(clsAddMotionForFeedKind(feedKind, cls), ST_OK);
    const Point3 p{x, y, z};
    EXPECT_EQ(clsAddPoint(&p, cls), ST_OK);
    return *this;
  }
};

// Operations stepped into the stock's kit model as the document steps them: each operation
// started, its tool selected, every position cut (the last told so). The marks of the point
// records are collected in list order per operation.
struct Stepped {
  std::vector<int> status;
  std::vector<std::vector<int32_t>> marks;
};

inline Stepped stepOperations(Stock *stock, const std::vector<Mop *> &ops) {
  Stepped out;
  Ring *ring = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
  for (Mop *op : ops) ringAppend(ring, &op);
  SimStepper *stepper = nullptr;
  EXPECT_EQ(simCreateStepper(ring, stock, 1, &stepper), ST_OK);
  for (;;) {
    int end = 0;
    EXPECT_EQ(simStartOperation(stepper, &end), ST_OK);
    if (end) break;
    const Mop *op = *static_cast<Mop **>(stepper->currentOperation->data);
    int status = op->turnParams ? MWInterfaceSelectTurnTool(5, stepper) : MWInterfaceSelectTool(5, stepper);
    std::vector<int32_t> marks;
    while (status == ST_OK && stepper->operationActive) {
      EXPECT_EQ(simNextPosition(stepper, &end), ST_OK);
      status = op->turnParams ? MWInterfaceCutTurnMove(stepper, end) : MWInterfaceCutMove(stepper);
      if (!end) marks.push_back(stepper->currentRecord->mark);
    }
    out.status.push_back(status);
    out.marks.push_back(marks);
    if (!simNextOperation(stepper)) break;
  }
  simFreeStepper(&stepper);
  ringFree(&ring);
  return out;
}

inline Mop *turnOp(int type, ToolRef *tool, const TurnCutParams &cut, const ClsList *cls, int programmedPoint = 1) {
  TurnEngRetParams engRet{};
  ClearancePlane c{};
  MopFeeds feeds{};
  Mop *op = nullptr;
  EXPECT_EQ(mopCreateTurn(type, "Turn", tool, &cut, &engRet, &c, &c, &c, &feeds, nullptr, cls, &op), ST_OK);
  if (op) op->programmedPoint = programmedPoint;
  return op;
}

inline ToolRef *turnRef(TurnTool *tool) {
  ToolRef *ref = nullptr;
  EXPECT_EQ(ToolCreate(TOOL_KIND_TURN, tool, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
  return ref;
}

}  // namespace testsupport
