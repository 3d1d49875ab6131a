#include "simulation/CutSim.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/stock.h"
#include "simulation/GBUFF.h"
#include "simulation/GbuffTri_Fly.h"
#include "simulation/sim.h"
#include "support/part_bytes.h"
#include "support/tmpdir.h"

namespace {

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
  EXPECT_EQ(CutSimCreateGridModel(&grid, &stock->model), ST_OK);
  return stock;
}

TEST(CutSimModel, BeginSimulationStampsAndClearsTheCutMarks) {
  OwnedStock stock;
  stock.s = gridStock();
  GBuff *grid = stock.s->model->grid;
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
  stepper->model = nullptr;
  ASSERT_EQ(CutSimBeginSimulation(stock.s, &stepper), ST_OK);
  EXPECT_NE(stepper->stamp, before);
  EXPECT_EQ(stepper->model, stock.s->model);

  EXPECT_EQ(CutSimBeginSimulation(nullptr, &stepper), ST_NULL_REF);
  EXPECT_EQ(CutSimBeginSimulation(stock.s, nullptr), ST_NULL_REF);
  SimStepper *none = nullptr;
  EXPECT_EQ(CutSimBeginSimulation(stock.s, &none), ST_NULL_REF);
  CutSimModel *model = stock.s->model;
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
  const std::string want = testsupport::writtenBy(
      [grid](SafeWriter *w) { GbuffTri_FlyWriteStl(w, grid, 0, grid->countX - 1, 0, grid->countY - 1); });
  EXPECT_EQ(text.str(), want);
  EXPECT_EQ(text.str().rfind("SOLID\n  FACET NORMAL", 0), 0u);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"stock.stl"}) << "no temporary file is left";
  // A folder that does not exist: the old state stays and nothing is left behind.
  EXPECT_EQ(CutSimExportStl(0.1, stock.s, dir.at("missing/stock.stl").c_str()), ST_WRITE_FAILED);
  EXPECT_EQ(dir.files(), std::vector<std::string>{"stock.stl"});
}

}  // namespace
