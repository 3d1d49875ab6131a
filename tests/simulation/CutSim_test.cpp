/*
 * Tests a grid model as part of a stock through a whole simulation: starting a run, cutting
 * operations, saving and restoring snapshots, rewinding, and writing the model as STL or as an
 * archive. A stepper walks a ring of operations, its moves cut the stock's grid, and a snapshot
 * keeps the state reached after an operation. The stamp shared by model, grid and stepper ties
 * these together, since it decides whether a restore has to read its file again. Grid states are
 * compared as exact copies of the heights, with no tolerance.
 */
#include "simulation/CutSim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/ring.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "core/status.h"
#include "machining/stock.h"
#include "simulation/GBUFF.h"
#include "simulation/GbuffTri_Fly.h"
#include "simulation/sim.h"
#include "support/cls_build.h"
#include "support/kit_bridge.h"
#include "support/part_bytes.h"
#include "support/tmpdir.h"

namespace {

// Frees the stock on each way out of a test, including the early return of a failed ASSERT.
struct OwnedStock {
  Stock *s = nullptr;
  ~OwnedStock() { stockFree(&s); }
};

// A block stock with a grid model of unit cells.
Stock *gridStock() {
  const BBox box{0, 0, 0, 6, 4, 3};
  const Point3 none{0, 0, 0};
  Stock *stock = nullptr;
  EXPECT_EQ(stockCreate(1, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, "", &stock), ST_OK);
  GBuff *grid = nullptr;
  EXPECT_EQ(GBUFFCreateForStock(&box, &none, 0.01, 1.0, &grid), ST_OK);
  // The model is placed straight into the stock, so a test can reach the grid as
  // stock->model->grid without running CutSimCreateModel.
  EXPECT_EQ(CutSimCreateGridModel(&grid, &stock->model), ST_OK);
  return stock;
}

TEST(CutSimModel, BeginSimulationStampsAndClearsTheCutMarks) {
  OwnedStock stock;
  stock.s = gridStock();
  GBuff *grid = stock.s->model->grid;
  // Two flags in one cell: the start of a run must drop the cut mark and keep the covered flag.
  grid->cellFlags[3] = GBUFF_CUT_MARK_TRANSFER | GBUFF_CELL_COVERED;
  Ring *ops = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &ops), ST_OK);
  SimStepper *stepper = nullptr;
  // Creating the stepper with the stock attaches its model.
  ASSERT_EQ(simCreateStepper(ops, stock.s, 1, &stepper), ST_OK);
  EXPECT_EQ(stepper->model, stock.s->model);
  EXPECT_EQ(grid->cellFlags[3], GBUFF_CELL_COVERED);
  EXPECT_EQ(stepper->stamp, stock.s->model->stamp);
  EXPECT_EQ(grid->stamp, stock.s->model->stamp);

  const int before = stepper->stamp;
  // Detached by hand to show that beginning again attaches the stock's model as well as giving out
  // a new stamp.
  stepper->model = nullptr;
  ASSERT_EQ(CutSimBeginSimulation(stock.s, &stepper), ST_OK);
  EXPECT_NE(stepper->stamp, before);
  EXPECT_EQ(stepper->model, stock.s->model);

  EXPECT_EQ(CutSimBeginSimulation(nullptr, &stepper), ST_NULL_REF);
  EXPECT_EQ(CutSimBeginSimulation(stock.s, nullptr), ST_NULL_REF);
  SimStepper *none = nullptr;
  EXPECT_EQ(CutSimBeginSimulation(stock.s, &none), ST_NULL_REF);
  CutSimModel *model = stock.s->model;
  // The model is taken out only for this check and must go back afterwards, or the stock would no
  // longer hold it when it is freed.
  stock.s->model = nullptr;
  EXPECT_EQ(CutSimBeginSimulation(stock.s, &stepper), ST_NULL_REF);
  stock.s->model = model;
  simFreeStepper(&stepper);
  ringFree(&ops);
}

TEST(CutSimModel, StlExportWritesTheGridThroughATemporaryFile) {
  OwnedStock stock;
  stock.s = gridStock();
  const GBuff *grid = stock.s->model->grid;
  testsupport::TempDir dir;
  const std::string path = dir.at("stock.stl");
  ASSERT_EQ(CutSimExportStl(0.1, stock.s, path.c_str()), ST_OK);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The expected text comes from the triangle writer itself, run over the full index range, so the
  // test checks the export's file handling and range, not the triangles.
  const std::string want = testsupport::writtenBy(
      [grid](SafeWriter *w) { GbuffTri_FlyWriteStl(w, grid, 0, grid->countX - 1, 0, grid->countY - 1); });
  EXPECT_EQ(text.str(), want);
  // Searching backwards from position 0 can match only at the start, which makes this a test for
  // the prefix.
  EXPECT_EQ(text.str().rfind("SOLID\n  FACET NORMAL", 0), 0u);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"stock.stl"}) << "no temporary file is left";
  // A folder that does not exist: the old state stays and nothing is left behind.
  EXPECT_EQ(CutSimExportStl(0.1, stock.s, dir.at("missing/stock.stl").c_str()), ST_WRITE_FAILED);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"stock.stl"});
}

}  // namespace

namespace {

// Returns a copy, so a saved state stays as it was while the grid is cut further. The product is
// taken in 64 bits so that it cannot overflow an int.
std::vector<float> heightsOf(const GBuff *g) {
  return std::vector<float>(g->heights, g->heights + int64_t(g->countX) * g->countY);
}

}  // namespace

// Two operations through the facade on a grid model: the model file written before each, every
// move swept, a snapshot saved after each; restoring and rewinding give back each state exactly.
TEST(CutSimModel, GridOperationsWithSnapshotsRestoreEachState) {
  // Declared before the stock and therefore destroyed after it, so the folder still exists while
  // the stock is released.
  testsupport::TempDir dir;
  OwnedStock stock;
  const BBox box{0, 0, 0, 20, 20, 10};
  const Point3 none{0, 0, 0};
  const std::string modelPath = dir.at("model.bin");
  ASSERT_EQ(stockCreate(1, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, modelPath.c_str(), &stock.s),
            ST_OK);
  ASSERT_EQ(CutSimCreateModel(CUTSIM_GRID, 0, 5, dir.at("SD0.sds").c_str(), nullptr, nullptr, stock.s), ST_OK);
  ASSERT_NE(stock.s->model, nullptr);
  ASSERT_NE(stock.s->model->grid, nullptr);
  const std::vector<float> top = heightsOf(stock.s->model->grid);

  ToolRef *d6 = testsupport::drillRef(6), *d10 = testsupport::drillRef(10);
  testsupport::OwnedCls l1, l2;
  // Both lists move to z 20, above the top at 10, and then cut down to 4. The holes are centred at
  // (5, 5) and (15, 15), so the second operation changes cells that the first left alone.
  for (auto [cls, x] : {std::pair{l1.get(), 5.0}, std::pair{l2.get(), 15.0}}) {
    // The feed kind is added ahead of the point it applies to.
    ASSERT_EQ(clsAddMotionForFeedKind(FEED_TRANSFER, cls), ST_OK);
    const Point3 over{x, x, 20}, bottom{x, x, 4};
    ASSERT_EQ(clsAddPoint(&over, cls), ST_OK);
    ASSERT_EQ(clsAddMotionForFeedKind(FEED_CUT, cls), ST_OK);
    ASSERT_EQ(clsAddPoint(&bottom, cls), ST_OK);
  }
  Mop *op1 = testsupport::drillOp(d6, l1.get()), *op2 = testsupport::drillOp(d10, l2.get());
  StockSnapshot *after[2] = {};
  ASSERT_EQ(stockSnapshotCreate(&after[0]), ST_OK);
  ASSERT_EQ(stockSnapshotCreate(&after[1]), ST_OK);
  Ring *ring = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(Mop *)), &ring), ST_OK);
  ringAppend(ring, &op1);
  ringAppend(ring, &op2);
  SimStepper *stepper = nullptr;
  ASSERT_EQ(simCreateStepper(ring, stock.s, 1, &stepper), ST_OK);
  std::vector<std::vector<float>> states;
  for (int i = 0; i < 2; ++i) {
    int end = 0;
    ASSERT_EQ(simStartOperation(stepper, &end), ST_OK);
    ASSERT_EQ(end, 0);
    // Has to come after the operation is started and before its first move, so that the model file
    // holds the state before the cut.
    ASSERT_EQ(CutSimBeginOperation(5, stock.s, stepper), ST_OK);
    EXPECT_TRUE(std::filesystem::exists(modelPath));
    while (stepper->operationActive) {
      ASSERT_EQ(simNextPosition(stepper, &end), ST_OK);
      // The end flag from the step is handed on, so the last step of the list goes through the
      // same call as the others.
      ASSERT_EQ(CutSimCutMove(stepper, end), ST_OK);
    }
    const std::string path = dir.at("SD" + std::to_string(i + 1) + ".sds");
    ASSERT_EQ(CutSimSaveSnapshot(stock.s, path.c_str(), after[i]), ST_OK);
    states.push_back(heightsOf(stock.s->model->grid));
    // Only the first operation has a successor to move on to.
    if (i == 0) {
      ASSERT_EQ(simNextOperation(stepper), 1);
    }
  }
  // Each operation lowered cells the other did not.
  EXPECT_NE(states[0], top);
  EXPECT_NE(states[1], states[0]);
  // At this point the grid is in the second state, so the first restore goes back and the next one
  // forward. Both must replace the heights completely.
  ASSERT_EQ(CutSimRestoreSnapshot(after[0], stock.s), ST_OK);
  EXPECT_EQ(heightsOf(stock.s->model->grid), states[0]);
  ASSERT_EQ(CutSimRestoreSnapshot(after[1], stock.s), ST_OK);
  EXPECT_EQ(heightsOf(stock.s->model->grid), states[1]);
  ASSERT_EQ(CutSimRewind(stock.s, stepper), ST_OK);
  EXPECT_EQ(heightsOf(stock.s->model->grid), top);
  // Grid models give no turned profile and clear their cut marks on command.
  TraceList list = nullptr;
  const Point3 o{0, 0, 0}, n{0, 1, 0};
  // A grid model is no error here: the call succeeds and leaves the list null.
  EXPECT_EQ(CutSimGetTurnedProfile(&o, &n, stock.s->model, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
  stock.s->model->grid->cellFlags[0] |= GBUFF_CUT_MARK_TRANSFER;
  CutSimClearCutMarksCommand(stock.s->model);
  EXPECT_EQ(stock.s->model->grid->cellFlags[0] & GBUFF_CUT_MARK_TRANSFER, 0);

  simFreeStepper(&stepper);
  ringFree(&ring);
  stockSnapshotFree(&after[0]);
  stockSnapshotFree(&after[1]);
  // The operations are freed before the tools they refer to, and the tools need their own release.
  mopFree(&op1);
  mopFree(&op2);
  ToolFree(&d6);
  ToolFree(&d10);
}

namespace {

// A file that cannot be opened gives an empty string, so a missing file shows up as a difference
// in the comparison.
std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A grid model's snapshots: a restore right after the save reads nothing (a damaged file shows
// it), after a run starts it reads again; a save that cannot replace the file keeps it, the stamp
// and the loaded snapshot.
TEST(CutSimModel, GridSnapshotReadsOnlyWhenTheModelMayHaveChangedAndKeepsItsFileOnFailure) {
  testsupport::TempDir dir;
  OwnedStock stock;
  stock.s = gridStock();
  GBuff *grid = stock.s->model->grid;
  StockSnapshot *snap = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&snap), ST_OK);
  grid->heights[5] = 1.25f;
  ASSERT_EQ(CutSimSaveSnapshot(stock.s, dir.at("SD1.sds").c_str(), snap), ST_OK);
  const std::vector<float> saved = heightsOf(grid);
  const std::string good = fileBytes(snap->filePath);
  // Cuts the file to its first 10 bytes. The temporary stream closes at the end of the statement,
  // so the damage is on disk before the restore.
  std::ofstream(snap->filePath, std::ios::binary | std::ios::trunc).write(good.data(), 10);
  grid->heights[5] = 0.5f;   // a change the stamp does not know of
  EXPECT_EQ(CutSimRestoreSnapshot(snap, stock.s), ST_OK) << "no file work right after the save";
  // The changed height survives, which proves that the restore took the matching stamp as enough
  // and loaded nothing.
  EXPECT_EQ(grid->heights[5], 0.5f);

  Ring *ops = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &ops), ST_OK);
  SimStepper *stepper = nullptr;
  ASSERT_EQ(simCreateStepper(ops, stock.s, 1, &stepper), ST_OK);
  ASSERT_EQ(CutSimBeginSimulation(stock.s, &stepper), ST_OK);
  // Beginning a run gave the model a new stamp, so the snapshot no longer matches, its file is
  // read, and the damage is found.
  EXPECT_EQ(CutSimRestoreSnapshot(snap, stock.s), ST_READ_FAILED);
  std::ofstream(snap->filePath, std::ios::binary | std::ios::trunc).write(good.data(), std::streamsize(good.size()));
  ASSERT_EQ(CutSimRestoreSnapshot(snap, stock.s), ST_OK);
  EXPECT_EQ(heightsOf(grid), saved);
  // A restore that read the file brings the two stamps together again, so the next one could skip
  // the reading.
  EXPECT_EQ(snap->stamp, stock.s->model->stamp);

  // A folder with a file in it where the snapshot would go.
  StockSnapshot *blockedSnap = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&blockedSnap), ST_OK);
  const std::string blocked = dir.at("blocked");
  std::filesystem::create_directories(blocked);
  std::ofstream(blocked + "/old", std::ios::binary).write("old", 3);
  const int32_t stamp = stock.s->model->stamp;
  EXPECT_NE(CutSimSaveSnapshot(stock.s, blocked.c_str(), blockedSnap), ST_OK);
  EXPECT_EQ(fileBytes(blocked + "/old"), "old");
  // A failed save must not change the stamp or the loaded snapshot, or a later restore would
  // wrongly take the model as matching another state.
  EXPECT_EQ(stock.s->model->stamp, stamp);
  EXPECT_EQ(stock.s->loadedSnapshot, snap);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"SD1.sds", "blocked"})) << "no temporary file is left";
  blockedSnap->filePath[0] = '\0';
  stockSnapshotFree(&blockedSnap);
  stockSnapshotFree(&snap);
  simFreeStepper(&stepper);
  ringFree(&ops);
}

// The grid archive inside a stream at an offset reads back whole; cut anywhere it is damage and
// nothing is handed out.
TEST(CutSimModel, GridArchiveAtAnOffsetAndCutShort) {
  testsupport::TempDir dir;
  OwnedStock stock;
  stock.s = gridStock();
  stock.s->model->grid->heights[7] = 2.5f;
  const std::string path = dir.at("part.bin");
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  // Three bytes in front put the archive at an odd offset, so a reader that assumes it starts at
  // the beginning of the file would fail.
  ASSERT_EQ(binWriteBytes(&w, "PRE", 3), ST_OK);
  ASSERT_EQ(CutSimWriteArchive(stock.s->model, &w), ST_OK);
  // A marker behind the archive: reading it back intact shows that the reader stopped exactly at
  // the archive's end.
  ASSERT_EQ(binWriteInt32(&w, 0x5EED), ST_OK);
  ASSERT_EQ(safeWriterCommit(&w), ST_OK);
  const std::string bytes = fileBytes(path);
  // The length 4 is given because a string built from the literal alone would end at its first
  // zero byte.
  EXPECT_EQ(bytes.substr(3, 4), std::string("\x00\x00\x00\x00", 4)) << "int16 kind 0, int16 verifyMode 0";
  // 3 leaves no archive at all and 5 ends after the kind. The last length drops the 4 bytes of the
  // marker and one more, so the archive lacks just its final byte.
  for (size_t keep : {bytes.size(), size_t(3), size_t(5), size_t(9), size_t(14), size_t(20), bytes.size() - 5}) {
    SCOPED_TRACE(keep);
    const std::string cut = dir.at("cut.bin");
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(keep));
    std::FILE *f = std::fopen(cut.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    BinReader r;
    // The reader is told how many bytes the file has left, which lets it notice a short archive.
    binReaderInit(&r, f, uint64_t(fileioBytesLeft(f)));
    char pre[3];
    ASSERT_EQ(binReadBytes(&r, pre, 3), ST_OK);
    CutSimModel *model = nullptr;
    const int status = CutSimReadArchive(&r, &model);
    if (keep == bytes.size()) {
      ASSERT_EQ(status, ST_OK);
      int32_t tail = 0;
      EXPECT_EQ(binReadInt32(&r, &tail), ST_OK);
      EXPECT_EQ(tail, 0x5EED);
      EXPECT_EQ(model->kind, CUTSIM_GRID);
      EXPECT_EQ(model->stamp, stock.s->model->stamp);
      EXPECT_EQ(heightsOf(model->grid), heightsOf(stock.s->model->grid));
    } else {
      EXPECT_EQ(status, ST_READ_FAILED);
      // A model read in part must not reach the caller, who could not tell it from a whole one.
      EXPECT_EQ(model, nullptr);
    }
    std::fclose(f);
    CutSimFreeModel(&model);
  }
}
