// Roughing regions of the levels judged against the two families of sections they are built
// from: the material side (stock or the previous tool) and the part side (the current tool).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/status.h"
#include "machining/stock.h"
#include "milling/SBuff.h"
#include "milling/TAHScan.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "support/mill_job.h"
#include "support/proj_part.h"
#include "support/trace_build.h"
#include "trace/trace.h"
#include "trace/trace_join.h"
#include "trace/tracegraph.h"

namespace {

using testsupport::addRectangle;
using testsupport::boxTriangles;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::reversedOf;
using testsupport::tracesOf;
using testsupport::Triangle3;

constexpr double kTol = 0.01;

struct ProjFree {
  void operator()(Proj *p) const { projFree(&p); }
};

// A part and a tool with their projection object.
struct Side {
  testsupport::PartPtr part;
  testsupport::MillToolPtr tool;
  std::unique_ptr<Proj, ProjFree> proj;
  Side(const std::vector<Triangle3> &triangles, double diameter)
      : part(testsupport::meshPart(triangles)), tool(testsupport::standardMillTool(diameter, 0.0)) {
    Proj *p = nullptr;
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, kTol, kTol, 0.0, tool.get(), part.get(), &p), ST_OK);
    proj.reset(p);
  }
};

struct Buffer {
  SBuff *b = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~Buffer() { SBuffFree(&b); }
};

struct Levels {
  BsList ring = nullptr;
  explicit Levels(const std::vector<double> &zs) {
    for (double z : zs) {
      auto *record = bslistNewRecord<PassRecord>();
      record->z = z;
      bslistAppend(record, &ring);
    }
  }
  ~Levels() { taftraceFreePassList(&ring); }
  std::vector<PassRecord *> records() const { return bslistRecords<PassRecord>(ring); }
};

// A square boss [-a, a]^2 of height h on the plate [-p, p]^2.
std::vector<Triangle3> bossOnPlate(double a, double h, double p) {
  std::vector<Triangle3> t = boxTriangles(-a, -a, 0, a, a, h);
  addRectangle(t, -p, a, p, p, 0);
  addRectangle(t, -p, -p, p, -a, 0);
  addRectangle(t, -p, -a, -a, a, 0);
  addRectangle(t, a, -a, p, a, 0);
  return t;
}

// Signed XY distance from the square [-a, a]^2 (negative inside).
double squareDistance(double a, double x, double y) {
  const double dx = std::fabs(x) - a, dy = std::fabs(y) - a;
  if (dx <= 0 && dy <= 0) return std::max(dx, dy);
  return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

Stock stockBox(double half, double top) {
  Stock stock{};
  stock.box = BBox{-half, -half, 0.0, half, half, top};
  return stock;
}

// A boss in a block stock: at every level below the boss top a ring between the stock's and the
// boss's sections (points flagged by origin, none inside the boss's section); above the boss the
// stock's section alone.
TEST(TAHScanRoughingSections, BossInABlockGivesARingAtEveryLevel) {
  const double a = 4.0, h = 8.0, half = 20.0, R = 2.0;
  Side part(bossOnPlate(a, h, 30.0), 2 * R);
  Side stockSide(boxTriangles(-half, -half, 0, half, half, 10.0), 2 * R);
  Stock stock = stockBox(half, 10.0);
  Buffer buffer, firstBuffer;
  Levels levels({9.0, 6.0, 4.0, 2.0});
  ASSERT_EQ(TAHScanRoughingSections(0, &stock, 0, 0.3, 1.0, part.proj.get(), buffer.b, stockSide.proj.get(),
                                    firstBuffer.b, nullptr, levels.ring),
            ST_OK);
  for (PassRecord *level : levels.records()) {
    SCOPED_TRACE(level->z);
    const bool aboveBoss = level->z > h;
    ASSERT_EQ(bslistCount(level->loops), aboveBoss ? 1 : 2);
    EXPECT_EQ(level->extraLoops, nullptr);
    int onStock = 0, onBoss = 0;
    for (Trace *loop : tracesOf(level->loops)) {
      EXPECT_TRUE(traceIsClosedXY(loop));
      for (const P &p : pointsOf(loop)) {
        EXPECT_NEAR(p.z, level->z, 1e-9);
        const double fromBoss = squareDistance(a, p.x, p.y), fromStock = squareDistance(half, p.x, p.y);
        EXPECT_GT(fromBoss, R - 3 * kTol) << p;   // never inside the part's section
        if (p.flags & 1) {
          ++onBoss;
          EXPECT_NEAR(fromBoss, R, 3 * kTol) << p;
        } else {
          ++onStock;
          EXPECT_NEAR(fromStock, R, 3 * kTol) << p;
        }
      }
    }
    EXPECT_GT(onStock, 0);
    EXPECT_EQ(onBoss > 0, !aboveBoss);
  }
}

// Re-roughing after a larger tool: the regions lie between the larger tool's section and the
// smaller tool's, nowhere the larger tool's centre could reach.
TEST(TAHScanRoughingSections, ReRoughingLeavesOnlyWhatTheLargerToolCouldNotReach) {
  const double a = 5.0, h = 8.0, Rsmall = 1.5, Rlarge = 4.0;
  const auto triangles = bossOnPlate(a, h, 30.0);
  Side current(triangles, 2 * Rsmall), previous(triangles, 2 * Rlarge);
  Stock stock = stockBox(25.0, h);
  Buffer buffer;
  Levels levels({6.0, 3.0});
  ASSERT_EQ(TAHScanRoughingSections(1, &stock, 0, 0.25, 1.0, current.proj.get(), buffer.b, previous.proj.get(),
                                    buffer.b, nullptr, levels.ring),
            ST_OK);
  for (PassRecord *level : levels.records()) {
    SCOPED_TRACE(level->z);
    ASSERT_EQ(bslistCount(level->loops), 2);
    for (Trace *loop : tracesOf(level->loops))
      for (const P &p : pointsOf(loop)) {
        const double d = squareDistance(a, p.x, p.y);
        EXPECT_GT(d, Rsmall - 3 * kTol) << p;
        EXPECT_LT(d, Rlarge + 3 * kTol) << p;
        EXPECT_NEAR(d, (p.flags & 1) ? Rsmall : Rlarge, 3 * kTol) << p;
      }
  }
}

// The machining region: wholly outside the grown stock box -34; outside the part's box but in
// the stock the material sections alone, bounded by the region, make the regions.
TEST(TAHScanRoughingSections, RegionOutsideTheStockOrBesideThePart) {
  const double half = 40.0;
  Side part(bossOnPlate(4.0, 8.0, 10.0), 4.0);
  Side stockSide(boxTriangles(-half, -half, 0, half, half, 10.0), 4.0);
  Stock stock = stockBox(half, 10.0);
  Buffer buffer;
  {
    testsupport::OwnedRegion far(testsupport::rectOf(100, -5, 110, 5));
    Levels levels({5.0});
    EXPECT_EQ(TAHScanRoughingSections(0, &stock, 0, 0.4, 1.0, part.proj.get(), buffer.b, stockSide.proj.get(),
                                      buffer.b, &far.node, levels.ring),
              TAHSCAN_ST_REGION_OUTSIDE);
    EXPECT_EQ(levels.records()[0]->loops, nullptr);
  }
  testsupport::OwnedRegion beside(testsupport::rectOf(25, -5, 35, 5));
  Levels levels({5.0, 2.0});
  ASSERT_EQ(TAHScanRoughingSections(0, &stock, 0, 0.4, 1.0, part.proj.get(), buffer.b, stockSide.proj.get(),
                                    buffer.b, &beside.node, levels.ring),
            ST_OK);
  for (PassRecord *level : levels.records()) {
    SCOPED_TRACE(level->z);
    ASSERT_EQ(bslistCount(level->loops), 1);
    for (const P &p : pointsOf(tracesOf(level->loops)[0])) {
      EXPECT_NEAR(p.z, level->z, 1e-9);
      EXPECT_GE(p.x, 25 - 1e-6);
      EXPECT_LE(p.x, 35 + 1e-6);
      EXPECT_LE(std::fabs(p.y), 5 + 1e-6);
    }
  }
}

TEST(TAHScanRoughingSections, MissingInputs) {
  Side part(bossOnPlate(4.0, 8.0, 10.0), 4.0);
  Stock stock = stockBox(20, 10);
  Buffer buffer;
  Levels levels({5.0});
  EXPECT_EQ(TAHScanRoughingSections(0, &stock, 0, 0.4, 1, nullptr, buffer.b, part.proj.get(), buffer.b, nullptr,
                                    levels.ring),
            ST_NULL_REF);
  EXPECT_EQ(TAHScanRoughingSections(0, &stock, 0, 0.4, 1, part.proj.get(), nullptr, part.proj.get(), buffer.b,
                                    nullptr, levels.ring),
            ST_NULL_REF);
  EXPECT_EQ(TAHScanRoughingSections(0, &stock, 0, 0.4, 1, part.proj.get(), buffer.b, nullptr, buffer.b, nullptr,
                                    levels.ring),
            ST_BAD_ARGS);
  EXPECT_EQ(TAHScanRoughingSections(0, nullptr, 0, 0.4, 1, part.proj.get(), buffer.b, part.proj.get(), buffer.b,
                                    nullptr, levels.ring),
            ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------

std::vector<P> flagged(std::vector<P> points, int flags) {
  for (P &p : points) p.flags = flags;
  return points;
}

// Material pieces survive outside the part's loops, part pieces inside the material's loops.
TEST(TAHScanClipAgainst, KeepsThePiecesThatBoundTheRegionToCut) {
  const struct {
    const char *name;
    std::vector<P> current, first;
    int currentLeft, firstLeft;
  } cases[] = {
      // The part's loops run with the part on their right (clockwise), the material's with it on
      // their left (counter-clockwise).
      {"overlapping", flagged(reversedOf(testsupport::rectOf(0, 0, 10, 10)), 1),
       flagged(testsupport::rectOf(5, 2, 15, 8), 2), 1, 1},
      {"part inside material", flagged(reversedOf(testsupport::rectOf(4, 4, 6, 6)), 1),
       flagged(testsupport::rectOf(0, 0, 10, 10), 2), 1, 1},
      {"apart", flagged(reversedOf(testsupport::rectOf(0, 0, 2, 2)), 1), flagged(testsupport::rectOf(5, 5, 9, 9), 2),
       0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TraceList current = testsupport::listOf({c.current}), first = testsupport::listOf({c.first});
    ASSERT_EQ(TAHScanClipAgainst(&current, &first), ST_OK);
    EXPECT_EQ(bslistCount(current), c.currentLeft);
    EXPECT_EQ(bslistCount(first), c.firstLeft);
    // Material pieces lie outside the part's square, part pieces inside the material's.
    auto inside = [](const std::vector<P> &sq, const P &p, double margin) {
      return p.x > sq[0].x + margin && p.x < sq[2].x - margin && p.y > sq[0].y + margin && p.y < sq[2].y - margin;
    };
    for (Trace *t : tracesOf(first))
      for (const P &p : pointsOf(t)) EXPECT_FALSE(inside(c.current, p, 1e-9)) << p;
    for (Trace *t : tracesOf(current))
      for (const P &p : pointsOf(t)) EXPECT_TRUE(inside(c.first, p, -1e-9)) << p;
    // Together they close the region.
    TraceList all = current;
    bslistAppendList(first, &all);
    ASSERT_EQ(tracegraphChainList(1e-6, 1, &all), ST_OK);
    for (Trace *t : tracesOf(all)) EXPECT_TRUE(traceIsClosedXY(t));
    traceFreeList(&all);
  }
  TraceList none = nullptr, one = testsupport::listOf({testsupport::rectOf(0, 0, 1, 1)});
  EXPECT_EQ(TAHScanClipAgainst(&none, &one), ST_OK);
  EXPECT_EQ(bslistCount(one), 1);
  traceFreeList(&one);
}

// The stock-side offset moves the stock-side runs to their right and keeps the part side.
TEST(TAHScanOffsetSection, MovesOnlyTheStockSide) {
  const double d = 1.5;
  // Counter-clockwise square: the right of travel is outside.
  std::vector<P> mixed = testsupport::rectOf(0, 0, 10, 10);
  for (P &p : mixed) p.flags = p.y == 0 ? 1 : 2;
  const struct {
    const char *name;
    std::vector<P> loop;
    bool offset;
  } cases[] = {
      {"part side only", flagged(testsupport::rectOf(0, 0, 10, 10), 1), false},
      {"stock side only", flagged(testsupport::rectOf(0, 0, 10, 10), 2), true},
      {"both sides", mixed, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::OwnedTrace loop(c.loop);
    Trace *offset = nullptr;
    ASSERT_EQ(TAHScanOffsetSection(kTol / 2, d, loop.t, &offset), ST_OK);
    ASSERT_EQ(offset != nullptr, c.offset);
    if (!offset) continue;
    testsupport::OwnedTrace owned(offset);
    EXPECT_TRUE(traceIsClosedXY(offset));
    for (const P &p : pointsOf(offset)) {
      const double from = squareDistance(5, p.x - 5, p.y - 5);
      if ((p.flags & 3) == 1) {
        EXPECT_NEAR(p.y, 0.0, 1e-9) << p;   // the part side stays
      } else {
        EXPECT_EQ(p.flags & 3, 2);
        if (!(p.flags & TRACE_POINT_ARC)) {
          EXPECT_NEAR(from, d, 2 * kTol) << p;
        }
      }
    }
  }
}

// A stock-side offset is discarded when it would cross a neighbour, take another loop inside it,
// or gouge the part; otherwise it replaces the loop.
TEST(TAHScanOffsetSections, DiscardsOffsetsThatCrossContainOrGouge) {
  const double d = 3.0;
  const struct {
    const char *name;
    std::vector<std::vector<P>> neighbours;   // flagged 1: never offset themselves
    bool wallBeside;
    bool replaced;
  } cases[] = {
      {"free", {}, false, true},
      {"crosses a neighbour", {flagged(testsupport::rectOf(12, 0, 20, 10, 5), 1)}, false, false},
      {"takes a loop inside", {flagged(testsupport::rectOf(11, 4, 12, 5, 5), 1)}, false, false},
      {"gouges", {}, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Triangle3> t;
    addRectangle(t, -30, -30, 30, 30, 0.0);
    if (c.wallBeside) {
      auto wall = boxTriangles(13.5, -5, 0, 20, 15, 8);
      t.insert(t.end(), wall.begin(), wall.end());
    }
    Side part(t, 2.0);
    Levels levels({5.0});
    PassRecord *level = levels.records()[0];
    std::vector<std::vector<P>> loops{flagged(testsupport::rectOf(0, 0, 10, 10, 5), 2)};
    loops.insert(loops.end(), c.neighbours.begin(), c.neighbours.end());
    level->loops = testsupport::listOf(loops);
    Trace *before = tracesOf(level->loops)[0];
    const auto original = pointsOf(before);
    ASSERT_EQ(TAHScanOffsetSections(kTol / 2, d, part.proj.get(), levels.ring), ST_OK);
    Trace *after = tracesOf(level->loops)[0];
    if (c.replaced) {
      double worst = 0;
      for (const P &p : pointsOf(after)) worst = std::max(worst, std::fabs(squareDistance(5, p.x - 5, p.y - 5) - d));
      EXPECT_LT(worst, 2 * kTol);
    } else {
      EXPECT_EQ(pointsOf(after), original);
    }
    for (size_t i = 1; i < loops.size(); ++i) EXPECT_EQ(pointsOf(tracesOf(level->loops)[i]), loops[i]);
  }
}

}  // namespace
