/*
 * Checks the stock code through its C-style interface, where calls return a status code, hand
 * results back through out-pointers and free objects through the address of the caller's pointer.
 * The first half drives the snapshot record (owner, stamp, file path) against real temporary
 * files, because validity and deletion both depend on what is on disk. The second half creates
 * stocks of many kinds, builds height grids from them, writes and reads their model files, makes a
 * new stock from a saved grid and moves boxes. Small holder types free what a test made even when
 * an ASSERT leaves the test early.
 */
#include "machining/stock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/status.h"

namespace {

// A real file under /tmp that exists as soon as the object does, since mkstemp creates it. Only
// the name is kept. The destructor ignores the result of remove, so a test may let the code under
// test delete the file first.
struct TempFile {
  std::string path;
  TempFile() {
    // mkstemp writes the chosen letters over the six X in place, so this must be a writable array
    // and not a pointer to a literal.
    char name[] = "/tmp/snapshotXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~TempFile() { std::remove(path.c_str()); }
  bool exists() const { return access(path.c_str(), F_OK) == 0; }
};

// Serves where only a non-null owner is needed; a call that followed this pointer would crash.
Stock *someStock() { return reinterpret_cast<Stock *>(0x10); }   // never dereferenced

TEST(StockSnapshot, CreatedEmptyAndValidOnlyWithOwnerPathAndFile) {
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->owner, nullptr);
  EXPECT_EQ(s->stamp, 0);
  EXPECT_EQ(s->filePath[0], '\0');
  EXPECT_EQ(stockSnapshotIsValid(s), 0);

  TempFile file;
  // The unbounded copy relies on the path being short: 19 characters and a terminator.
  std::strcpy(s->filePath, file.path.c_str());
  EXPECT_EQ(stockSnapshotIsValid(s), 0) << "no owner";
  s->owner = someStock();
  s->stamp = 5;
  EXPECT_EQ(stockSnapshotIsValid(s), 1);
  // Deleting the file behind the snapshot's back shows that validity is looked up on disk at each
  // call and not remembered from the call that returned 1.
  std::remove(file.path.c_str());
  EXPECT_EQ(stockSnapshotIsValid(s), 0) << "file gone";
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(stockSnapshotIsValid(nullptr), 0);
  EXPECT_EQ(stockSnapshotCreate(nullptr), ST_BAD_ARGS);
}

// Discard clears owner and stamp but leaves the path text in the record. The second call therefore
// still has a path to work on, this time without a file behind it.
TEST(StockSnapshot, DiscardDeletesTheFileAndKeepsThePath) {
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  TempFile file;
  std::strcpy(s->filePath, file.path.c_str());
  s->owner = someStock();
  s->stamp = 9;
  EXPECT_EQ(stockSnapshotDiscard(s), ST_OK);
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(s->owner, nullptr);
  EXPECT_EQ(s->stamp, 0);
  EXPECT_EQ(file.path, s->filePath);
  EXPECT_EQ(stockSnapshotIsValid(s), 0);
  EXPECT_EQ(stockSnapshotDiscard(s), ST_OK) << "a missing file is no error";
  EXPECT_EQ(stockSnapshotDiscard(nullptr), ST_BAD_ARGS);
  stockSnapshotFree(&s);
}

TEST(StockSnapshot, FreeDeletesItsFileButNeverTouchesAnythingWithoutAPath) {
  TempFile file;
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  // The new snapshot's path is empty, so freeing it has no file to delete and the unrelated
  // temporary file must survive.
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_TRUE(file.exists());

  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  std::strcpy(s->filePath, file.path.c_str());
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_FALSE(file.exists());
  // The pointer is null after the free above. Both this and a null argument count as success,
  // whereas stockSnapshotDiscard answers ST_BAD_ARGS for null.
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
  EXPECT_EQ(stockSnapshotFree(nullptr), ST_OK);
}

TEST(StockSnapshot, PathWithoutTerminatorIsNoPath) {
  StockSnapshot *s = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&s), ST_OK);
  s->owner = someStock();
  // Filling the whole array leaves no terminator, so treating the field as a C string would run
  // past its end. The snapshot must then behave as one without a path: not valid, and discarded or
  // freed with no file touched.
  std::memset(s->filePath, 'x', sizeof s->filePath);
  EXPECT_EQ(stockSnapshotIsValid(s), 0);
  EXPECT_EQ(stockSnapshotDiscard(s), ST_OK);
  EXPECT_EQ(stockSnapshotFree(&s), ST_OK);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stock

#include "core/TRI.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "import/STLInterface.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::P;
using testsupport::rectOf;

void expectBox(const BBox &got, const BBox &want, double tol, const std::string &what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.minX, want.minX, tol);
  EXPECT_NEAR(got.minY, want.minY, tol);
  EXPECT_NEAR(got.minZ, want.minZ, tol);
  EXPECT_NEAR(got.maxX, want.maxX, tol);
  EXPECT_NEAR(got.maxY, want.maxY, tol);
  EXPECT_NEAR(got.maxZ, want.maxZ, tol);
}

// Returns a set the caller owns, to be freed with geomFree or handed to a stock. A failed creation
// is only recorded and yields null, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
GeomSet *blockOf(const BBox &box) {
  GeomSet *set = nullptr;
  const Point3 none{0, 0, 0};
  EXPECT_EQ(geomCreateBlock(&box, &none, &set), ST_OK);
  return set;
}

// The destructor calls stockFree without asking, so that function has to cope with a pointer that
// is still null after a failed creation or that the test has already freed.
struct OwnedStock {
  Stock *s = nullptr;
  ~OwnedStock() { stockFree(&s); }
};

TEST(Stock, EveryKindHasTheBoxOfItsShape) {
  const BBox part{0, 0, 0, 10, 10, 5};
  const Point3 margins{1, 1, 1};
  const double offset = 2;
  const double extrusion[2] = {5, -1};   // height, base
  // A profile in XZ (x the radius, z the spindle axis) and a region given in XZ for the kinds
  // that close it to the axis themselves.
  OwnedList profile({{{0, 0, 0}, {5, 0, 0}, {5, 0, 20}, {0, 0, 20}, {0, 0, 0}}});
  OwnedList openRegion({{{0, 0, 20}, {5, 0, 20}, {5, 0, 0}}});
  OwnedList square({rectOf(0, 0, 10, 10)});
  struct Case {
    const char *name;
    int kind;
    TraceList *regions;
    bool geometry;   // given a geometry set
    BBox box;        // the stock's box
    bool hasShape;
  };
  // The boxes follow from the inputs above. Margins of 1 widen X and Y on both sides but raise
  // only the top, so 0..10 becomes -1..11 and the height 5 becomes 6. The offset of 2 works alike,
  // giving -2..12 and 7. The extruded region runs from base -1 to height 5, and a profile of
  // radius 5 turned about Z spans -5..5 in X and Y.
  const Case cases[] = {
      {"box", STOCK_BOX, nullptr, false, part, true},
      {"part box", STOCK_PART_BOX, nullptr, false, {-1, -1, 0, 11, 11, 6}, true},
      {"toolpath box", STOCK_TOOLPATH_BOX, nullptr, false, {-1, -1, 0, 11, 11, 6}, true},
      {"part offset", STOCK_PART_OFFSET, nullptr, false, {-2, -2, 0, 12, 12, 7}, false},
      {"model", STOCK_MODEL, nullptr, true, {-3, -3, -3, 3, 3, 3}, true},
      {"regions", STOCK_REGIONS, &square.list, false, {0, 0, -1, 10, 10, 5}, true},
      {"cylinder", STOCK_CYLINDER, nullptr, true, {-3, -3, -3, 3, 3, 3}, true},
      {"part cylinder", STOCK_PART_CYLINDER, nullptr, true, {-3, -3, -3, 3, 3, 3}, true},
      {"turn profile", STOCK_TURN_PROFILE, &profile.list, false, {-5, -5, 0, 5, 5, 20}, true},
      {"turn revolve", STOCK_TURN_REVOLVE, &openRegion.list, false, {-5, -5, 0, 5, 5, 20}, true},
      {"turn part cylinder", STOCK_TURN_PART_CYLINDER, &profile.list, false, {-5, -5, 0, 5, 5, 20}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A successful stockCreate takes the set over: the stock must hold this very pointer, and the
    // holder's stockFree is the only release in this test.
    GeomSet *given = c.geometry ? blockOf({-3, -3, -3, 3, 3, 3}) : nullptr;
    OwnedStock stock;
    ASSERT_EQ(stockCreate(0, c.kind, &part, &margins, &offset, given, c.regions, extrusion, "", &stock.s), ST_OK);
    EXPECT_EQ(stock.s->kind, c.kind);
    EXPECT_EQ(stock.s->useGeometryBox, 1);
    ASSERT_NE(stock.s->snapshot, nullptr);
    // A part offset stock has no shape of its own; its grid is built later from a part passed in.
    EXPECT_EQ(stock.s->geometry != nullptr, c.hasShape);
    if (c.geometry) {
      EXPECT_EQ(stock.s->geometry, given);
    }
    expectBox(stock.s->box, c.box, 0.01, "box");
    BBox measured;
    ASSERT_EQ(stockGetBox(stock.s, &measured), ST_OK);
    // For this kind the stored box stays the bare part, and the margins appear only in what
    // stockGetBox measures.
    if (c.kind == STOCK_BOX) expectBox(measured, {-1, -1, 0, 11, 11, 6}, 1e-9, "block grown by the margins");
    // Relies on the numbering of the kinds: a case numbered from STOCK_TURN_PROFILE upwards must
    // carry a profile.
    if (c.kind >= STOCK_TURN_PROFILE) {
      EXPECT_NE(stock.s->profile, nullptr);
      EXPECT_GT(stock.s->margins.y, 0) << "the machining tolerance";
    }
  }
}

// An offset of 1 takes the radius from 5 to 6 and the top from 20 to about 21. Part box, margins,
// extrusion and model path are all null here, so this kind has to manage without them.
TEST(Stock, TurnPartOffsetGrowsTheRegionBeforeRevolving) {
  const double offset = 1;
  OwnedList region({{{0, 0, 20}, {5, 0, 20}, {5, 0, 0}}});
  OwnedStock stock;
  ASSERT_EQ(stockCreate(1, STOCK_TURN_PART_OFFSET, nullptr, nullptr, &offset, nullptr, &region.list, nullptr,
                        nullptr, &stock.s),
            ST_OK);
  EXPECT_NEAR(stock.s->box.maxX, 6, 0.05);
  EXPECT_NEAR(stock.s->box.minX, -6, 0.05);
  EXPECT_GE(stock.s->box.maxZ, 20.9);
}

// Each missing input has its own status. A null region list gives ST_NULL_REF while a list that is
// there but empty gives ST_BAD_ARGS. The two rectangles lie apart, at X 0..10 and 20..30, so
// neither is a hole in the other. The out-pointer must stay null in each case.
TEST(Stock, CreationFailures) {
  const BBox part{0, 0, 0, 10, 10, 5};
  const Point3 margins{1, 1, 1};
  OwnedList empty;
  OwnedList twoLoops({rectOf(0, 0, 10, 10), rectOf(20, 0, 30, 10)});
  const double extrusion[2] = {5, 0};
  struct Case {
    const char *name;
    int kind;
    const double *offset;
    TraceList *regions;
    int status;
  };
  const Case cases[] = {
      {"part offset without an offset", STOCK_PART_OFFSET, nullptr, nullptr, ST_BAD_ARGS},
      {"model without geometry", STOCK_MODEL, nullptr, nullptr, ST_BAD_ARGS},
      {"regions without regions", STOCK_REGIONS, nullptr, nullptr, ST_NULL_REF},
      {"two outer loops", STOCK_REGIONS, nullptr, &twoLoops.list, ST_ONE_REGION_LOOP},
      {"turning without regions", STOCK_TURN_PROFILE, nullptr, nullptr, ST_NULL_REF},
      {"turning with an empty list", STOCK_TURN_PROFILE, nullptr, &empty.list, ST_BAD_ARGS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stock *stock = nullptr;
    EXPECT_EQ(stockCreate(0, c.kind, &part, &margins, c.offset, nullptr, c.regions, extrusion, "", &stock), c.status);
    EXPECT_EQ(stock, nullptr);
  }
}

TEST(Stock, FailedCreationLeavesTheCallersGeometryAlone) {
  // A model path that does not fit makes kinds 5, 7 and 8 fail once the set has been taken; the
  // caller's set must survive (the sanitizer sees a double free otherwise).
  const std::string tooLong(2000, 'x');
  for (int kind : {STOCK_MODEL, STOCK_CYLINDER, STOCK_PART_CYLINDER}) {
    GeomSet *given = blockOf({0, 0, 0, 1, 1, 1});
    Stock *stock = nullptr;
    EXPECT_EQ(stockCreate(0, kind, nullptr, nullptr, nullptr, given, nullptr, nullptr, tooLong.c_str(), &stock),
              ST_BAD_ARGS);
    EXPECT_EQ(stock, nullptr);
    // Counting the meshes reads the set after the failed call, and the free below must be its
    // first. Ownership passes to the stock only on success.
    EXPECT_EQ(geomCountMeshes(given), 1);
    geomFree(&given);
  }
}

// The cell size starts from a base value that grows with the stock, is divided by a fineness held
// within 1 to 10, and is then adjusted so that the width takes 500 to 2000 cells. For a width of
// 0.5 that gives 0.5 / 500 = 0.001, and for 100 it gives 100 / 2000 = 0.05. The width is never the
// smaller side in these cases.
TEST(Stock, GridResolution) {
  struct Case {
    int metric, fineness;
    double width, depth;
    double cell;
  };
  const Case cases[] = {
      {0, 1, 0.5, 0.3, 0.001},     // 0.003 would give fewer than 500 cells
      {0, 1, 12, 12, 0.02},        // 600 cells
      {0, 10, 100, 40, 0.05},      // 0.003 would give more than 2000 cells
      {0, 0, 12, 1, 0.02},         // fineness 0 counts as 1
      {0, 15, 12, 1, 0.006},       // 15 counts as 10: 0.02 / 10 gives 6000 cells, so 2000
      {1, 1, 300, 300, 0.508},     // metric values are the inch values times 25.4
      {1, 2, 1000, 10, 0.5},       // 0.762 / 2 gives more than 2000 cells
      {1, 2, 600, 10, 0.381},      // 0.762 / 2
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.metric << " " << c.fineness << " " << c.width);
    const BBox box{0, 0, 0, c.width, c.depth, 1};
    double cell = 0;
    ASSERT_EQ(stockGetGridResolution(c.metric, c.fineness, &box, &cell), ST_OK);
    EXPECT_NEAR(cell, c.cell, 1e-12);
    // The slack absorbs rounding where the cell size was set by one of the limits and the quotient
    // lands on 500 or 2000.
    EXPECT_GE(c.width / cell, 500 - 1e-9);
    EXPECT_LE(c.width / cell, 2000 + 1e-9);
  }
}

TEST(Stock, GridsCoverTheStockAtItsHeights) {
  const BBox part{0, 0, 0, 10, 10, 5};
  const Point3 margins{1, 1, 1};
  OwnedStock block;
  ASSERT_EQ(stockCreate(0, STOCK_BOX, &part, &margins, nullptr, nullptr, nullptr, nullptr, "", &block.s), ST_OK);
  GBuff *grid = nullptr;
  ASSERT_EQ(stockBuildGrid(0, 1, nullptr, block.s, &grid), ST_OK);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(block.s->gridFineness, 1);
  // The grid may reach beyond the block but must not fall short of it, hence inequalities.
  EXPECT_LE(grid->minX, -1);
  EXPECT_GE(grid->maxX, 11);
  // Heights are stored one X column after another, so cell (ix, iy) sits at ix * countY + iy.
  EXPECT_EQ(grid->cellCapacity, grid->countX * grid->countY);
  ASSERT_NE(grid->cellFlags, nullptr);
  // The centre cell lies on the block's top, the corner cell outside it on its bottom.
  const int32_t mid = (grid->countX / 2) * grid->countY + grid->countY / 2;
  EXPECT_FLOAT_EQ(grid->heights[mid], 6.0f);
  EXPECT_FLOAT_EQ(grid->heights[0], 0.0f);
  GBUFFFree(&grid);

  // A model stock: heights from its triangles.
  OwnedStock model;
  ASSERT_EQ(stockCreate(0, STOCK_MODEL, nullptr, nullptr, nullptr, blockOf({0, 0, 0, 4, 4, 2}), nullptr, nullptr,
                        "", &model.s),
            ST_OK);
  ASSERT_EQ(stockBuildGrid(0, 1, nullptr, model.s, &grid), ST_OK);
  EXPECT_NEAR(grid->heights[(grid->countX / 2) * grid->countY + grid->countY / 2], 2.0, 1e-6);
  GBUFFFree(&grid);

  // Part offset: the part's top raised by the offset; no offset builds nothing.
  const double offset = 0.5;
  OwnedStock raised;
  ASSERT_EQ(stockCreate(0, STOCK_PART_OFFSET, &part, nullptr, &offset, nullptr, nullptr, nullptr, "", &raised.s),
            ST_OK);
  // This set is only lent to stockBuildGrid: it is used for two calls and freed here by the test.
  // Its top at 2 plus the offset 0.5 gives the expected 2.5.
  GeomSet *partSet = blockOf({0, 0, 0, 4, 4, 2});
  ASSERT_EQ(stockBuildGrid(0, 1, partSet, raised.s, &grid), ST_OK);
  EXPECT_NEAR(grid->heights[(grid->countX / 2) * grid->countY + grid->countY / 2], 2.5, 1e-3);
  GBUFFFree(&grid);
  raised.s->offsetDistance = 0;
  EXPECT_EQ(stockBuildGrid(0, 1, partSet, raised.s, &grid), ST_BAD_ARGS);
  geomFree(&partSet);

  // The turning kinds that close a region build no grid.
  OwnedList region({{{0, 0, 20}, {5, 0, 20}, {5, 0, 0}}});
  OwnedStock turned;
  ASSERT_EQ(stockCreate(0, STOCK_TURN_REVOLVE, nullptr, nullptr, nullptr, nullptr, &region.list, nullptr, "",
                        &turned.s),
            ST_OK);
  // The junk value makes the null check below meaningful, since the call itself must write null
  // while still reporting success.
  grid = reinterpret_cast<GBuff *>(0x1);
  EXPECT_EQ(stockBuildGrid(0, 1, nullptr, turned.s, &grid), ST_OK);
  EXPECT_EQ(grid, nullptr);
}

// A block stock with a coarse grid model (cells of 0.25) and its own model file name.
Stock *stockWithModel(const BBox &box) {
  const Point3 none{0, 0, 0};
  Stock *stock = nullptr;
  char path[1024];
  EXPECT_EQ(stockMakeModelPath(path, sizeof path), ST_OK);
  EXPECT_EQ(stockCreate(0, STOCK_BOX, &box, &none, nullptr, nullptr, nullptr, nullptr, path, &stock), ST_OK);
  GBuff *grid = nullptr;
  EXPECT_EQ(GBUFFCreateForStock(&box, &none, 0.001, 0.25, &grid), ST_OK);
  // The grid is handed over through its address and is reached afterwards as model->grid, so it is
  // not freed here.
  EXPECT_EQ(CutSimCreateGridModel(&grid, &stock->model), ST_OK);
  return stock;
}

TEST(Stock, ModelFileRoundTripAndFreeDeletesIt) {
  OwnedStock stock;
  stock.s = stockWithModel({0, 0, 0, 2, 1, 1});
  // Borrowed from the model and used across the reads below, so stockReadModelFile must fill the
  // existing grid and not replace it.
  GBuff *grid = stock.s->model->grid;
  grid->heights[3] = 0.25f;
  grid->cellFlags[5] = 7;
  const std::string path = stock.s->modelPath;
  ASSERT_EQ(stockWriteModelFile(stock.s, path.c_str()), ST_OK);
  // Spoiling both cells makes sure that only a real read can bring the values back. 0.25 is exact
  // in a float, so plain equality works.
  grid->heights[3] = 9;
  grid->cellFlags[5] = 0;
  ASSERT_EQ(stockReadModelFile(stock.s, path.c_str()), ST_OK);
  EXPECT_EQ(grid->heights[3], 0.25f);
  EXPECT_EQ(grid->cellFlags[5], 7);

  // A file of another grid size is refused and changes nothing.
  {
    FILE *f = std::fopen(path.c_str(), "ab");
    std::fputc(0, f);
    std::fclose(f);
  }
  // The file holds 0.25 for this cell. Finding 1.5 after the refused read shows that the size was
  // checked before any cell was overwritten.
  grid->heights[3] = 1.5f;
  EXPECT_EQ(stockReadModelFile(stock.s, path.c_str()), ST_READ_FAILED);
  EXPECT_EQ(grid->heights[3], 1.5f);
  EXPECT_EQ(stockReadModelFile(stock.s, "/nonexistent/model"), ST_BAD_ARGS);

  stockFree(&stock.s);
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the model file goes with the stock";
}

TEST(Stock, ReroughingStockFromAGridSnapshot) {
  OwnedStock stock;
  stock.s = stockWithModel({0, 0, 0, 10, 10, 5});
  GBuff *grid = stock.s->model->grid;
  TempFile snapFile, stl;
  StockSnapshot *snap = nullptr;
  ASSERT_EQ(stockSnapshotCreate(&snap), ST_OK);
  // Cut a pocket into the grid and keep it in the snapshot, then put the block back.
  const std::vector<float> whole(grid->heights, grid->heights + grid->cellCapacity);
  // Caps each height at 3, so cells at the block's top of 5 drop and cells already lower stay as
  // they are.
  for (int32_t k = 0; k < grid->cellCapacity; ++k) grid->heights[k] = std::min(grid->heights[k], 3.0f);
  ASSERT_EQ(CutSimSaveSnapshot(stock.s, snapFile.path.c_str(), snap), ST_OK);
  std::copy(whole.begin(), whole.end(), grid->heights);
  // With the block's heights restored and no snapshot marked as loaded, a top of 3 in the new
  // stock can only come from the snapshot file.
  stock.s->loadedSnapshot = nullptr;

  OwnedStock rerough;
  ASSERT_EQ(stockCreateFromSnapshot(0.01, stl.path.c_str(), stock.s, snap, &rerough.s), ST_OK);
  EXPECT_EQ(rerough.s->kind, STOCK_MODEL);
  // A shared name would let freeing one stock delete the other's model file.
  EXPECT_NE(std::string(rerough.s->modelPath), std::string(stock.s->modelPath));
  EXPECT_NEAR(rerough.s->box.maxZ, 3.0, 1e-6) << "the simulated stock, read back from ASCII STL";
  stockSnapshotFree(&snap);
}

TEST(Stock, BoxInFrameAndMoves) {
  const BBox part{0, 0, 0, 10, 10, 5};
  const Point3 margins{1, 1, 1};
  OwnedStock stock;
  ASSERT_EQ(stockCreate(0, STOCK_PART_BOX, &part, &margins, nullptr, nullptr, nullptr, nullptr, "", &stock.s),
            ST_OK);
  const int stamp = stock.s->stamp;
  const Point3 v{1, 2, 3};
  // Moves the box without a new stamp, whereas stockTranslate below must change the stamp.
  stockTranslateBox(nullptr, stock.s, &v);
  EXPECT_EQ(stock.s->stamp, stamp);
  expectBox(stock.s->box, {0, 1, 3, 12, 13, 9}, 1e-12, "moved box");
  stockTranslate(nullptr, stock.s, &v);
  EXPECT_NE(stock.s->stamp, stamp);
  BBox inFrame;
  bsInitBox(&inFrame);
  ASSERT_EQ(stockGetBoxInFrame(nullptr, &part, stock.s, &inFrame), ST_OK);
  // Both moves count here: in X -1 + 1 + 1 = 1, and in Z 0 + 3 + 3 = 6.
  expectBox(inFrame, {1, 3, 6, 13, 15, 12}, 1e-9, "geometry box");

  const double offset = 2;
  OwnedStock raised;
  ASSERT_EQ(stockCreate(0, STOCK_PART_OFFSET, &part, nullptr, &offset, nullptr, nullptr, nullptr, "", &raised.s),
            ST_OK);
  // The result box is reused without a reset, so the call has to overwrite it and not extend it.
  // The offset is applied on all six sides here, taking the bottom to -2, while the box stored at
  // creation keeps its bottom at 0.
  ASSERT_EQ(stockGetBoxInFrame(nullptr, &part, raised.s, &inFrame), ST_OK);
  expectBox(inFrame, {-2, -2, -2, 12, 12, 7}, 1e-12, "offset box");
}

}  // namespace
