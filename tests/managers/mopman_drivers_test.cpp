// The milling members over the real drivers: every type reaches its own driver through the
// manager and gives a toolpath on a small part (a 4 x 2 x 1 block) with a 2 x 2 square curve and
// a flat end mill of diameter 0.25.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "managers/mopman.h"
#include "milling/path.h"
#include "mop_fakes.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/proj_part.h"

namespace {

// A document with a part; the manager runs over the real drivers.
struct PartDocument : mopfakes::FakeDocument {
  testsupport::PartPtr part = testsupport::meshPart(testsupport::boxTriangles(0, 0, -1, 4, 2, 0));
  CurveSet *curveSet = nullptr;   // the model's curves: a square on the block's top
  PartDocument() {
    EXPECT_EQ(cvgeomCreate(0, 0, &curveSet), ST_OK);
    EXPECT_EQ(cvgeomAddTrace(testsupport::traceOf(testsupport::rectOf(1, 0, 3, 2)), curveSet), ST_OK);
  }
  ~PartDocument() override { cvgeomFree(&curveSet); }
  PartDocument(const PartDocument &) = delete;
  PartDocument &operator=(const PartDocument &) = delete;
  GeomSet *GetPartGeom() override { return part.get(); }
  CurveSet *GetCurveGeom() override { return curveSet; }
  bool GetPartBoundingBox(BBox *box) override {
    *box = BBox{0, 0, -1, 4, 2, 0};
    return true;
  }
};

struct RealBench {
  PartDocument doc;
  mopfakes::FakeSheets sheets;
  MopDrivers drivers;
  std::unique_ptr<CMopMan> man;
  Trace *curve = testsupport::traceOf(testsupport::rectOf(1, 0, 3, 2));
  testsupport::MillToolPtr tool = testsupport::standardMillTool(0.25, 0.0);
  RealBench() {
    doc.tool.tool = tool.get();
    // Links at an absolute height above the part.
    doc.CurrentClearance(0)->mode = 3;
    doc.CurrentClearance(0)->absolute = 2;
    man = std::make_unique<CMopMan>(&doc, &sheets, &drivers);
    doc.manager = man.get();
    mopfakes::linkRegions({curve}, doc.Regions());
  }
  ~RealBench() {
    man.reset();
    mopfakes::unlinkRegions(doc.Regions());
    ringFree(&curve);
  }
  Mop *added() const {
    for (const auto &h : doc.hints) {
      if (h.first == MOP_HINT_OPERATION_ADDED) return static_cast<Mop *>(h.second);
    }
    return nullptr;
  }
  // The operation saved from its sheet (no toolpath yet).
  Mop *save(int command) {
    sheets.button = MOP_SHEET_SAVE;
    switch (command) {
      case CMD_FACING_25: man->On25AxisFacing(); break;
      case CMD_POCKETING_25: man->On25AxisPocketing(); break;
      case CMD_ADVANCED_POCKETING: man->OnAdvancedPocketing(); break;
      case CMD_PROFILING_25: man->On25AxisProfiling(); break;
      case CMD_ADVANCED_PROFILING: man->OnAdvancedProfiling(); break;
      case CMD_REMACHINING: man->OnReMachineWithSmallerTool(); break;
      case CMD_ENGRAVING: man->OnEngraving(); break;
      case CMD_HOLE_POCKETING: man->OnHolePocketing(); break;
      case CMD_THREAD_MILLING: man->OnThreadMilling(); break;
      case CMD_REVERSE_POST: man->OnReversePost(); break;
      case CMD_ROTATE_TABLE: man->OnRotateTable(); break;
      case CMD_FOURTH_AXIS_PARALLEL: man->On4thAxisParallelFinishing(); break;
      case CMD_FOURTH_AXIS_ENGRAVING: man->On4thAxisEngraving(); break;
      default: ADD_FAILURE() << command; return nullptr;
    }
    if (sheets.opened.empty()) return added();
    man->OnSheetSave(sheets.opened.back());
    return man->OperationVector().back();
  }
};

int gotoCount(const ClsList *cls) {
  int n = 0;
  for (const ClsRecord *r : testsupport::clsRecords(cls)) n += testsupport::clsIsPoint(r) ? 1 : 0;
  return n;
}

TEST(MopRealDrivers, EveryMemberGivesAToolpath) {
  const int commands[] = {CMD_FACING_25,      CMD_POCKETING_25,  CMD_ADVANCED_POCKETING,   CMD_PROFILING_25,
                          CMD_ADVANCED_PROFILING, CMD_REMACHINING, CMD_ENGRAVING,          CMD_HOLE_POCKETING,
                          CMD_THREAD_MILLING, CMD_ROTATE_TABLE,  CMD_FOURTH_AXIS_PARALLEL, CMD_FOURTH_AXIS_ENGRAVING};
  for (int command : commands) {
    SCOPED_TRACE(command);
    RealBench b;
    Mop *op = b.save(command);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->cls, nullptr) << "Save makes no toolpath";
    if (command == CMD_REMACHINING) {
      // What a tool of diameter 1 left.
      MillCutLayout c = millCutRead(op->millParams->cut);
      c.referenceDiameter = 1.0;
      c.cutPattern = 1;   // after pocketing
      c.limit744 = 0.5;   // depth
      c.stepdownDistance = 0.5;
      millCutWrite(c, &op->millParams->cut);
    }
    EXPECT_EQ(b.man->GenerateOperation(op), 0);
    EXPECT_TRUE(b.doc.errors.empty());
    EXPECT_TRUE(b.doc.messages.empty());
    ASSERT_NE(op->cls, nullptr);
    // Rotate table writes the rotation, the others moves.
    if (command == CMD_ROTATE_TABLE) {
      EXPECT_FALSE(testsupport::clsRecords(op->cls).empty());
    } else {
      EXPECT_GT(gotoCount(op->cls), 2);
    }
  }
}

TEST(MopRealDrivers, ReversePostReadsAndProjectsTheFile) {
  const std::string path = testing::TempDir() + "real_rp.nc";
  std::ofstream(path, std::ios::binary) << "G0 X0 Y1 Z5\nG1 Z0 F50\nG1 X4\n";
  for (int project : {0, 1}) {
    SCOPED_TRACE(project);
    RealBench b;
    b.sheets.editModal = [&](MopModalPages *p) {
      std::snprintf(p->cut.toolpathFile, sizeof p->cut.toolpathFile, "%s", path.c_str());
      p->cut.useModelDepth = project;
    };
    b.sheets.button = MOP_SHEET_GENERATE;
    b.man->OnReversePost();
    Mop *op = b.added();
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(b.doc.errors.empty());
    ASSERT_NE(op->cls, nullptr);
    EXPECT_GE(gotoCount(op->cls), 3);
  }
  std::remove(path.c_str());
}

// Engraving gets no stock and no part; with the model's curves an automatic clearance plane
// (mode 0, the default) measures from them, without curves there is nothing to measure from.
TEST(MopRealDrivers, EngravingUnderAnAutomaticClearancePlane) {
  for (bool curves : {true, false}) {
    SCOPED_TRACE(curves);
    RealBench b;
    b.doc.CurrentClearance(0)->mode = 0;
    if (!curves) cvgeomFree(&b.doc.curveSet);
    Mop *op = b.save(CMD_ENGRAVING);
    ASSERT_NE(op, nullptr);
    if (curves) {
      EXPECT_EQ(b.man->GenerateOperation(op), 0);
      ASSERT_NE(op->cls, nullptr);
      EXPECT_GT(gotoCount(op->cls), 2);
    } else {
      EXPECT_EQ(b.man->GenerateOperation(op), PATH_ST_BAD_CLEARANCE);
    }
  }
}

}  // namespace
