// The stock's simulation model with the kit back-end behind the facade: operations stepped through
// CutSimBeginOperation / CutSimCutMove, snapshots per operation, archive, STL and the turned
// profile. Geometry is judged by the stock solid's volume against hole volumes worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "platform/simkit/simkit.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "simulation/MWInterface.h"
#include "simulation/MWInterface_kit.h"
#include "simulation/sim.h"
#include "support/kit_bridge.h"
#include "support/tmpdir.h"
#include "turning/TraceTurning.h"

using namespace testsupport;

namespace {

constexpr double kPi = std::numbers::pi;

class CutSimKit : public KitTest {};

// A bar stock (radius 20, length 60) with a kit model made by the facade and its own snapshot
// saved in the folder.
struct KitBar {
  TempDir dir;
  KitStock k{STOCK_TURN_PROFILE, barProfile(20, 60)};
  int status = ST_OK;
  KitBar() {
    EXPECT_EQ(stockSnapshotCreate(&k.stock->snapshot), ST_OK);
    status = CutSimCreateModel(CUTSIM_SOLID, 1, 5, dir.at("SD0.sds").c_str(), nullptr, nullptr, k.stock);
  }
  Stock *stock() const { return k.stock; }
  double volume() const { return k.volume(); }
};

// Each operation stepped through the facade as the document does: begin, every position cut,
// then the model saved into the operation's snapshot.
std::vector<int> simulate(Stock *stock, const std::vector<Mop *> &ops, const std::vector<StockSnapshot *> &after,
                          const std::string &folder) {
  std::vector<int> out;
  Ring *ring = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
  for (Mop *op : ops) ringAppend(ring, &op);
  SimStepper *stepper = nullptr;
  EXPECT_EQ(simCreateStepper(ring, stock, 1, &stepper), ST_OK);
  for (size_t i = 0;; ++i) {
    int end = 0;
    EXPECT_EQ(simStartOperation(stepper, &end), ST_OK);
    if (end) break;
    int status = CutSimBeginOperation(5, stock, stepper);
    while (status == ST_OK && stepper->operationActive) {
      EXPECT_EQ(simNextPosition(stepper, &end), ST_OK);
      status = CutSimCutMove(stepper, end);
    }
    if (status == ST_OK && i < after.size()) {
      const std::string path = folder + "/SD" + std::to_string(i + 1) + ".sds";
      status = CutSimSaveSnapshot(stock, path.c_str(), after[i]);
    }
    out.push_back(status);
    if (!simNextOperation(stepper)) break;
  }
  simFreeStepper(&stepper);
  ringFree(&ring);
  return out;
}

// A drilling move list: over the hole at (x, 0), down to z.
Moves *hole(double x, double z) {
  auto *m = new Moves;
  m->to(FEED_TRANSFER, x, 0, 70).to(FEED_CUT, x, 0, z).to(FEED_RETRACT, x, 0, 70);
  return m;
}

// Volume of a hole of radius r whose 118-degree point reaches `depth` below the face.
double drilled(double r, double depth) {
  const double h = r / std::tan(59 * kPi / 180);
  return kPi * r * r * (depth - h) + kPi * r * r * h / 3;
}

std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(CutSimKit, TwoOperationsWithSnapshotsRestoreEachState) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  Stock *stock = bar.stock();
  ASSERT_EQ(stock->loadedSnapshot, stock->snapshot);
  const double full = bar.volume();
  EXPECT_NEAR(full, kPi * 400 * 60, full * 0.01);

  ToolRef *d6 = drillRef(6), *d10 = drillRef(10);
  Moves *h1 = hole(0, 40), *h2 = hole(0, 30);
  Mop *op1 = drillOp(d6, h1->cls), *op2 = drillOp(d10, h2->cls);
  StockSnapshot *s1 = nullptr, *s2 = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s1), ST_OK);
  ASSERT_EQ(stockSnapshotCreate(&s2), ST_OK);
  ASSERT_EQ(simulate(stock, {op1, op2}, {s1, s2}, bar.dir.path), (std::vector<int>{ST_OK, ST_OK}));
  const double afterBoth = bar.volume();
  // The 10 mm hole with its point 30 deep takes in the 6 mm one 20 deep.
  EXPECT_NEAR(full - afterBoth, drilled(5, 30), drilled(5, 30) * 0.01);
  EXPECT_EQ(stock->loadedSnapshot, s2);

  // Back to the first operation's stock: only the 6 mm hole.
  ASSERT_EQ(CutSimRestoreSnapshot(s1, stock), ST_OK);
  const double afterFirst = bar.volume();
  EXPECT_NEAR(full - afterFirst, drilled(3, 20), drilled(3, 20) * 0.01);
  EXPECT_EQ(stock->loadedSnapshot, s1);

  // Rewinding gives the bar as it was.
  SimStepper stepper{};
  stepper.model = stock->model;
  ASSERT_EQ(CutSimRewind(stock, &stepper), ST_OK);
  EXPECT_NEAR(bar.volume(), full, 1e-6);
  EXPECT_EQ(stock->loadedSnapshot, stock->snapshot);
  stepper.model = nullptr;
  EXPECT_EQ(CutSimRewind(stock, &stepper), ST_NULL_REF);

  stockSnapshotFree(&s1);
  stockSnapshotFree(&s2);
  mopFree(&op1);
  mopFree(&op2);
  delete h1;
  delete h2;
  ToolFree(&d6);
  ToolFree(&d10);
}

// The loaded snapshot whose stamp the model still has is not read; a run restamps the model, so
// it is read again. A damaged file shows which happened.
TEST_F(CutSimKit, RestoreReadsOnlyWhenTheModelMayHaveChanged) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  Stock *stock = bar.stock();
  StockSnapshot *own = stock->snapshot;
  const std::string good = bytesOf(own->filePath);
  std::ofstream(own->filePath, std::ios::binary | std::ios::trunc).write(good.data(), 10);
  EXPECT_EQ(CutSimRestoreSnapshot(own, stock), ST_OK) << "no file work right after the save";

  Ring *ring = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
  SimStepper *stepper = nullptr;
  ASSERT_EQ(simCreateStepper(ring, stock, 1, &stepper), ST_OK);
  ASSERT_EQ(CutSimBeginSimulation(stock, &stepper), ST_OK);
  EXPECT_EQ(CutSimRestoreSnapshot(own, stock), ST_READ_FAILED);
  std::ofstream(own->filePath, std::ios::binary | std::ios::trunc).write(good.data(), std::streamsize(good.size()));
  EXPECT_EQ(CutSimRestoreSnapshot(own, stock), ST_OK);
  EXPECT_EQ(own->stamp, stock->model->stamp);
  simFreeStepper(&stepper);
  ringFree(&ring);
}

// Saving into a snapshot that has a file writes at its own path; a write that fails keeps the old
// file whole.
TEST_F(CutSimKit, SnapshotSaveKeepsItsPathAndTheOldFileOnFailure) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  Stock *stock = bar.stock();
  StockSnapshot *own = stock->snapshot;
  const std::string ownPath = own->filePath;
  ASSERT_EQ(CutSimSaveSnapshot(stock, bar.dir.at("other.sds").c_str(), own), ST_OK);
  EXPECT_EQ(std::string(own->filePath), ownPath);
  EXPECT_EQ(bar.dir.files(), std::vector<std::string>{"SD0.sds"});

  // A write that cannot replace what is at the path (a folder with a file in it) fails, leaves
  // that in place and neither restamps the model nor changes the loaded snapshot.
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  const std::string blocked = bar.dir.at("blocked");
  std::filesystem::create_directories(blocked);
  std::ofstream(blocked + "/old", std::ios::binary).write("old", 3);
  const int32_t stamp = stock->model->stamp;
  EXPECT_NE(CutSimSaveSnapshot(stock, blocked.c_str(), s), ST_OK);
  EXPECT_EQ(bytesOf(blocked + "/old"), "old");
  EXPECT_EQ(stock->model->stamp, stamp);
  EXPECT_EQ(stock->loadedSnapshot, own);
  EXPECT_EQ(bar.dir.files(), (std::vector<std::string>{"SD0.sds", "blocked"})) << "no temporary file is left";
  s->filePath[0] = '\0';
  stockSnapshotFree(&s);
}

TEST_F(CutSimKit, ArchiveRoundTripAtAnOffsetAndShortHeaders) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  const std::string path = bar.dir.at("part.bin");
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  ASSERT_EQ(binWriteBytes(&w, "PRE", 3), ST_OK);
  ASSERT_EQ(CutSimWriteArchive(bar.stock()->model, &w), ST_OK);
  ASSERT_EQ(binWriteInt32(&w, 0x5EED), ST_OK);
  ASSERT_EQ(safeWriterCommit(&w), ST_OK);
  const std::string bytes = bytesOf(path);
  ASSERT_GT(bytes.size(), 3u + 12u);
  EXPECT_EQ(bytes.substr(3, 4), std::string("\x01\x00\x01\x00", 4)) << "int16 kind 1, int16 verifyMode 1";

  for (size_t keep : {bytes.size(), size_t(3), size_t(4), size_t(8), size_t(14), bytes.size() - 5}) {
    SCOPED_TRACE(keep);
    const std::string cut = bar.dir.at("cut.bin");
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(keep));
    std::FILE *f = std::fopen(cut.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    BinReader r;
    binReaderInit(&r, f, uint64_t(fileioBytesLeft(f)));
    char pre[3];
    ASSERT_EQ(binReadBytes(&r, pre, 3), ST_OK);
    CutSimModel *model = nullptr;
    const int status = CutSimReadArchiveUnits(&r, 1, &model);
    if (keep == bytes.size()) {
      ASSERT_EQ(status, ST_OK);
      int32_t tail = 0;
      EXPECT_EQ(binReadInt32(&r, &tail), ST_OK);
      EXPECT_EQ(tail, 0x5EED);
      EXPECT_EQ(model->kind, CUTSIM_SOLID);
      EXPECT_EQ(model->stamp, bar.stock()->model->stamp);
      BBox a{}, b{};
      ASSERT_EQ(CutSimGetBox(model, &a), ST_OK);
      ASSERT_EQ(CutSimGetBox(bar.stock()->model, &b), ST_OK);
      EXPECT_NEAR(a.maxX, b.maxX, 1e-6);
      EXPECT_NEAR(a.maxZ, b.maxZ, 1e-6);
    } else {
      EXPECT_EQ(status, ST_READ_FAILED);
      EXPECT_EQ(model, nullptr);
    }
    std::fclose(f);
    CutSimFreeModel(&model);
  }
}

TEST_F(CutSimKit, StlExportFailsLoudlyOnAnUnwritablePath) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  EXPECT_EQ(CutSimExportStl(0.1, bar.stock(), bar.dir.at("stock.stl").c_str()), ST_OK);
  EXPECT_EQ(CutSimExportStl(0.1, bar.stock(), bar.dir.at("no/such/stock.stl").c_str()), ST_WRITE_FAILED);
  // The facet tolerance by units and the asked tolerance.
  struct Case { int metric; double tolerance, facet; };
  for (const Case c : {Case{1, 0.1, 0.06}, Case{1, 0.2, 0.01}, Case{0, 0.01, 0.006}, Case{0, 0.02, 0.001}}) {
    SCOPED_TRACE(c.tolerance);
    bar.stock()->metric = c.metric;
    ASSERT_EQ(CutSimExportStl(c.tolerance, bar.stock(), bar.dir.at("t.stl").c_str()), ST_OK);
    EXPECT_DOUBLE_EQ(kitState().meshFacetTolerance, c.facet);
  }
}

TEST_F(CutSimKit, TurnedProfileOfTheKitStockAndNoneOfAGrid) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  TraceList list = nullptr;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  ASSERT_EQ(CutSimGetTurnedProfile(&origin, &normal, bar.stock()->model, &list), ST_OK);
  EXPECT_NE(list, nullptr);
  traceFreeList(&list);

  const BBox box{0, 0, 0, 6, 4, 3};
  GBuff *grid = nullptr;
  ASSERT_EQ(GBUFFCreateForStock(&box, &origin, 0.01, 1.0, &grid), ST_OK);
  CutSimModel *model = nullptr;
  ASSERT_EQ(CutSimCreateGridModel(&grid, &model), ST_OK);
  ASSERT_EQ(CutSimGetTurnedProfile(&origin, &normal, model, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CutSimGetTurnedProfile(&origin, &normal, nullptr, &list), ST_NULL_REF);
  CutSimFreeModel(&model);
}

// The turned profile handed to the next operation is the section of the stock after the earlier
// operation, whatever the model holds now; the model is given back as it was.
TEST_F(CutSimKit, InProcessProfileIsTheStockAfterTheEarlierOperation) {
  KitBar bar;
  ASSERT_EQ(bar.status, ST_OK);
  Stock *stock = bar.stock();
  const double full = bar.volume();
  ToolRef *d6 = drillRef(6), *d10 = drillRef(10);
  Moves *h1 = hole(0, 40), *h2 = hole(0, 30);
  Mop *op1 = drillOp(d6, h1->cls), *op2 = drillOp(d10, h2->cls);
  StockSnapshot *s1 = nullptr, *s2 = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s1), ST_OK);
  ASSERT_EQ(stockSnapshotCreate(&s2), ST_OK);
  ASSERT_EQ(simulate(stock, {op1, op2}, {s1, s2}, bar.dir.path), (std::vector<int>{ST_OK, ST_OK}));

  struct Case { StockSnapshot *snapshot; double r, depth; };
  for (const Case c : {Case{s1, 3, 20}, Case{s2, 5, 30}, Case{stock->snapshot, 0, 0}}) {
    SCOPED_TRACE(c.r);
    TraceList list = nullptr;
    const Point3 origin{0, 0, 0}, normal{0, 1, 0};
    ASSERT_EQ(stockGetInProcessProfile(&origin, &normal, stock, c.snapshot, &list), ST_OK);
    ASSERT_NE(list, nullptr);
    // The section's area (every loop, shoelace): the bar's rectangle less the hole's section.
    double area = 0, maxRadius = 0;
    for (auto *n = static_cast<TraceListNode *>(list); n; n = n->next == list ? nullptr : n->next) {
      std::vector<TracePoint> pts;
      const auto *first = static_cast<RingNode *>(n->trace->used);
      for (const RingNode *r = first; r; r = r->next == first ? nullptr : r->next)
        pts.push_back(*static_cast<const TracePoint *>(r->data));
      double a = 0;
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        a += pts[i].x * pts[i + 1].z - pts[i + 1].x * pts[i].z;
        maxRadius = std::max(maxRadius, std::fabs(pts[i].x));
      }
      area += a / 2;
      // Each loop is a profile the turning operations take.
      Trace *copy = nullptr, *profile = nullptr;
      ASSERT_EQ(traceCopy(n->trace, &copy), ST_OK);
      for (RingNode *m = static_cast<RingNode *>(copy->used);;) {
        auto *p = static_cast<TracePoint *>(m->data);
        const double radius = p->x;
        p->x = p->z, p->y = radius, p->z = 0;
        m = m->next;
        if (m == copy->used) break;
      }
      EXPECT_EQ(TraceTurningCreateProfile(copy, &profile), ST_OK);
      ringFree(&profile);
      ringFree(&copy);
    }
    const double h = c.r / std::tan(59 * kPi / 180);
    const double hole = c.r > 0 ? 2 * c.r * (c.depth - h) + c.r * h : 0;
    EXPECT_NEAR(std::fabs(area), 40 * 60 - hole, 2400 * 0.002);
    EXPECT_NEAR(maxRadius, 20, 1e-6);
    traceFreeList(&list);
    // The model holds the last operation's stock again.
    EXPECT_EQ(stock->loadedSnapshot, s2);
    EXPECT_NEAR(full - bar.volume(), drilled(5, 30), drilled(5, 30) * 0.01);
  }
  stockSnapshotFree(&s1);
  stockSnapshotFree(&s2);
  mopFree(&op1);
  mopFree(&op2);
  delete h1;
  delete h2;
  ToolFree(&d6);
  ToolFree(&d10);
}
