/*
 * Writes small job files, runs them through BrixBatchJobInterfaceRun and checks the part, regions,
 * stock, tool and operation that come back. JobDir supplies a temporary folder with the input
 * files, and JobRun performs the run, owns the five results and frees them. Most job tests are
 * tables: a shared opening text plus the lines of one case, compared with the expected fields or
 * status. The last tests skip the job file and call the level and region readers directly with
 * written or sample files.
 */
#include "import/BrixBatchJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/geom.h"
#include "core/ring.h"
#include "import/PathFile.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "support/golden_bytes.h"
#include "support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

// A job folder with the sample part, stock and region files beside the job.
struct JobDir {
  // Jobs name their files without a folder and the names resolve against the job's own folder, so
  // the samples are copied next to it. The folder must outlive the runs that read from it.
  testsupport::TempDir dir;
  JobDir() {
    for (const char *name : {"part.stl", "stock.ff", "regions.pth", "levels.txt"})
      fs::copy_file(testsupport::goldenPath(std::string("brix/") + name), dir.at(name));
  }
  // Replaces any earlier job.prj, so one JobDir can serve several runs in turn.
  std::string write(const std::string &body) {
    const std::string path = dir.at("job.prj");
    std::ofstream(path, std::ios::trunc) << body;
    return path;
  }
};

// Sections that the jobs share. There is no operation and no [Stock] section, so each test appends
// its own. Some tests search this text for "part.stl", "StockFacetingTolerance" or the whole
// [Tools] block and replace it, so a change here must be carried over to them.
const char *kCommon =
    "[InputOutputFile]\nPartFileName := part.stl\n"
    "[FacetTolerance]\nStockFacetingTolerance := 0.01\n"
    "[Tools]\nToolType := 3\nToolDiameter := 10\nCornerRadius := 2\n"
    "[Regions]\nRegionsFileName := regions.pth\n"
    "[ClearancePlane]\nClearancePlaneType := AbsoluteZValue\nZValue := 25\n";

// Ends inside the roughing section, so key lines appended directly after it still belong to that
// section.
const char *kRoughing = "[HrizontalRoughing]\nIntol := 0.02\nOuttol := 0.04\nCutLevelsType := Normal\n";

// What a run hands out, freed at the end.
struct JobRun {
  int status = -999;
  GeomSet *part = nullptr;
  TraceList regions = nullptr;
  Stock *stock = nullptr;
  ToolRef *tool = nullptr;
  Mop *mop = nullptr;

  // What the run prints is captured and thrown away to keep the test output readable.
  explicit JobRun(const std::string &path) {
    testing::internal::CaptureStdout();
    status = BrixBatchJobInterfaceRun(path.c_str(), &part, &regions, &stock, &tool, &mop);
    testing::internal::GetCapturedStdout();
  }
  // Also runs after a failed job, when the pointers are null. The operation goes first, while the
  // tool it points to still exists.
  ~JobRun() {
    mopFree(&mop);
    traceFreeList(&regions);
    stockFree(&stock);
    ToolFree(&tool);
    geomFree(&part);
  }
  bool nothingHandedOut() const { return !part && !regions && !stock && !tool && !mop; }
  // Looks the field up by name and reads it from the operation as a double. An unknown name is
  // reported and gives -12345, a value no case expects. EXPECT is used because the ASSERT macros
  // work only in functions returning void.
  double field(const char *name) const {
    const BrixBlockField *f = BrixBatchJobFindField(name);
    EXPECT_NE(f, nullptr) << name;
    double v = -12345;
    if (f) {
      EXPECT_EQ(BrixBatchJobGetField(mop, f, &v), 0);
    }
    return v;
  }
  // The cast is valid only for a tool of kind TOOL_KIND_MILL.
  const MillTool *millTool() const { return tool ? static_cast<const MillTool *>(tool->tool) : nullptr; }
};

// Copies the points out so that tests can compare them after the list is freed. A null list gives
// an empty result.
std::vector<std::vector<Point3>> curvesOf(TraceList list) {
  std::vector<std::vector<Point3>> out;
  // The list is a ring: the last node points back to the first. Reaching the head again is turned
  // into null, which ends the loop.
  for (auto *n = static_cast<TraceListNode *>(list); n; n = n->next == list ? nullptr : n->next) {
    std::vector<Point3> c;
    for (int i = 0; i < ringCount(n->trace); ++i) {
      const auto *p = static_cast<const TracePoint *>(ringGetAt(n->trace, i));
      c.push_back({p->x, p->y, p->z});
    }
    out.push_back(c);
  }
  return out;
}

TEST(BrixBatchJob, StockOfEachGeometry) {
  struct Case {
    const char *name;
    std::string stock;   // the [Stock] and [FacetTolerance] lines
    // Doubles as the expectation whether a stock exists at all; with 0 the box is not looked at.
    int kind;            // 0: no stock
    // Box: length -50 from x = 0 gives x from -50 to 0, while y runs from 1 to 1 + 20 = 21 and z
    // from 2 to 2 + 10 = 12. PartBox: offsets 1, 2, 3 turn the part's 0 to 1 into -1 to 2 in x and
    // -2 to 3 in y, but 0 to 4 in z, because the bottom stays. PartOffsetStock keeps the bottom at
    // 0 too.
    BBox box;
  } cases[] = {
      {"box with a negative length",
       "[Stock]\nStockGeometry := Box\nBoxBasicPointXc := 0\nBoxBasicPointYc := 1\nBoxBasicPointZc := 2\n"
       "BoxLength := -50\nBoxWidth := 20\nBoxHeight := 10\n",
       STOCK_BOX, {-50, 1, 2, 0, 21, 12}},
      {"box missing a size", "[Stock]\nStockGeometry := Box\nBoxBasicPointXc := 0\nBoxBasicPointYc := 1\n"
       "BoxBasicPointZc := 2\nBoxLength := 5\nBoxWidth := 5\n", 0, {}},
      {"part box grown by the offsets, not downward",
       "[Stock]\nStockGeometry := PartBox\nPartBoxXOffset := 1\nPartBoxYOffset := 2\nPartBoxZOffset := 3\n",
       STOCK_PART_BOX, {-1, -2, 0, 2, 3, 4}},
      {"part offset", "[Stock]\nStockGeometry := PartOffsetStock\nPartOffsetStockValue := 0.5\n", STOCK_PART_OFFSET,
       {-0.5, -0.5, 0, 1.5, 1.5, 1.5}},
      {"part offset of 0 makes none", "[Stock]\nStockGeometry := PartOffsetStock\nPartOffsetStockValue := 0\n", 0, {}},
      {"imported FF stock", "[Stock]\nStockGeometry := ImportStock\nImportStockFileName := stock.ff\n", STOCK_MODEL,
       {0, 0, 0, 10, 10, 0}},
      {"imported stock must be FF or FX", "[Stock]\nStockGeometry := ImportStock\nImportStockFileName := part.stl\n", 0,
       {}},
      {"unknown geometry", "[Stock]\nStockGeometry := Cylinder\n", 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    JobDir job;
    // The [Stock] section comes last, after the operation that uses it.
    JobRun run(job.write(std::string(kCommon) + kRoughing + c.stock));
    ASSERT_EQ(run.status, 0);
    ASSERT_NE(run.mop, nullptr) << "a missing stock does not stop the job";
    ASSERT_EQ(run.stock != nullptr, c.kind != 0);
    if (!run.stock) continue;
    EXPECT_EQ(run.stock->kind, c.kind);
    BBox box{};
    ASSERT_EQ(stockGetBox(run.stock, &box), 0);
    EXPECT_NEAR(box.minX, c.box.minX, 1e-9);
    EXPECT_NEAR(box.minY, c.box.minY, 1e-9);
    EXPECT_NEAR(box.minZ, c.box.minZ, 1e-9);
    EXPECT_NEAR(box.maxX, c.box.maxX, 1e-9);
    EXPECT_NEAR(box.maxY, c.box.maxY, 1e-9);
    EXPECT_NEAR(box.maxZ, c.box.maxZ, 1e-9);
    const std::string model = run.stock->modelPath;
    // rfind with position 0 can match only at the start, so a result of 0 means that the path
    // begins with the temporary folder.
    EXPECT_EQ(model.rfind(std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp"), 0), 0u)
        << "the stock's model file is a private temporary file: " << model;
  }
  // Without the faceting tolerance no stock is made, and a pencil job makes none.
  JobDir job;
  const std::string box = "[Stock]\nStockGeometry := PartOffsetStock\nPartOffsetStockValue := 0.5\n";
  std::string noTolerance = std::string(kCommon) + kRoughing + box;
  // Overwrites the first six letters, which gives "XXXXXXacetingTolerance". The key is no longer
  // recognized, while its section and value stay in place.
  noTolerance.replace(noTolerance.find("StockFacetingTolerance"), 6, "XXXXXX");
  // The temporary JobRun lives until the end of this statement, so its stock is still valid during
  // the comparison and freed right after it.
  EXPECT_EQ(JobRun(job.write(noTolerance)).stock, nullptr);
  EXPECT_EQ(JobRun(job.write(std::string(kCommon) + "[PencilParameter]\nIntol := 0.01\n" + box)).stock, nullptr);
}

struct Field {
  const char *name;
  double value;
};

// One long section sets nearly every kind of roughing key. The section brings its own tolerances,
// so kRoughing is not added here.
TEST(BrixBatchJob, RoughingJobFieldByField) {
  JobDir job;
  const std::string rough =
      "[HrizontalRoughing]\nReRoughing := On\nIntol := 0.02\nOuttol := 0.04\nStock := 0.3\n"
      "CutType := Linear\nCutDirection := Conventional\nLinearCleanupPass := On\nLinearAngleOfCuts := 30\n"
      "LinearStartPoint := UpperRight\nPocketStartPoint := Inside\nStepoverControlDistance := 4\n"
      "StepdownControlDistance := 1.5\nCutLevelsOrdering := DepthFirst\nCutLevelsType := Normal\n"
      "CutLevelsTop := On\nCutLevelsTopValue := 9\nCutLevelsBottom := On\nCutLevelsBottomValue := -3\n"
      "CutLevelsClearFlats := On\nEngageRetractInMaterialType := RampHelix\nRampPathAngle := 5\n"
      "RampPathRadius := 4\nRampPathHeight := 2\nRampPathDistance := 7\nVerticalApproachDistance := 1.25\n"
      "EngageRetractInAir := LinearExtension\nLinearExtensionDistance := 6.6\nVerticalApproachDistance2 := 0.7\n"
      "CutTransfer := ClearancePlane\nPickType := Round\nInCornerRadius := 1\nInCornerRadiusMini := 0.2\n"
      "InR_AcuteAngle := 30\nInR_ObtuseAngle := 120\nArcApproxPlane := 1\nArcApproxTol := 0.01\n"
      "ArcApproxMinLength := 0.45\nArcApproxMaxRadius := 1000\n";
  JobRun run(job.write(std::string(kCommon) + rough));
  ASSERT_EQ(run.status, 0);
  ASSERT_NE(run.mop, nullptr);
  // ReRoughing := On selects this type; the jobs in the next test leave the key out and get
  // MOP_HORIZONTAL_ROUGHING.
  EXPECT_EQ(run.mop->type, MOP_HORIZONTAL_REROUGHING);
  EXPECT_STREQ(run.mop->name, "ROUGH");
  EXPECT_EQ(run.mop->tool, run.tool);
  // CutLevelsType := Normal attaches no level table.
  EXPECT_EQ(run.mop->userLevels, nullptr);
  // One key can feed different fields depending on the chosen move. With RampHelix the distance 7
  // and the vertical approach 1.25 appear on the retract side, while their engage fields stay 0.
  // With LinearExtension in air, VerticalApproachDistance2 = 0.7 likewise goes to departVertical
  // and not to verticalInAir. LinearStartPoint := UpperRight gives startChoice 2, and
  // PocketStartPoint has no say for a linear cut.
  const Field fields[] = {
      {"cut.intol", 0.02}, {"cut.outtol", 0.04}, {"cut.stock", 0.3}, {"cut.cutPattern", 0}, {"cut.cutDirection", 1},
      {"cut.zigPattern", 1}, {"cut.cleanupPass", 1}, {"cut.angleOfCuts", 30}, {"cut.startChoice", 2},
      {"cut.stepoverMode", 1}, {"cut.stepoverDistance", 4}, {"cut.stepdownMode", 1}, {"cut.stepdownDistance", 1.5},
      {"cut.levelOrdering", 1}, {"cut.topFlag", 1}, {"cut.topZ", 9}, {"cut.bottomFlag", 1}, {"cut.bottomZ", -3},
      {"cut.clearFlats", 1}, {"cut.cornerRounding", 1}, {"cut.cutRounding", 1}, {"cut.roundingRadius", 1},
      {"cut.roundingMinRadius", 0.2}, {"cut.acuteAngle", 30}, {"cut.obtuseAngle", 120}, {"cut.arcFitPlane", 1},
      {"cut.fitTolerance", 0.01}, {"cut.fitMinLength", 0.45}, {"cut.fitMaxRadius", 1000},
      {"engret.rampKind", 8}, {"engret.rampAngle", 5}, {"engret.rampRadius", 4}, {"engret.rampHeight", 2},
      {"engret.rampDistance", 0}, {"engret.verticalInMaterial", 0}, {"engret.engageInAir", 6},
      {"engret.linearExtensionInAir", 6.6}, {"engret.verticalInAir", 0}, {"engret.cutTransfer", 0},
      {"engret.retractRampKind", 8}, {"engret.retractVerticalInMaterial", 1.25}, {"engret.retractRampDistance", 7},
      {"engret.retractRampAngle", 5}, {"engret.departKind", 6}, {"engret.departExtension", 6.6},
      {"engret.departVertical", 0.7},
  };
  for (const Field &f : fields) EXPECT_DOUBLE_EQ(run.field(f.name), f.value) << f.name;
  // Clearance, feeds and regions.
  EXPECT_EQ(run.mop->clearance->mode, 3);
  EXPECT_EQ(run.mop->clearance->absolute, 25);
  // The job has no feed keys, so these are the values an operation gets without them.
  EXPECT_EQ(run.mop->feeds->engageFeed, 100);
  EXPECT_EQ(run.mop->feeds->cutFeed, 100);
  EXPECT_EQ(run.mop->feeds->retractFeed, 100);
  EXPECT_EQ(run.mop->feeds->rapidTransfer, 1);
  EXPECT_EQ(run.mop->feeds->transferFeed, 0);
  EXPECT_EQ(curvesOf(run.regions).size(), 2u);
  // The operation carries the regions in its own links as well as through the returned list; both
  // must show the two closed curves.
  EXPECT_EQ(curvesOf(static_cast<TraceList>(run.mop->regions->links)).size(), 2u);
}

// Covers keys that depend on one another and values that are not known. For an Offset cut,
// PocketStartPoint := Outside gives startChoice 1 and LinearStartPoint is ignored; for ModelOffset
// a requested cleanup pass stays 0. Unknown words do not stop the job: CutType := Spiral gives
// pattern 1, CutDirection := Sideways gives direction 0 and LinearStartPoint := Middle gives
// choice 0.
TEST(BrixBatchJob, ChoicesOfTheRoughingKeys) {
  struct Case {
    const char *lines;
    // Fields to check after the run; others are not looked at. The ramp cases show which sizes
    // count: RampLinear takes the distance and leaves the height 0, RampPath takes the height.
    // ArcApproxTol := 0.5 without ArcApproxPlane leaves fitTolerance at 0.
    std::vector<Field> expect;
  } cases[] = {
      {"CutType := Offset\nCutDirection := Mix\nPocketStartPoint := Outside\nLinearStartPoint := UpperLeft\n",
       {{"cut.cutPattern", 1}, {"cut.cutDirection", 2}, {"cut.zigPattern", 0}, {"cut.startChoice", 1}}},
      {"CutType := ModelOffset\nCutDirection := Climb\nPocketStartPoint := Inside\nLinearCleanupPass := On\n",
       {{"cut.cutPattern", 2}, {"cut.cutDirection", 0}, {"cut.zigPattern", 1}, {"cut.startChoice", 0},
        {"cut.cleanupPass", 0}}},
      {"CutType := Spiral\nCutDirection := Sideways\n", {{"cut.cutPattern", 1}, {"cut.cutDirection", 0}, {"cut.zigPattern", 0}}},
      {"CutType := Linear\nLinearStartPoint := Middle\n", {{"cut.startChoice", 0}}},
      {"EngageRetractInMaterialType := VerticalApproach\nVerticalApproachDistance := 2\nEngageRetractInAir := "
       "VerticalApproach\nVerticalApproachDistance2 := 3\nCutTransfer := Skim\nPickType := Linear\n",
       {{"engret.rampKind", 1}, {"engret.verticalInMaterial", 2}, {"engret.engageInAir", 1},
        {"engret.verticalInAir", 3}, {"engret.cutTransfer", 1}, {"cut.cornerRounding", 0}, {"cut.cutRounding", 0}}},
      {"EngageRetractInMaterialType := RampLinear\nRampPathAngle := 3\nRampPathDistance := 8\nRampPathHeight := 9\n",
       {{"engret.rampKind", 7}, {"engret.rampAngle", 3}, {"engret.rampDistance", 8}, {"engret.rampHeight", 0}}},
      {"EngageRetractInMaterialType := RampPath\nRampPathAngle := 3\nRampPathHeight := 9\nArcApproxTol := 0.5\n",
       {{"engret.rampKind", 2}, {"engret.rampHeight", 9}, {"cut.arcFitPlane", 0}, {"cut.fitTolerance", 0}}},
      {"EngageRetractInMaterialType := Plunge\nEngageRetractInAir := None\n",
       {{"engret.rampKind", 0}, {"engret.engageInAir", 0}, {"cut.levelOrdering", 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    JobDir job;
    JobRun run(job.write(std::string(kCommon) + kRoughing + c.lines));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.mop->type, MOP_HORIZONTAL_ROUGHING);
    for (const Field &f : c.expect) EXPECT_DOUBLE_EQ(run.field(f.name), f.value) << f.name;
  }
}

// The pencil section turns some angles around. maxIncludedAngle is 180 minus ValleyAngle, so 30
// gives 150, while 0, -5 and 179.9999999, which would leave almost nothing, all give 180. A slant
// angle of 45 splits steep from shallow; 90 or more does not, and shallowLength then stays 0
// although GradualIntact := 2 is given.
TEST(BrixBatchJob, PencilJobFieldByField) {
  struct Case {
    const char *lines;
    // Engage kinds follow EngageRetractType: RadicalExtension gives 3 with its radius, Ramp gives
    // 2 with angle and length. VerticalApproach keeps kind 0 and switches the approach on instead,
    // and an unknown word gives 0 with the approach off.
    std::vector<Field> expect;
  } cases[] = {
      {"Intol := 0.01\nOuttol := 0.03\nStock := 0.1\nCutDirection := Conventional\nSslantJudgmentAngle := 45\n"
       "GradualIntact := 2\nSteepIntact := 3\nCutType := Decline\nValleyAngle := 30\nAngleRemovePath := 60\n"
       "EngageRetractType := VerticalApproach\nVerticalApproachDistance := 1.5\n",
       {{"cut.intol", 0.01}, {"cut.outtol", 0.03}, {"cut.stock", 0.1}, {"cut.cutDirection", 1}, {"cut.steepAngle", 45},
        {"cut.splitAtAngle", 1}, {"cut.shallowLength", 2}, {"cut.steepLength", 3}, {"cut.steepCutDirection", 1},
        {"cut.flatSteepOutput", 0}, {"cut.maxIncludedAngle", 150}, {"cut.angleOfCuts", 60},
        {"engret.engageKind", 0}, {"engret.approachOn", 1}, {"engret.approachDistance", 1.5},
        {"engret.cutTransfer", 1}}},
      {"Intol := 0.01\nOuttol := 0.03\nSslantJudgmentAngle := 90\nGradualIntact := 2\nValleyAngle := 0\n"
       "CutType := Acclivity\nCutDirection := Climb\nEngageRetractType := RadicalExtension\nRadicalExtensionR := 4\n",
       {{"cut.splitAtAngle", 0}, {"cut.shallowLength", 0}, {"cut.maxIncludedAngle", 180},
        {"cut.steepCutDirection", 0}, {"cut.cutDirection", 0}, {"cut.angleOfCuts", 0}, {"engret.engageKind", 3},
        {"engret.engageRadius", 4}, {"engret.approachOn", 0}}},
      {"Intol := 0.01\nSslantJudgmentAngle := 90.001\nValleyAngle := -5\nCutDirection := Mix\n"
       "EngageRetractType := Ramp\nRampPathAngle := 10\nRampPathDistance := 5\n",
       {{"cut.splitAtAngle", 0}, {"cut.maxIncludedAngle", 180}, {"cut.cutDirection", 2}, {"engret.engageKind", 2},
        {"engret.engageAngle", 10}, {"engret.engageLength", 5}}},
      {"Intol := 0.01\nValleyAngle := 179.9999999\nEngageRetractType := Other\n",
       {{"cut.maxIncludedAngle", 180}, {"engret.engageKind", 0}, {"engret.approachOn", 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    JobDir job;
    JobRun run(job.write(std::string(kCommon) + "[PencilParameter]\n" + c.lines));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.mop->type, MOP_PENCIL_TRACING);
    EXPECT_STREQ(run.mop->name, "PENCIL");
    EXPECT_EQ(run.stock, nullptr);
    for (const Field &f : c.expect) EXPECT_DOUBLE_EQ(run.field(f.name), f.value) << f.name;
  }
}

// ToolType 4 is decided by corner radius and angle. With diameter 10, corner 0 is a flat taper,
// corner 5, equal to the radius, a ball taper, and corner 2 a taper with corner radius. Angle 0
// makes the last one a plain corner radius tool, and 95 gives no tool. An unknown or missing type
// and a zero diameter end the job with BRIX_ST_NO_TOOL.
TEST(BrixBatchJob, ToolOfEachType) {
  struct Case {
    const char *lines;
    int status;
    int kind;
    // The radius is half of ToolDiameter.
    double radius, corner, angle;
  } cases[] = {
      {"ToolType := 1\nToolDiameter := 10\nCornerRadius := 5\n", 0, MTOOL_BALL, 5, 5, 0},
      {"ToolType := 2\nToolDiameter := 8\nCornerRadius := 0\n", 0, MTOOL_FLAT, 4, 0, 0},
      {"ToolType := 3\nToolDiameter := 10\nCornerRadius := 2\n", 0, MTOOL_CORNER_RADIUS, 5, 2, 0},
      {"ToolType := 4\nToolDiameter := 10\nCornerRadius := 0\nAngle := 10\n", 0, MTOOL_TAPER_FLAT, 5, 0, 10},
      {"ToolType := 4\nToolDiameter := 10\nCornerRadius := 5\nAngle := 10\n", 0, MTOOL_TAPER_BALL, 5, 5, 10},
      {"ToolType := 4\nToolDiameter := 10\nCornerRadius := 2\nAngle := 10\n", 0, MTOOL_TAPER_CORNER_RADIUS, 5, 2, 10},
      {"ToolType := 4\nToolDiameter := 10\nCornerRadius := 2\nAngle := 0\n", 0, MTOOL_CORNER_RADIUS, 5, 2, 0},
      {"ToolType := 4\nToolDiameter := 10\nCornerRadius := 2\nAngle := 95\n", BRIX_ST_NO_TOOL, 0, 0, 0, 0},
      {"ToolType := 5\nToolDiameter := 10\n", BRIX_ST_NO_TOOL, 0, 0, 0, 0},
      {"ToolDiameter := 10\n", BRIX_ST_NO_TOOL, 0, 0, 0, 0},
      {"ToolType := 3\nToolDiameter := 0\n", BRIX_ST_NO_TOOL, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    JobDir job;
    std::string body = std::string(kCommon) + kRoughing;
    // The length to cut out is taken from a repeated copy of the block in kCommon. Both texts must
    // stay equal, or part of the old tool would remain in the job or part of the next section
    // would be lost.
    body.replace(body.find("[Tools]"), std::string("[Tools]\nToolType := 3\nToolDiameter := 10\nCornerRadius := 2\n").size(),
                 std::string("[Tools]\n") + c.lines);
    JobRun run(job.write(body));
    ASSERT_EQ(run.status, c.status);
    if (c.status != 0) {
      EXPECT_TRUE(run.nothingHandedOut());
      continue;
    }
    const MillTool *t = run.millTool();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(run.tool->kind, TOOL_KIND_MILL);
    EXPECT_STREQ(t->name, "BrixTool");
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_DOUBLE_EQ(t->radius, c.radius);
    EXPECT_NEAR(t->cornerRadius, c.corner, 1e-12);
    EXPECT_EQ(t->taperAngle, c.angle);
    // The job gives no lengths, so they follow from the radius: diameter 10 gives a flute length
    // of 20 and a length of 30.
    EXPECT_DOUBLE_EQ(t->fluteLength, 4 * c.radius);
    EXPECT_DOUBLE_EQ(t->length, 6 * c.radius);
  }
}

// A failing job must return its status and leave each of the five results null, including those
// whose own section is valid. The last case also asks for a stock that could be made, and still
// nothing may be handed out.
TEST(BrixBatchJob, FailuresHandOutNothing) {
  struct Case {
    const char *name;
    std::string body;
    int status;
  } cases[] = {
      {"part with another extension", std::string(kCommon) + kRoughing, BRIX_ST_NO_PART},
      {"part file missing", std::string(kCommon) + kRoughing, BRIX_ST_NO_PART},
      {"part in upper-case STL that is no STL", std::string(kCommon) + kRoughing, BRIX_ST_NO_PART},
      {"no operation", std::string(kCommon), BRIX_ST_NO_OPERATION},
      {"operation tolerance unreadable", std::string(kCommon) + "[HrizontalRoughing]\nIntol := fine\n",
       BRIX_ST_NO_OPERATION},
      {"user levels that cannot be read",
       std::string(kCommon) + "[HrizontalRoughing]\nIntol := 0.1\nCutLevelsType := User\nZDepthTableFileName := none.txt\n" +
           "[Stock]\nStockGeometry := PartOffsetStock\nPartOffsetStockValue := 0.5\n",
       BRIX_ST_NO_OPERATION},
  };
  // Not const, because the body is edited below before it is written.
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    JobDir job;
    const std::string name(c.name);
    // The case name selects the edit, so renaming a case in the table without changing it here
    // would run the job unedited. The 8 is the length of "part.stl".
    if (name == "part with another extension") c.body.replace(c.body.find("part.stl"), 8, "part.igs");
    if (name == "part file missing") c.body.replace(c.body.find("part.stl"), 8, "gone.stl");
    if (name == "part in upper-case STL that is no STL") {
      // Opening the stream creates the file, which stays empty.
      std::ofstream(job.dir.at("bad.STL")) << "";
      c.body.replace(c.body.find("part.stl"), 8, "bad.STL");
    }
    JobRun run(job.write(c.body));
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.nothingHandedOut());
  }
  GeomSet *part = nullptr;
  // A null job path is refused with -2, here even with null for the other four results.
  EXPECT_EQ(BrixBatchJobInterfaceRun(nullptr, &part, nullptr, nullptr, nullptr, nullptr), -2);
}

TEST(BrixBatchJob, UserLevelsAndRelativeNames) {
  JobDir job;
  fs::create_directory(job.dir.at("sub"));
  // The files leave the top folder, so a lookup anywhere but beside the job file would fail.
  // stock.ff can stay behind because this job has no [Stock] section.
  for (const char *name : {"part.stl", "regions.pth", "levels.txt"})
    fs::rename(job.dir.at(name), job.dir.at(std::string("sub/") + name));
  const std::string body = std::string(kCommon) +
                           "[HrizontalRoughing]\nIntol := 0.1\nCutLevelsType := User\nZDepthTableFileName := levels.txt\n";
  const std::string path = job.dir.at("sub/job.prj");
  std::ofstream(path) << body;
  // Run from another folder: the names are the job folder's.
  JobRun run(path);
  ASSERT_EQ(run.status, 0);
  ASSERT_NE(run.mop->userLevels, nullptr);
  ASSERT_EQ(arrayCountElem(run.mop->userLevels), 3);
  const auto *levels = static_cast<const double *>(run.mop->userLevels->data);
  EXPECT_EQ(levels[0], 5);
  EXPECT_EQ(levels[1], 2.5);
  EXPECT_EQ(levels[2], 0);
  EXPECT_EQ(curvesOf(run.regions).size(), 2u);
  Mop *copy = nullptr;
  ASSERT_EQ(mopCopy(run.mop, &copy), 0);
  ASSERT_EQ(arrayCountElem(copy->userLevels), 3);
  // The copy needs its own level array, because copy and original are freed separately: the copy
  // here, the original by JobRun.
  EXPECT_NE(copy->userLevels, run.mop->userLevels);
  mopFree(&copy);
}

// A level file starts with three words and a count, followed by one level per line. Either the
// whole table is accepted or none of it: a count of 3 with two lines gives no levels, not two.
// Text after a number is ignored, so "1.5 mm" reads as 1.5. The header has a length limit: 100
// letters before " b c 1" still work, 400 do not.
TEST(BrixBatchJob, HostileLevelFiles) {
  testsupport::TempDir dir;
  struct Case {
    const char *name;
    std::string text;
    std::vector<double> levels;
  } cases[] = {
      {"count and lines agree", "Z Level Table 2\r\n4\r\n1.5 mm\r\n", {4, 1.5}},
      {"fewer lines than the count", "a b c 3\n1\n2\n", {}},
      {"a huge count with few lines", "a b c 2000000000\n1\n", {}},
      {"a count beyond int", "a b c 99999999999999999999\n1\n", {}},
      {"a negative count", "a b c -4\n1\n", {}},
      {"a zero count", "a b c 0\n", {}},
      {"two words only", "a b 3\n1\n2\n3\n", {}},
      {"long words are no overflow", std::string(400, 'w') + " b c 1\n7\n", {}},
      {"the count lies in the first 127 characters", std::string(100, 'w') + " b c 1\n7\n", {7}},
      {"a line that is no number", "a b c 2\n1\nx\n", {}},
      {"an infinite level", "a b c 1\ninf\n", {}},
      {"empty file", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.at("levels.txt");
    // Binary mode writes the carriage returns exactly as given.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    ElemArray *levels = nullptr;
    // The reader returns 0 for malformed files too; a bad table shows only as an empty result. A
    // job that asks for user levels turns that into BRIX_ST_NO_OPERATION.
    EXPECT_EQ(BrixBatchJobReadLevels(path.c_str(), &levels), 0);
    ASSERT_EQ(arrayCountElem(levels), static_cast<int>(c.levels.size()));
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(static_cast<const double *>(levels->data)[i], c.levels[i]);
    if (levels) {
      // The capacity equals the number of levels, so nothing beyond the accepted table stays
      // reserved.
      EXPECT_EQ(levels->capacity, static_cast<int>(c.levels.size()));
    }
    arrayFree(levels);
  }
  ElemArray *none = nullptr;
  EXPECT_EQ(BrixBatchJobReadLevels("/nonexistent/levels.txt", &none), 0);
  EXPECT_EQ(none, nullptr);
}

// Every point of a stroked circle lies on it and no chord strays from it by more than the tolerance.
void expectCircle(const std::vector<Point3> &c, double cx, double cy, double r, double tolerance) {
  // ASSERT leaves only this function, not the calling test. It also keeps front() and back() away
  // from an empty curve.
  ASSERT_GE(c.size(), 5u);
  EXPECT_NEAR(c.front().x, c.back().x, 1e-9);
  EXPECT_NEAR(c.front().y, c.back().y, 1e-9);
  double turned = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_NEAR(std::hypot(c[i].x - cx, c[i].y - cy), r, 1e-9);
    if (i == 0) continue;
    // A chord is farthest from its arc at its midpoint, so the radius minus the midpoint's
    // distance from the centre is the largest error. For radius 5 and tolerance 0.01 a chord may
    // span about 7.25 degrees, so a full circle needs at least 50 chords.
    const double mx = (c[i].x + c[i - 1].x) / 2, my = (c[i].y + c[i - 1].y) / 2;
    EXPECT_LE(r - std::hypot(mx - cx, my - cy), tolerance + 1e-12);
    const double a0 = std::atan2(c[i - 1].y - cy, c[i - 1].x - cx), a1 = std::atan2(c[i].y - cy, c[i].x - cx);
    double d = a1 - a0;
    // atan2 jumps between -pi and pi. A step from -3.1 to 3.1 looks like 6.2 but is really about
    // -0.083, so the difference is brought back to the short way round.
    if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
    if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
    turned += d;
  }
  // The signed sum tells direction and number of turns: counterclockwise would give a positive
  // sum, and going round twice would double it.
  EXPECT_NEAR(turned, -2 * std::numbers::pi, 1e-9) << "once round, clockwise";
}

// Reads the same regions stored in two byte orders and expects identical curves.
TEST(BrixBatchJob, RegionFilesInBothByteOrders) {
  std::vector<std::vector<Point3>> read[2];
  const char *names[2] = {"brix/regions.pth", "brix/regions_be.pth"};
  for (int k = 0; k < 2; ++k) {
    TraceList list = nullptr;
    ASSERT_EQ(BrixBatchJobReadRegions(testsupport::goldenPath(names[k]).c_str(), 0.01, &list), 0);
    read[k] = curvesOf(list);
    traceFreeList(&list);
  }
  ASSERT_EQ(read[0].size(), 2u) << "the open curve at the end is dropped";
  ASSERT_EQ(read[1].size(), read[0].size());
  for (size_t i = 0; i < read[0].size(); ++i) {
    ASSERT_EQ(read[0][i].size(), read[1][i].size());
    for (size_t j = 0; j < read[0][i].size(); ++j) {
      // Compared exactly: byte order changes how a number is stored, not its value.
      EXPECT_EQ(read[0][i][j].x, read[1][i][j].x);
      EXPECT_EQ(read[0][i][j].y, read[1][i][j].y);
    }
  }
  const std::vector<Point3> &square = read[0][0];
  // Four lines have eight end points; merging the shared ones leaves five, with the first corner
  // repeated at the end.
  ASSERT_EQ(square.size(), 5u) << "joined lines share their points";
  EXPECT_EQ(square[2].x, 20);
  EXPECT_EQ(square[2].y, 20);
  expectCircle(read[0][1], 10, 10, 5, 0.01);
}

// Type 0 starts a curve, type 2 adds a line, and 1 or 9 ends the curve. A curve counts only once
// it has been ended, so one still open at the end of the file is dropped. Two joining lines give 3
// points, two separate ones 4.
TEST(BrixBatchJob, RegionRecordsBuildCurves) {
  testsupport::TempDir dir;
  const std::string path = dir.at("r.pth");
  struct Rec {
    int type;
    Point3 a, b;
  };
  struct Case {
    const char *name;
    std::vector<Rec> records;
    std::vector<size_t> sizes;
    bool cutShort;
  } cases[] = {
      {"two joining lines then an ending record", {{0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}, {2, {1, 0, 0}, {1, 1, 0}}, {1, {}, {}}}, {3}, false},
      {"a line without an ending record", {{0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}}, {}, false},
      {"records before the first start add nothing",
       {{2, {5, 5, 0}, {6, 6, 0}}, {1, {}, {}}, {0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}, {9, {}, {}}}, {2}, false},
      {"lines that do not join keep both ends", {{0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}, {2, {2, 0, 0}, {3, 0, 0}}, {1, {}, {}}}, {4}, false},
      {"an empty curve is dropped", {{0, {}, {}}, {0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}, {1, {}, {}}}, {2}, false},
      {"a record cut short ends the reading", {{0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}, {1, {}, {}}, {0, {}, {}}, {2, {0, 0, 0}, {1, 0, 0}}, {1, {}, {}}}, {2}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PathFile *f = ulmo_fsls_io_PathOpen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const Rec &r : c.records) ASSERT_EQ(ulmo_fsls_io_PathWrite(f, r.type, &r.a, &r.b, nullptr, nullptr), 0);
    // PathClose reports success with 1, while PathWrite above does so with 0.
    ASSERT_EQ(ulmo_fsls_io_PathClose(f), 1);
    // Done after the close, when the file is complete on disk. Removing 46 bytes damages the tail:
    // the first curve has already been ended and survives, the second loses its ending record and
    // is dropped.
    if (c.cutShort) fs::resize_file(path, fs::file_size(path) - 16 - 30);
    TraceList list = nullptr;
    ASSERT_EQ(BrixBatchJobReadRegions(path.c_str(), 0.01, &list), 0);
    const auto curves = curvesOf(list);
    traceFreeList(&list);
    ASSERT_EQ(curves.size(), c.sizes.size());
    for (size_t i = 0; i < curves.size(); ++i) EXPECT_EQ(curves[i].size(), c.sizes[i]);
  }
  TraceList list = nullptr;
  // Unlike the level reader, which returns 0 for a missing file, this one reports -8. The list
  // stays null.
  EXPECT_EQ(BrixBatchJobReadRegions("/nonexistent.pth", 0.01, &list), -8);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
