// Import Stock of solid models and drawings: IGES and STEP files written by the XCAF writers,
// 3DM models of the converter's package, DXF drawings written here.

#include "app/DocStockImport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/DocStock.h"
#include "core/geom.h"
#include "core/status.h"
#include "doc_stock_fakes.h"
#include "host/host.h"
#include "machining/stock.h"
#include "support/rhino_models.h"
#include "support/tmpdir.h"
#include "support/xde_fixtures.h"

namespace {

using docstockfakes::FakeDialogs;
using docstockfakes::FakeHost;
using testsupport::TempDir;

// Millimetres in an inch. Units are 1 for millimetres and 0 for inches throughout these tests, so
// inch data entering a millimetre document is multiplied by this and the other way round is
// divided by it.
constexpr double kInch = 25.4;

// Compares the six sides of the stock's box with those wanted. A failed ASSERT leaves this helper
// only, so the null checks guard the reads below them but do not end the calling test.
void expectBox(const Stock *stock, const BBox &want, double tolerance) {
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->kind, STOCK_MODEL);
  ASSERT_NE(stock->geometry, nullptr);
  EXPECT_GT(geomCountMeshes(stock->geometry), 0);
  EXPECT_EQ(stock->geometry->surfaces, nullptr) << "the stock keeps meshes only";
  BBox box;
  ASSERT_EQ(geomGetBox(stock->geometry, &box), 0);
  EXPECT_NEAR(box.minX, want.minX, tolerance);
  EXPECT_NEAR(box.minY, want.minY, tolerance);
  EXPECT_NEAR(box.minZ, want.minZ, tolerance);
  EXPECT_NEAR(box.maxX, want.maxX, tolerance);
  EXPECT_NEAR(box.maxY, want.maxY, tolerance);
  EXPECT_NEAR(box.maxZ, want.maxZ, tolerance);
}

// Scales about the origin. The factor must be positive, or the minimum and maximum sides would
// change places. The 10 x 20 x 30 box at 1 / 25.4 ends at about 0.394, 0.787 and 1.181.
BBox scaled(const BBox &b, double s) {
  return {b.minX * s, b.minY * s, b.minZ * s, b.maxX * s, b.maxY * s, b.maxZ * s};
}

// Picks the routine by the path as the command does and reads the file into the stock.
int importInto(DocStock *stock, DocSettings *settings, const std::string &path) {
  const StockImportChoice choice = DocStockImportChoice(path);
  EXPECT_NE(choice.routine, STOCK_IMPORT_NONE) << path;
  // Stored before the reading, so the code stays in the settings whether or not the import
  // succeeds.
  settings->lastStockCommand = choice.code;
  const int status = stock->ImportStockFile(choice, path);
  // Checked here for successful and failed imports alike, since both kinds of test come through
  // this function.
  EXPECT_EQ(IsBusy(), 0) << "the readers leave no busy state behind";
  return status;
}

// A quad 3D face at z = 5 over [0, 2] x [0, 3] as a plain-text drawing.
void writeFaceDrawing(const std::string &path) {
  // Group codes 10 to 13, 20 to 23 and 30 to 33 carry the x, y and z of the corners: (0,0,5),
  // (2,0,5), (2,3,5) and (0,3,5). The stream closes on return, so the drawing is complete on disk
  // before a test reads it.
  std::ofstream out(path);
  out << "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nTOP\n"
         "10\n0\n20\n0\n30\n5\n11\n2\n21\n0\n31\n5\n12\n2\n22\n3\n32\n5\n13\n0\n23\n3\n33\n5\n"
         "0\nENDSEC\n0\nEOF\n";
}

TEST(ImportSolidStock, IgesAndStepBoxesComeInTheDocumentsUnits) {
  TempDir dir;
  const std::string mm = dir.at("box.igs"), inch = dir.at("box_in.IGS"), vda = dir.at("box.vda");
  const std::string step = dir.at("box.stp");
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX, false, mm));
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX, false, inch));
  // Changes the unit the file states and leaves its numbers alone: a side of 10 then means 10
  // inches, which is 254 in a millimetre document and still 10 in an inch document.
  ASSERT_TRUE(testsupport::setIgesUnit(inch, 1, "IN"));
  // The same bytes under another extension, so that only the path leads to the other command code.
  // The copy has to follow the writing of the millimetre file.
  std::filesystem::copy_file(mm, vda);
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_BOX, true, step));
  const BBox box{0, 0, 0, 10, 20, 30};
  const struct Case {
    const char *name;
    std::string path;
    int documentUnits;
    double scale;   // the file's box into the document's units
    int code;       // LastStockCommand
  } cases[] = {
      {"millimetre IGES, millimetre document", mm, 1, 1, 32904},
      {"millimetre IGES, inch document", mm, 0, 1 / kInch, 32904},
      {"inch IGES, millimetre document", inch, 1, kInch, 32904},
      {"inch IGES, inch document", inch, 0, 1, 32904},
      {"VDA through the IGES reader", vda, 1, 1, 31237},
      {"STEP, millimetre document", step, 1, 1, 32913},
      {"STEP, inch document", step, 0, 1 / kInch, 32913},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own host, dialogs and stock, so neither an error nor a stock can carry
    // over from the case before.
    FakeHost host;
    host.settings.modelUnits = c.documentUnits;
    FakeDialogs dialogs;
    DocStock stock(&host, &dialogs);
    ASSERT_EQ(importInto(&stock, &host.settings, c.path), 0);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.settings.lastStockCommand, c.code);
    // The tolerance follows the scale, with 1e-9 as a floor for rounding: about 2.54e-5 for inches
    // read into millimetres and about 4e-8 the other way.
    expectBox(stock.GetStock(), scaled(box, c.scale), 1e-6 * c.scale + 1e-9);
    EXPECT_EQ(stock.GetStock()->geometry->units, c.documentUnits);
  }
}

// Unreadable files, files of another kind and files without surfaces fail with "Failed to load
// file!" and keep the old stock.
TEST(ImportSolidStock, FailuresKeepTheOldStock) {
  TempDir dir;
  const std::string curvesOnly = dir.at("curves.igs"), pointOnly = dir.at("point.stp");
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_FREE, false, curvesOnly));
  ASSERT_TRUE(testsupport::writeXdeFixture(testsupport::XDE_POINT, true, pointOnly));
  const std::string garbage = "not a model of any kind\n";
  const struct Case {
    const char *name;
    std::string path;
    // Empty for the two fixtures written above, for the test data drawing, and for the missing
    // files, which must not be created.
    std::string bytes;   // written when not empty
  } cases[] = {
      {"IGES without surfaces", curvesOnly, ""},
      {"STEP with a point alone", pointOnly, ""},
      {"text named IGES", dir.at("garbage.igs"), garbage},
      {"text named STEP", dir.at("garbage.STP"), garbage},
      {"text named 3DM", dir.at("garbage.3dm"), garbage},
      {"missing IGES", dir.at("missing.igs"), ""},
      {"missing drawing", dir.at("missing.DWG"), ""},
      {"drawing without meshes", std::string(SPINDARA_TEST_DATA) + "/import/dxf_no_meshes/input.dxf", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import opens it.
    if (!c.bytes.empty()) std::ofstream(c.path) << c.bytes;
    FakeHost host;
    FakeDialogs dialogs;
    DocStock stock(&host, &dialogs);
    // Gives the document a stock to lose. Its pointer is compared after the import, so a stock
    // rebuilt with equal values would fail too.
    stock.OnBoxStock();
    Stock *old = stock.GetStock();
    ASSERT_NE(old, nullptr);
    host.errors.clear();
    EXPECT_EQ(importInto(&stock, &host.settings, c.path), STOCK_STATUS_LOAD_FAILED);
    EXPECT_EQ(stock.GetStock(), old);
    ASSERT_FALSE(host.errors.empty());
    // Only the last error is compared, because a reader may show a status of its own before the
    // load failure, as the polyface drawing below does.
    EXPECT_EQ(host.errors.back(), STOCK_STATUS_LOAD_FAILED);
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST(ImportDrawingStock, MeshesOfADrawingAndThePlainTextReadersFailureShown) {
  TempDir dir;
  const std::string face = dir.at("face.dxf");
  writeFaceDrawing(face);
  FakeHost host;
  host.settings.modelUnits = 1;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  ASSERT_EQ(importInto(&stock, &host.settings, face), 0);
  EXPECT_EQ(host.settings.lastStockCommand, 62166);
  // The face is flat, so both Z sides are 5. The drawing states no unit and its numbers arrive
  // unscaled in the millimetre document.
  expectBox(stock.GetStock(), BBox{0, 0, 5, 2, 3, 5}, 1e-9);
  EXPECT_TRUE(host.errors.empty());

  // A polyface without a usable triangle: the drawing reader gives no mesh, the plain-text reader
  // (the x of ".dxf") fails, and both its status and the load failure are shown.
  Stock *kept = stock.GetStock();
  const std::string bad = std::string(SPINDARA_TEST_DATA) + "/import/dxf_polyface_no_usable_triangle/input.dxf";
  EXPECT_EQ(importInto(&stock, &host.settings, bad), STOCK_STATUS_LOAD_FAILED);
  EXPECT_EQ(stock.GetStock(), kept);
  // No error was there after the first import, so both entries come from this one, the reader's
  // status ahead of the load failure.
  ASSERT_EQ(host.errors.size(), 2u);
  EXPECT_EQ(host.errors[0], STATUS_ERR(ST_NULL_REF));
  EXPECT_EQ(host.errors[1], STOCK_STATUS_LOAD_FAILED);
}

TEST(ImportDrawingStock, ADwgOfCurvesGivesNoStock) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Node.js";
  const std::string profile = std::string(SPINDARA_TEST_DATA) + "/import/drawing/profile.dwg";
  // An x anywhere in the path, even in a folder name, would bring in the plain-text reader and its
  // extra error, while this test expects exactly one error.
  if (profile.find_first_of("xX") != std::string::npos) GTEST_SKIP() << "the path holds an x";
  FakeHost host;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  EXPECT_EQ(importInto(&stock, &host.settings, profile), STOCK_STATUS_LOAD_FAILED);
  EXPECT_EQ(stock.GetStock(), nullptr);
  EXPECT_EQ(host.errors, std::vector<int>{STOCK_STATUS_LOAD_FAILED});
}

// The 3DM models, written once by the converter's package.
class Import3dmStock : public testsupport::RhinoModelsTest {};

TEST_F(Import3dmStock, BrepsBecomeTheStockInTheDocumentsUnits) {
  const BBox cylinder{-2, -2, 0, 2, 2, 5};
  // The same file is read into both unit systems: the radius of 2 stays 2 in millimetres and
  // becomes about 0.079 in inches.
  for (const int units : {1, 0}) {
    SCOPED_TRACE(units);
    FakeHost host;
    host.settings.modelUnits = units;
    FakeDialogs dialogs;
    DocStock stock(&host, &dialogs);
    ASSERT_EQ(importInto(&stock, &host.settings, model("cylinder.3dm")), 0);
    EXPECT_EQ(host.settings.lastStockCommand, 31240);
    // Applied to the millimetre tolerance as well, since the facets' deviation shrinks with the
    // model.
    const double scale = units == 1 ? 1 : 1 / kInch;
    // The facets lie within the part tolerance of the round side.
    expectBox(stock.GetStock(), scaled(cylinder, scale), host.settings.partTol[1] * scale + 1e-9);
  }
}

TEST_F(Import3dmStock, AModelWithoutBrepsGivesNoStock) {
  FakeHost host;
  FakeDialogs dialogs;
  DocStock stock(&host, &dialogs);
  stock.OnBoxStock();
  Stock *old = stock.GetStock();
  host.errors.clear();
  // A line and a mesh triangle: the stock takes breps and surfaces only.
  EXPECT_EQ(importInto(&stock, &host.settings, model("model_ft.3dm")), STOCK_STATUS_LOAD_FAILED);
  EXPECT_EQ(stock.GetStock(), old);
  EXPECT_EQ(host.errors, std::vector<int>{STOCK_STATUS_LOAD_FAILED});
}

TEST(StockMeshesInUnits, CopiesScaleAndLeaveTheSourceAlone) {
  GeomSet *source = nullptr;
  const BBox box{0, 0, 0, 1, 2, 3};
  ASSERT_EQ(geomCreateBlock(&box, nullptr, &source), 0);
  const struct Case {
    int from, to;
    double scale;
  } cases[] = {{1, 1, 1}, {0, 0, 1}, {0, 1, kInch}, {1, 0, 1 / kInch}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    GeomSet *copy = nullptr;
    // Each call makes a new set that the test owns and frees before the next case. For 0 to 1 the
    // top at 3 becomes 76.2.
    ASSERT_EQ(DocStockMeshesInUnits(source, c.from, c.to, GEOM_KIND_OTHER, &copy), 0);
    EXPECT_EQ(copy->units, c.to);
    EXPECT_EQ(geomCountMeshes(copy), geomCountMeshes(source));
    BBox got;
    ASSERT_EQ(geomGetBox(copy, &got), 0);
    EXPECT_NEAR(got.maxZ, 3 * c.scale, 1e-12);
    geomFree(&copy);
  }
  BBox still;
  ASSERT_EQ(geomGetBox(source, &still), 0);
  // Compared exactly: the four conversions must not have touched the source, so no rounding is
  // allowed for.
  EXPECT_EQ(still.maxZ, 3);
  geomFree(&source);
  GeomSet *empty = nullptr, *out = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &empty), 0);
  // A set without meshes is a load failure even when no scaling is needed, and the output pointer
  // stays null, so there is nothing to free.
  EXPECT_EQ(DocStockMeshesInUnits(empty, 1, 1, 0, &out), STOCK_STATUS_LOAD_FAILED);
  EXPECT_EQ(out, nullptr);
  geomFree(&empty);
}

}  // namespace
