// The simulation-kit bridge: kit models by stock kind and verification mode, tools of the
// operations, stepped cuts with their clash marks, threading, environment files, STL, section,
// journal and drawing. Geometry is judged by volumes and areas worked out by hand.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "machining/ttool.h"
#include "platform/simkit/simkit.h"
#include "simulation/CutSim.h"
#include "simulation/MWInterface.h"
#include "simulation/MWInterface_kit.h"
#include "simulation/sim.h"
#include "support/kit_bridge.h"
#include "support/recording_host.h"
#include "support/tmpdir.h"
#include "turning/TraceTurning.h"

using namespace testsupport;

namespace {

constexpr double kPi = std::numbers::pi;

class MWInterface : public KitTest {};

int ringSize(const Ring *r) { return r ? ringCount(r) : 0; }

KitTool *kitToolAt(const Ring *r, int i) { return *static_cast<KitTool **>(ringGetAt(r, i)); }

}  // namespace

TEST_F(MWInterface, ModelsOnlyForTurningStocksAndVisualModes) {
  struct Case {
    const char *what;
    int kind;
    bool profile;
    int verifyMode;
    int expected;
  };
  const Case cases[] = {
      {"box", STOCK_BOX, false, 1, ST_KIT_FAILURE},
      {"part box", STOCK_PART_BOX, false, 1, ST_KIT_FAILURE},
      {"toolpath box", STOCK_TOOLPATH_BOX, false, 1, ST_KIT_FAILURE},
      {"part offset", STOCK_PART_OFFSET, false, 1, ST_KIT_FAILURE},
      {"model without a profile", STOCK_MODEL, false, 1, ST_NULL_REF},
      {"cylinder", STOCK_CYLINDER, true, 1, ST_OK},
      {"turning profile", STOCK_TURN_PROFILE, true, 1, ST_OK},
      {"revolved region", STOCK_TURN_REVOLVE, true, 2, ST_OK},
      {"part offset revolved", STOCK_TURN_PART_OFFSET, true, 1, ST_OK},
      {"part cylinder", STOCK_TURN_PART_CYLINDER, true, 1, ST_OK},
      {"rapid verification", STOCK_TURN_PROFILE, true, 0, ST_KIT_FAILURE},
      {"no such kind", 13, true, 1, ST_KIT_FAILURE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    KitStock s(c.kind, c.profile ? barProfile(20, 50) : nullptr, c.verifyMode);
    EXPECT_EQ(s.create(), c.expected);
    if (c.expected != ST_OK) {
      EXPECT_EQ(s.kit(), nullptr);
      EXPECT_EQ(ringSize(s.model()->tools), 0);
      continue;
    }
    ASSERT_NE(s.kit(), nullptr);
    EXPECT_EQ(s.model()->sessionMode, c.verifyMode);
    EXPECT_EQ(simkitStockIsSolid(s.kit()->stockSolid->stock), 0);
    EXPECT_NEAR(s.volume(), kPi * 400 * 50, 1.0);
    // The placeholder insert is the first tool and the current one.
    ASSERT_EQ(ringSize(s.model()->tools), 1);
    const KitTool *dummy = kitToolAt(s.model()->tools, 0);
    EXPECT_EQ(dummy->placeholder, 1);
    EXPECT_EQ(dummy->toolRef, nullptr);
    EXPECT_EQ(s.kit()->toolSolid, dummy->toolSolid);
    EXPECT_EQ(s.kit()->holderSolid, dummy->holderSolid);
  }
  KitStock none(STOCK_TURN_PROFILE, barProfile(20, 50));
  EXPECT_EQ(MWInterfaceCreateModel(1, 5, nullptr, nullptr, none.model()), ST_NULL_REF);
  MWInterfaceStopKit();
  EXPECT_EQ(none.create(), ST_KIT_FAILURE);   // the kit did not start: no model
}

TEST_F(MWInterface, RegionStockGivesASampledSolid) {
  // A 20 x 10 rectangle extruded 8 high from z = 0.
  Trace *region = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &region), ST_OK);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}) {
    TracePoint p{};
    p.x = x;
    p.y = y;
    ringAppend(region, &p);
  }
  TraceList regions = nullptr;
  ASSERT_EQ(traceListAppendTrace(region, &regions), ST_OK);
  const double params[2] = {8, 0};
  Stock *stock = nullptr;
  ASSERT_EQ(stockCreate(1, STOCK_REGIONS, nullptr, nullptr, nullptr, nullptr, &regions, params, "", &stock), ST_OK);
  traceFreeList(&regions);
  stock->model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  stock->model->kind = CUTSIM_SOLID;
  stock->model->verifyMode = 1;
  ASSERT_EQ(MWInterfaceCreateModel(1, 1, nullptr, stock, stock->model), ST_OK);
  const SimkitStock *s = stock->model->kit->stockSolid->stock;
  EXPECT_EQ(simkitStockIsSolid(s), 1);
  double volume = 0;
  ASSERT_EQ(simkitStockVolume(s, &volume), ST_OK);
  // The grid's cells reach half a cell beyond the region at most.
  EXPECT_GT(volume, 20 * 10 * 8 * 0.97);
  EXPECT_LT(volume, 20 * 10 * 8 * 1.1);
  BBox box;
  ASSERT_EQ(MWInterfaceGetStockBox(stock->model->kit, &box), ST_OK);
  EXPECT_NEAR(box.maxZ, 8, 0.01);
  EXPECT_NEAR(box.minZ, 0, 0.01);
  stockFree(&stock);
}

// The profile's arcs are chorded with their sweep normalised once: an arc whose end angle is
// below its start angle (through angle 0) and a clockwise one give the volumes of their shapes.
TEST_F(MWInterface, RevolvedArcsSweepTheRightWay) {
  struct Case {
    const char *what;
    std::vector<TracePoint> points;   // an arc is start, arc point (flagged), end
    double volume;
  };
  const auto pt = [](double x, double z, int32_t flags = 0) {
    TracePoint p{};
    p.x = x;
    p.z = z;
    p.flags = flags;
    return p;
  };
  const double s = std::sqrt(0.5);
  // A bar of radius 10, 20 long, its free end rounded by a quarter circle of radius 10 about
  // (0, 20): a cylinder and a half ball.
  const double capped = kPi * 100 * 20 + 2.0 / 3.0 * kPi * 1000;
  const Case cases[] = {
      {"counter-clockwise from -90 to 0 degrees",
       {pt(0, 0), pt(10, 0), pt(10, 20), pt(10 * s, 20 + 10 * s, TRACE_POINT_ARC), pt(0, 30), pt(0, 0)},
       capped},
      // The quarter circle about (10, 0) from (10, -10) to (20, 0): start at 270 degrees, end at 0.
      {"end angle below the start angle",
       {pt(0, -10), pt(10, -10), pt(10 + 10 * s, -10 * s, TRACE_POINT_ARC), pt(20, 0), pt(20, 10), pt(0, 10),
        pt(0, -10)},
       kPi * (2000 - 1000.0 / 3 + 500 * kPi) + kPi * 400 * 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Trace *t = nullptr;
    ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
    for (const TracePoint &p : c.points) ringAppend(t, &p);
    KitStock k(STOCK_TURN_PROFILE, t);
    ASSERT_EQ(k.create(), ST_OK);
    EXPECT_NEAR(k.volume(), c.volume, c.volume * 2e-3);
  }
}

TEST_F(MWInterface, MachiningToleranceAndMissingProfile) {
  KitStock s(STOCK_TURN_PROFILE, barProfile(10, 10));
  KitModel kit{};
  EXPECT_EQ(MWInterfaceCreateRevolvedStock(nullptr, &kit), ST_NULL_REF);
  g_toleranceTable.values[7] = 1e-7;
  EXPECT_EQ(MWInterfaceCreateRevolvedStock(s.stock->profile, &kit), ST_BAD_TOLERANCE);
  EXPECT_EQ(kit.stockSolid, nullptr);
  bsInitTolerances(1);
  Trace *flat = xzTrace({{0, 0}, {10, 0}, {20, 0}});
  EXPECT_EQ(MWInterfaceCreateRevolvedStock(flat, &kit), KIT_ERR_SOLID);
  ringFree(&flat);
}

// A threading pass of length L at lead P turns the spindle through L / P x 360 degrees; a lead
// too small to divide by cuts a plain move.
TEST_F(MWInterface, ThreadingTurnsTheSpindleByTheLead) {
  struct Case {
    double lead;
    double angle;
  };
  for (const Case &c : {Case{2.0, 1800.0}, Case{1.5, 2400.0}, Case{1e-15, 0.0}, Case{0.0, 0.0}}) {
    SCOPED_TRACE(c.lead);
    KitStock s(STOCK_TURN_PROFILE, barProfile(10, 40));
    ASSERT_EQ(s.create(), ST_OK);
    TurnTool *insert = nullptr;
    ASSERT_EQ(ttoolCreate("THREAD", 0.0, 0, 3, 0, 0, 6, 3, 0, 0, 60, 0, 0, TURN_ORIENT_OD_FORWARD, 0,
                          TURN_INSERT_THREAD, &insert),
              ST_OK);
    ToolRef *ref = turnRef(insert);
    TurnCutParams cut{};
    cut.threadPitch = c.lead;
    // The list in the lathe's own plane: x the radius, z the axis; the pass runs 10 along z.
    Moves m;
    m.to(FEED_TRANSFER, 12, 0, 35).to(FEED_ENGAGE, 9.5, 0, 35).to(FEED_CUT, 9.5, 0, 25).to(FEED_RETRACT, 12, 0, 25);
    Mop *op = turnOp(MOP_TURN_THREADING, ref, cut, m.cls);
    const Stepped run = stepOperations(s.stock, {op});
    ASSERT_EQ(run.status, std::vector<int>{ST_OK});
    // Only the cutting move along the thread turns the spindle.
    EXPECT_NEAR(s.kit()->lathe->spindleAngle, c.angle, 1e-9);
    // The groove 0.5 deep over the pass is cut either way.
    EXPECT_LT(s.volume(), kPi * 100 * 40 - 2 * kPi * 9.75 * 0.5 * 10 * 0.4);
    mopFree(&op);
    ToolFree(&ref);
  }
}

// Two drilling operations with one tool: one KitTool for it in each ring; the tools are hidden
// in the visual modes and the stock loses the drilled hole.
TEST_F(MWInterface, OneKitToolPerToolAndTheEarlierRetired) {
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  ToolRef *drill = drillRef(6);
  Moves first, second;
  first.to(FEED_TRANSFER, 0, 0, 70).to(FEED_CUT, 0, 0, 50).to(FEED_RETRACT, 0, 0, 70);
  second.to(FEED_TRANSFER, 0, 0, 70).to(FEED_CUT, 0, 0, 45).to(FEED_RETRACT, 0, 0, 70);
  Mop *a = drillOp(drill, first.cls), *b = drillOp(drill, second.cls);
  const Stepped run = stepOperations(s.stock, {a, b});
  ASSERT_EQ(run.status, (std::vector<int>{ST_OK, ST_OK}));
  // The placeholder and the second drill's solids; the first drill's retired.
  ASSERT_EQ(ringSize(s.model()->tools), 2);
  ASSERT_EQ(ringSize(s.model()->retiredTools), 1);
  EXPECT_EQ(kitToolAt(s.model()->tools, 1)->toolRef, drill);
  EXPECT_EQ(kitToolAt(s.model()->retiredTools, 0)->toolRef, drill);
  EXPECT_NE(kitToolAt(s.model()->tools, 1)->toolSolid, kitToolAt(s.model()->retiredTools, 0)->toolSolid);
  EXPECT_EQ(kitToolAt(s.model()->tools, 1)->stamp, static_cast<DrillTool *>(drill->tool)->stamp);
  EXPECT_EQ(s.kit()->toolSolid->visible, 0);
  // A hole of radius 3 down to z = 45 with its 118-degree point.
  const double cone = 3 / std::tan(59 * kPi / 180);
  const double hole = kPi * 9 * (15 - cone) + kPi * 9 * cone / 3;
  EXPECT_NEAR(s.volume(), kPi * 400 * 60 - hole, 0.5);
  mopFree(&a);
  mopFree(&b);
  ToolFree(&drill);
}

// Clash marks: a holder entering the stock marks its move 0x40, a transfer through the stock
// 0x20, clean moves nothing; the marks are cleared when a move is cut again.
TEST_F(MWInterface, ClashesMarkTheirMoves) {
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  ToolRef *drill = drillRef(6);
  // The default holder starts 40 above the tip: a plunge to z = 15 takes it 5 into the bar.
  Moves m;
  m.to(FEED_TRANSFER, 0, 0, 80).to(FEED_CUT, 0, 0, 55).to(FEED_CUT, 0, 0, 15).to(FEED_RETRACT, 0, 0, 80);
  m.to(FEED_TRANSFER, 10, 0, 80).to(FEED_TRANSFER, 10, 0, 55);
  for (ClsRecord *r = static_cast<ClsRecord *>(m.cls->records); r; r = r->next == m.cls->records ? nullptr : r->next)
    r->mark = KIT_MARK_TOOL_CLASH | KIT_MARK_HOLDER_CLASH | 0x4;
  Mop *op = drillOp(drill, m.cls);
  const Stepped run = stepOperations(s.stock, {op});
  ASSERT_EQ(run.status, std::vector<int>{ST_OK});
  // Positions: the first point starts the operation; then each move.
  ASSERT_EQ(run.marks.size(), 1u);
  EXPECT_EQ(run.marks[0], (std::vector<int32_t>{0x4, 0x4 | KIT_MARK_HOLDER_CLASH, 0x4, 0x4,
                                                0x4 | KIT_MARK_TOOL_CLASH}));
  mopFree(&op);
  ToolFree(&drill);
}

TEST_F(MWInterface, SavedModelRestoresTheStockAndHidesTheTools) {
  TempDir dir;
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  const std::string path = dir.at("SD1.sds");
  ASSERT_EQ(MWInterfaceSaveModel(path.c_str(), s.stock), ST_OK);
  const double before = s.volume();
  ToolRef *drill = drillRef(6);
  Moves m;
  m.to(FEED_TRANSFER, 0, 0, 70).to(FEED_CUT, 0, 0, 40);
  Mop *op = drillOp(drill, m.cls);
  ASSERT_EQ(stepOperations(s.stock, {op}).status, std::vector<int>{ST_OK});
  EXPECT_LT(s.volume(), before - 100);
  for (int i = 0; i < ringSize(s.model()->tools); ++i) kitToolAt(s.model()->tools, i)->toolSolid->visible = 1;
  ASSERT_EQ(MWInterfaceLoadModel(path.c_str(), s.stock), ST_OK);
  EXPECT_NEAR(s.volume(), before, 1e-6);
  for (int i = 0; i < ringSize(s.model()->tools); ++i) {
    EXPECT_EQ(kitToolAt(s.model()->tools, i)->toolSolid->visible, 0);
    if (kitToolAt(s.model()->tools, i)->holderSolid) {
      EXPECT_EQ(kitToolAt(s.model()->tools, i)->holderSolid->visible, 0);
    }
  }
  // Missing, damaged and unwritable files; the model stays as it is.
  EXPECT_EQ(MWInterfaceLoadModel(dir.at("none").c_str(), s.stock), ST_FILE_NOT_FOUND);
  const std::string bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  for (size_t cut : {size_t(4), size_t(12), bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::string damaged = dir.at("short.sds");
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(cut));
    EXPECT_EQ(MWInterfaceLoadModel(damaged.c_str(), s.stock), ST_READ_FAILED);
  }
  EXPECT_NEAR(s.volume(), before, 1e-6);
  EXPECT_EQ(MWInterfaceSaveModel(dir.at("no/such/folder/x.sds").c_str(), s.stock), ST_WRITE_FAILED);
  mopFree(&op);
  ToolFree(&drill);
}

// The environment written into a larger stream at an offset reads back from there, and the bytes
// after it are where they were.
TEST_F(MWInterface, ArchiveReadsBackAtItsOffset) {
  TempDir dir;
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  const std::string path = dir.at("part.bin");
  SafeWriter w;
  ASSERT_EQ(safeWriterOpen(path.c_str(), &w), ST_OK);
  ASSERT_EQ(binWriteBytes(&w, "PREFIX", 6), ST_OK);
  ASSERT_EQ(MWInterfaceWriteArchive(s.model(), &w), ST_OK);
  ASSERT_EQ(binWriteInt32(&w, 0x5EED), ST_OK);
  ASSERT_EQ(safeWriterCommit(&w), ST_OK);

  std::FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  BinReader r;
  binReaderInit(&r, f, uint64_t(fileioBytesLeft(f)));
  char prefix[6];
  ASSERT_EQ(binReadBytes(&r, prefix, 6), ST_OK);
  auto *model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  model->kind = CUTSIM_SOLID;
  model->verifyMode = 1;
  ASSERT_EQ(MWInterfaceReadArchive(&r, 1, model), ST_OK);
  int32_t tail = 0;
  EXPECT_EQ(binReadInt32(&r, &tail), ST_OK);
  EXPECT_EQ(tail, 0x5EED);
  EXPECT_EQ(r.remaining, 0u);
  std::fclose(f);
  double volume = 0;
  ASSERT_EQ(simkitStockVolume(model->kit->stockSolid->stock, &volume), ST_OK);
  EXPECT_NEAR(volume, s.volume(), 1e-6);
  EXPECT_EQ(ringSize(model->tools), 1);
  CutSimFreeModel(&model);
}

TEST_F(MWInterface, StlNamesTheSimulationModel) {
  TempDir dir;
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  const std::string path = dir.at("stock.stl");
  ASSERT_EQ(MWInterfaceExportStl(0.06, s.kit(), path.c_str()), ST_OK);
  std::ifstream in(path, std::ios::binary);
  char header[80] = {};
  in.read(header, 80);
  EXPECT_EQ(std::string(header), "ZQ Simulation Model");
  uint32_t count = 0;
  in.read(reinterpret_cast<char *>(&count), 4);
  EXPECT_GT(count, 0u);
  // A failed write keeps the old file.
  EXPECT_NE(MWInterfaceExportStl(0.06, s.kit(), dir.at("missing/stock.stl").c_str()), ST_OK);
  EXPECT_EQ(MWInterfaceExportStl(0.06, nullptr, path.c_str()), ST_NULL_REF);
}

// The section through the origin with normal (0, 1, 0) is the turned profile that the turning
// drivers take as their stock.
TEST_F(MWInterface, SliceGivesTheTurnedProfile) {
  KitStock s(STOCK_TURN_PROFILE, xzTrace({{0, 0}, {20, 0}, {20, 30}, {12, 30}, {12, 60}, {0, 60}}));
  ASSERT_EQ(s.create(), ST_OK);
  TraceList list = nullptr;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  ASSERT_EQ(MWInterfaceSliceProfile(&origin, &normal, s.kit(), &list), ST_OK);
  ASSERT_NE(list, nullptr);
  const Trace *loop = static_cast<TraceListNode *>(list)->trace;
  ASSERT_GE(ringCount(loop), 4);
  const auto *first = static_cast<const TracePoint *>(static_cast<RingNode *>(loop->used)->data);
  const auto *last = static_cast<const TracePoint *>(static_cast<RingNode *>(loop->used)->prev->data);
  EXPECT_EQ(first->x, last->x);
  EXPECT_EQ(first->z, last->z);
  // In the turning plane (x along the axis, y the radius) the piece in the first quadrant is the
  // stepped profile from the axis up and back to the axis.
  Trace *copy = nullptr;
  ASSERT_EQ(traceCopy(loop, &copy), ST_OK);
  for (RingNode *n = static_cast<RingNode *>(copy->used);;) {
    auto *p = static_cast<TracePoint *>(n->data);
    const double radius = p->x;
    p->x = p->z;
    p->y = radius;
    p->z = 0;
    n = n->next;
    if (n == copy->used) break;
  }
  Trace *profile = nullptr;
  ASSERT_EQ(TraceTurningCreateProfile(copy, &profile), ST_OK);
  double maxY = 0, area = 0;
  std::vector<TracePoint> pts;
  for (RingNode *n = static_cast<RingNode *>(profile->used);;) {
    pts.push_back(*static_cast<TracePoint *>(n->data));
    n = n->next;
    if (n == profile->used) break;
  }
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    maxY = std::max(maxY, pts[i].y);
    area += (pts[i + 1].x - pts[i].x) * (pts[i + 1].y + pts[i].y) / 2;
  }
  EXPECT_NEAR(maxY, 20, 1e-6);
  EXPECT_NEAR(std::fabs(area), 20 * 30 + 12 * 30, 1e-6);
  ringFree(&profile);
  ringFree(&copy);
  traceFreeList(&list);
  // Without kit data: an empty list.
  KitModel empty{};
  list = nullptr;
  EXPECT_EQ(MWInterfaceSliceProfile(&origin, &normal, &empty, &list), ST_OK);
  EXPECT_EQ(list, nullptr);
}

TEST_F(MWInterface, JournalOnlyWithItsVariable) {
  TempDir dir;
  const std::string journal = dir.at("journal.txt");
  for (bool set : {false, true}) {
    SCOPED_TRACE(set);
    MWInterfaceStopKit();
    if (set) setenv("LI_JOURNAL", journal.c_str(), 1);
    setenv("LI_DIR", "/nonexistent/ZQ", 1);
    setenv("LI_DEBUG", "2", 1);
    setenv("LI_FREE_LIST", "not a number", 1);
    ASSERT_EQ(MWInterfaceStartKit(), ST_OK);
    unsetenv("LI_JOURNAL");
    unsetenv("LI_DIR");
    unsetenv("LI_DEBUG");
    unsetenv("LI_FREE_LIST");
    EXPECT_EQ(kitState().messagesPath, "/nonexistent/ZQ/messages/english/diagnos");
    EXPECT_EQ(kitState().messages, nullptr);
    EXPECT_EQ(kitState().logLevel, 2);
    EXPECT_EQ(kitState().freeListPage, 0);
    {
      KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
      ASSERT_EQ(s.create(), ST_OK);
    }
    MWInterfaceStopKit();
    std::ifstream in(journal);
    EXPECT_EQ(in.good(), set);
    if (set) {
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_NE(text.find("MWInterfaceStartKit 0\n"), std::string::npos) << text;
      EXPECT_NE(text.find("MWInterfaceCreateModel 0\n"), std::string::npos) << text;
      EXPECT_NE(text.find("MWInterfaceDestroySession 0\n"), std::string::npos) << text;
    }
  }
  // A long LI_DIR is no trouble.
  setenv("LI_DIR", std::string(5000, 'd').c_str(), 1);
  ASSERT_EQ(MWInterfaceStartKit(), ST_OK);
  unsetenv("LI_DIR");
  EXPECT_EQ(kitState().messagesPath.size(), 5000 + std::strlen("/messages/english/diagnos"));
}

// The host sees the stock (and the visible tools) only while the draw flag is set; the lathe view
// type decides how much of the revolution it gets; a comparison colours the stock by bands.
TEST_F(MWInterface, DrawingGoesThroughTheHostWithTheDrawFlag) {
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  MWInterfaceSetVisibility(s.kit(), 3, 0);   // the stock alone
  RecordingHost host;
  EXPECT_EQ(MWInterfaceDraw(s.kit()), ST_OK);   // the session's mode; no draw flag
  EXPECT_TRUE(host.triangles.empty());
  MWInterfaceSetDrawFlag(1);
  MWInterfaceSetLatheViewType(0);
  ASSERT_EQ(MWInterfaceDraw(s.kit()), ST_OK);
  const size_t full = host.triangles.size();
  EXPECT_GT(full, 0u);
  // Every stock triangle lies on the bar's surface.
  for (const ShadedTriangle &t : host.triangles)
    for (const Point3 &p : {t.a, t.b, t.c}) {
      EXPECT_TRUE(std::fabs(std::hypot(p.x, p.y) - 20) < 0.1 || p.z < 1e-9 || p.z > 60 - 1e-9);
    }
  host.triangles.clear();
  MWInterfaceSetLatheViewType(2);
  ASSERT_EQ(MWInterfaceDraw(s.kit()), ST_OK);
  EXPECT_LT(host.triangles.size(), full * 3 / 4);
  EXPECT_GT(host.triangles.size(), full / 4);
  for (const ShadedTriangle &t : host.triangles) EXPECT_GE(t.a.y + t.b.y + t.c.y, -1e-9);
  MWInterfaceSetLatheViewType(0);
  host.triangles.clear();
  MWInterfaceSetDrawFlag(0);
  ASSERT_EQ(MWInterfaceDraw(s.kit()), ST_OK);
  EXPECT_TRUE(host.triangles.empty());
  // Modes.
  MWInterfaceSetExecuteMode(0);
  EXPECT_EQ(MWInterfaceDraw(s.kit()), 2);
  MWInterfaceSetExecuteMode(0x123456);
  EXPECT_EQ(MWInterfaceDraw(s.kit()), KIT_ERR_BAD_MODE);
  MWInterfaceSetExecuteMode(LI_EXECUTE_REN_MW_SHADED);
  EXPECT_EQ(MWInterfaceDraw(s.kit()), ST_OK);
}

TEST_F(MWInterface, ColoursAndTransparency) {
  KitStock s(STOCK_TURN_PROFILE, barProfile(20, 60));
  ASSERT_EQ(s.create(), ST_OK);
  const float stock[3] = {0.5f, 0.5f, 0.5f}, cut[3] = {1, 0.5f, 0}, tool[3] = {0, 0, 1}, clash[3] = {1, 0, 0},
              holder[3] = {0.2f, 0.2f, 0.2f};
  struct Case {
    int level;
    int transparency;
  };
  for (const Case &c : {Case{0, 100}, Case{3, 81}, Case{7, 56}, Case{16, 0}}) {
    SCOPED_TRACE(c.level);
    ASSERT_EQ(MWInterfaceSetCutColors(7, c.level, stock, cut, tool, clash, holder, s.kit()), ST_OK);
    EXPECT_EQ(s.kit()->stockSolid->shader.transparency, c.transparency);
  }
  // One colour set per key beside the default one.
  EXPECT_EQ(ringCount(s.kit()->colourSets), 2);
  EXPECT_EQ(s.kit()->toolSolid->cutMaterial.r, 1.0f);
  EXPECT_EQ(s.kit()->holderSolid->shader.r, 0.2f);
  EXPECT_EQ(MWInterfaceSetCutColors(7, 0, stock, cut, tool, clash, holder, nullptr), ST_NULL_REF);
  MWInterfaceSetVisibility(s.kit(), 0, 0);
  EXPECT_EQ(s.kit()->holderSolid->visible, 0);
  EXPECT_EQ(s.kit()->toolSolid->visible, 1);
  MWInterfaceSetVisibility(s.kit(), 3, 1);
  EXPECT_EQ(s.kit()->toolSolid->visible, 0);
}

// The placeholder and turning solids: insert across -w/2 .. w/2, holder -2.25w .. w/4 for forward
// tools and -w/4 .. 2.25w for backward ones; the insert's nose centre at the reference point.
TEST_F(MWInterface, TurningSolidsAcrossThePlane) {
  for (int orientation : {TURN_ORIENT_OD_FORWARD, TURN_ORIENT_OD_BACKWARD, TURN_ORIENT_ID_FORWARD,
                          TURN_ORIENT_ID_BACKWARD}) {
    SCOPED_TRACE(orientation);
    TurnTool *t = nullptr;
    ASSERT_EQ(ttoolCreate("CNMG", 0.8, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, orientation, 0, TURN_INSERT_DIAMOND,
                          &t),
              ST_OK);
    KitPrimitive *insert = MWInterfaceCreateTurningTool(orientation >= 2 ? 1 : 0, t, t->outline);
    KitPrimitive *holder = MWInterfaceCreateTurningHolder(orientation >= 2 ? 1 : 0, t, t->outline);
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(holder, nullptr);
    EXPECT_DOUBLE_EQ(insert->yFrom, -2.38);
    EXPECT_DOUBLE_EQ(insert->yTo, 2.38);
    const bool backward = orientation == 1 || orientation == 3;
    EXPECT_DOUBLE_EQ(holder->yFrom, backward ? -4.76 / 4 : -2.25 * 4.76);
    EXPECT_DOUBLE_EQ(holder->yTo, backward ? 2.25 * 4.76 : 4.76 / 4);
    // Every outline point keeps at least the nose radius from the reference point.
    double nearest = 1e9;
    for (size_t i = 0; i + 1 < insert->outline.size(); i += 2)
      nearest = std::min(nearest, std::hypot(insert->outline[i], insert->outline[i + 1]));
    EXPECT_NEAR(nearest, 0.8, 0.011);
    kitPrimitiveFree(&insert);
    kitPrimitiveFree(&holder);
    ttoolFree(&t);
  }
  EXPECT_EQ(MWInterfaceCreateHolderSolid(1e-15, 0, 1), nullptr);
  EXPECT_EQ(MWInterfaceCreateHolderSolid(2, 0, 0), nullptr);
}

// The stock compared with itself lies within the tolerance everywhere: the drawing takes the
// colour of the middle band; the comparison ends with the part solid gone.
TEST_F(MWInterface, ComparisonColoursTheStockByBands) {
  Trace *profile = xzTrace({{0, 0}, {20, 0}, {20, 60}, {0, 60}});
  TraceList regions = nullptr;
  ASSERT_EQ(traceListAppendTrace(profile, &regions), ST_OK);
  Stock *stock = nullptr;
  ASSERT_EQ(stockCreate(1, STOCK_TURN_PROFILE, nullptr, nullptr, nullptr, nullptr, &regions, nullptr, "", &stock),
            ST_OK);
  traceFreeList(&regions);
  stock->model = static_cast<CutSimModel *>(std::calloc(1, sizeof(CutSimModel)));
  stock->model->kind = CUTSIM_SOLID;
  stock->model->verifyMode = 1;
  ASSERT_EQ(MWInterfaceCreateModel(1, 5, nullptr, stock, stock->model), ST_OK);
  KitModel *kit = stock->model->kit;
  EXPECT_EQ(MWInterfaceComparePartStock(0.1, nullptr, stock), ST_NULL_REF);
  ASSERT_EQ(MWInterfaceComparePartStock(0.1, stock->geometry, stock), ST_OK);
  ASSERT_NE(kit->partSolid, nullptr);
  struct ColourHost : RecordingHost {
    std::vector<std::array<int, 3>> colours;
    void drawShadedTriangle(const Point3 *a, const Point3 *b, const Point3 *c) override {
      colours.push_back(color);
      RecordingHost::drawShadedTriangle(a, b, c);
    }
  } host;
  MWInterfaceSetVisibility(kit, 3, 0);
  MWInterfaceSetStockColor(2, 0, 1, 0, kit);
  MWInterfaceSetDrawFlag(1);
  ASSERT_EQ(MWInterfaceDraw(kit), ST_OK);
  ASSERT_FALSE(host.colours.empty());
  for (const auto &c : host.colours) EXPECT_EQ(c, (std::array<int, 3>{0, 255, 0}));
  MWInterfaceEndComparison(kit);
  EXPECT_EQ(kit->partSolid, nullptr);
  EXPECT_EQ(kitState().executeMode, LI_EXECUTE_REN_VI_HYBRID);
  MWInterfaceSetDrawFlag(0);
  stockFree(&stock);
}
