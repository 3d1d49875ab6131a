/*
 * Creates turning inserts from their dimensions and checks what comes out: a closed outline, a
 * copy of it without arcs, a nose centre and a binary record of fixed size. One table with an
 * insert of each kind feeds the parameterized tests and is also picked from by index, so its rows
 * must keep their order. Outlines are rings, which a helper flattens into vectors whose last point
 * repeats the first. Expected corners are worked out by trigonometry in the tests. Creation reads
 * a shared tolerance in slot 7, so tests that change it hold a guard that puts it back.
 */
#include "machining/ttool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/bs.h"
#include "core/status.h"
#include "trace/trace_arc.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

// Pi / 180, to turn degrees into the radians that the trigonometric functions take.
constexpr double kDeg = 0.017453292519943295;

// One argument set for ttoolCreate and ttoolUpdate. Dimensions that a kind does not use stay 0.
// The label becomes the tool's name and also the name of the parameterized test, so in the table
// it must be unique and hold only letters, digits or underscores.
struct Dims {
  const char *label;
  int kind;
  double r, d, thick, tl, tw, len, w, nose, chamfer, angle, relief, lead;
  int orientation, programPoint;
};

// One sound insert of every kind.
const Dims kInserts[] = {
    {"circular", 31, 0.25, 0, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"diamond", 32, 0.0312, 0.5, 0.1, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0},
    {"triangle", 33, 0.0312, 0.5, 0.1, 0, 0, 0, 0, 0, 0, 60, 0, 30, 0, 0},
    {"trigon", 34, 0.0156, 0.5, 0.1, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0},
    {"square", 35, 0.0312, 0, 0.1, 0, 0, 0.5, 0, 0, 0, 90, 0, 0, 0, 0},
    {"rectangle", 36, 0.0312, 0, 0.1, 0, 0, 0.75, 0.5, 0, 0, 90, 0, 0, 0, 0},
    {"parallelogram", 37, 0.0312, 0, 0.1, 0, 0, 0.75, 0.5, 0, 0, 55, 5, 30, 1, 0},
    {"ltthread", 41, 0.01, 0, 0.1, 0, 0.2, 0.6, 0, 0, 0, 60, 0, 0, 0, 0},
    {"kthread", 42, 0.01, 0, 0.1, 0, 0, 0.6, 0.3, 0, 0, 60, 0, 0, 0, 0},
    {"groove", 43, 0.015, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0, 0, 0, 0, 0, 0, 0},
    {"groovechamfer", 44, 0.015, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0, 15, 0, 0, 0, 0, 0},
    {"grooveangle", 45, 0.01, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0.05, 0, 60, 0, 0, 0, 0},
    {"grooveradius", 46, 0.08, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0, 0, 0, 0, 0, 0, 0},
    {"grooveround", 47, 0.08, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0, 0, 0, 0, 0, 0, 0},
    {"partoff", 48, 0, 0, 0.1, 0, 0, 1.0, 0.125, 0, 0, 0, 0, 0, 0, 2},
};

// gtest finds this overload by argument lookup and prints the label in failures in place of the
// raw bytes of the struct.
void PrintTo(const Dims &d, std::ostream *os) { *os << d.label; }

// Passes the fields in the order of the C function, in which the kind comes last and not second as
// in Dims. Ten neighbouring arguments are doubles, so a swapped pair would still compile.
int create(const Dims &v, TurnTool **out) {
  return ttoolCreate(v.label, v.r, v.d, v.thick, v.tl, v.tw, v.len, v.w, v.nose, v.chamfer, v.angle, v.relief,
                     v.lead, v.orientation, v.programPoint, v.kind, out);
}

int update(const Dims &v, TurnTool **tool) {
  return ttoolUpdate(v.label, v.r, v.d, v.thick, v.tl, v.tw, v.len, v.w, v.nose, v.chamfer, v.angle, v.relief,
                     v.lead, v.orientation, v.programPoint, v.kind, tool);
}

// Walks the ring once from its first node and copies the points, so the result stays usable after
// the trace is gone. A null trace or an empty ring gives an empty vector. The closing point is a
// node of its own: a sharp insert with four corners yields five points.
std::vector<TracePoint> pointsOf(const Trace *trace) {
  std::vector<TracePoint> out;
  if (!trace || !trace->used) return out;
  const auto *first = static_cast<const RingNode *>(trace->used);
  const RingNode *node = first;
  do {
    out.push_back(*static_cast<const TracePoint *>(node->data));
    node = node->next;
  } while (node != first);
  return out;
}

// Slot 7 is shared by the whole process, so a value left behind would change the outlines made by
// later tests. It is restored on every way out of a test, including a failed ASSERT.
struct ToleranceGuard {
  double saved = 0;
  ToleranceGuard() { bsGetTolerance(7, &saved); }
  ~ToleranceGuard() { bsSetTolerance(7, saved); }
};

struct ToolGuard {
  TurnTool *tool = nullptr;
  // ttoolFree answers ST_BAD_ARGS for a null tool, so the guard asks first. As ttoolFree also
  // clears the pointer, a test may free the tool early without a second release here.
  ~ToolGuard() {
    if (tool) ttoolFree(&tool);
  }
};

std::string dataPath(const char *name) { return std::string(SPINDARA_TEST_DATA) + "/turning/" + name; }

// A file that cannot be opened gives an empty string and no error, so callers have to check the
// size.
std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string writeToString(const TurnTool *tool) {
  FILE *f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(ttoolWrite(f, tool), ST_OK);
  // The stream began empty, so its position after the write is the length of the record.
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  // C requires a repositioning between writing and reading the same stream; it also brings the
  // read back to the start of the record.
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

// Returns the status unchecked so that damaged records can go through the same path as good ones.
int readFromString(const std::string &bytes, TurnTool **out) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  const int status = ttoolRead(5.2, f, out);
  std::fclose(f);
  return status;
}

// Compares flags and coordinates exactly, because both traces are expected to come from the same
// calculation or the same bytes. The size check comes first, since the loop indexes both vectors
// by the length of one.
void expectSameTrace(const Trace *a, const Trace *b) {
  const auto pa = pointsOf(a), pb = pointsOf(b);
  ASSERT_EQ(pa.size(), pb.size());
  for (size_t i = 0; i < pa.size(); ++i) {
    EXPECT_EQ(pa[i].flags, pb[i].flags) << i;
    EXPECT_EQ(pa[i].x, pb[i].x) << i;
    EXPECT_EQ(pa[i].y, pb[i].y) << i;
  }
}

// The cross product of the offset and the direction, divided by the direction's length. The
// direction need not be a unit vector: for the point (0, 1) and the direction (2, 0) from the
// origin it is 2 / 2 = 1. A zero direction would divide by zero.
double distanceToLine(double px, double py, double ax, double ay, double dx, double dy) {
  return std::fabs((px - ax) * dy - (py - ay) * dx) / std::hypot(dx, dy);
}

class TurnToolKinds : public testing::TestWithParam<Dims> {};

TEST_P(TurnToolKinds, OutlineIsClosedCounterClockwiseAndLinearCopyHasNoArcs) {
  const Dims &v = GetParam();
  ToolGuard g;
  const int before = TRINextStamp();
  ASSERT_EQ(create(v, &g.tool), ST_OK);
  TurnTool *t = g.tool;
  EXPECT_EQ(t->insertKind, v.kind);
  EXPECT_STREQ(t->name, v.label);
  // Creation must draw its stamp from the same counter as TRINextStamp, and after the value taken
  // above.
  EXPECT_GT(t->stamp, before);
  ASSERT_NE(t->outline, nullptr);
  ASSERT_NE(t->linearOutline, nullptr);
  EXPECT_TRUE(traceIsClosed(t->outline));
  int orientation = 0;
  ASSERT_EQ(traceGetOrientation(t->outline, &orientation), ST_OK);
  // 1 stands for counter-clockwise, which means that the inside lies to the left of each edge.
  EXPECT_EQ(orientation, 1);
  EXPECT_FALSE(traceHasArcs(t->linearOutline));
  for (const TracePoint &p : pointsOf(t->outline)) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(p.z, 0.0);
  }
  // The nose centre lies inside the outline's box.
  BBox box;
  bsInitBox(&box);
  traceGetBBox(t->outline, &box);
  EXPECT_GE(t->noseCentreX, box.minX - 1e-9);
  EXPECT_LE(t->noseCentreX, box.maxX + 1e-9);
  EXPECT_GE(t->noseCentreY, box.minY - 1e-9);
  EXPECT_LE(t->noseCentreY, box.maxY + 1e-9);
}

TEST_P(TurnToolKinds, WrittenRecordReadsBackWithStampOutlineAndSameBytes) {
  const Dims &v = GetParam();
  ToolGuard a, b;
  ASSERT_EQ(create(v, &a.tool), ST_OK);
  // These fields are not arguments of ttoolCreate, so they are set by hand to see that the record
  // carries them too. The two reserved values cover a positive and a negative number.
  a.tool->toolNumber = 7;
  a.tool->offsetRegister = 3;
  a.tool->cutcomRegister = 4;
  a.tool->coolant = 1;
  std::strcpy(a.tool->comments, "finish insert");
  std::strcpy(a.tool->materialName, "Carbide");
  a.tool->reserved1 = 11;
  a.tool->reserved2 = -12;
  std::strcpy(a.tool->userToolFile, "kept.txt");
  const std::string bytes = writeToString(a.tool);
  ASSERT_EQ(bytes.size(), size_t(TTOOL_FILE_RECORD_SIZE));
  // If the reader drew a fresh stamp instead of taking the stored one, the comparison below would
  // now fail.
  TRINextStamp();   // the counter has moved on since the write
  ASSERT_EQ(readFromString(bytes, &b.tool), ST_OK);
  EXPECT_EQ(b.tool->stamp, a.tool->stamp);
  EXPECT_EQ(b.tool->reserved1, 11);
  EXPECT_EQ(b.tool->reserved2, -12);
  EXPECT_STREQ(b.tool->userToolFile, "kept.txt");
  EXPECT_EQ(b.tool->noseCentreX, a.tool->noseCentreX);
  EXPECT_EQ(b.tool->noseCentreY, a.tool->noseCentreY);
  expectSameTrace(a.tool->outline, b.tool->outline);
  expectSameTrace(a.tool->linearOutline, b.tool->linearOutline);
  // Writing the tool that was read back covers the fields not compared one by one above.
  EXPECT_EQ(writeToString(b.tool), bytes);
}

INSTANTIATE_TEST_SUITE_P(AllInserts, TurnToolKinds, testing::ValuesIn(kInserts),
                         [](const testing::TestParamInfo<Dims> &p) { return std::string(p.param.label); });

TEST(TurnTool, SharpDiamondKeepsItsFourCornersAndStartsAtTheOrigin) {
  ToolGuard g;
  ASSERT_EQ(ttoolCreate("d", 0, 0.5, 0.1, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, 32, &g.tool), ST_OK);
  const auto pts = pointsOf(g.tool->outline);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts[0].x, 0.0);
  EXPECT_EQ(pts[0].y, 0.0);
  const double half = 40 * kDeg;
  // With an inscribed radius of 0.25 and a tip angle of 80 degrees, the side is 0.25 / (sin 40 *
  // cos 40), about 0.508, and the long diagonal is 0.5 / sin 40, about 0.778. The lead angle of 5
  // degrees turns the insert, so the corners lie at 5, 5 + 40 = 45 and 5 + 80 = 85 degrees from
  // the tip at the origin.
  const double s = 0.25 / (std::sin(half) * std::cos(half)), diag = 0.5 / std::sin(half);
  EXPECT_NEAR(pts[1].x, s * std::cos(5 * kDeg), 1e-12);
  EXPECT_NEAR(pts[1].y, s * std::sin(5 * kDeg), 1e-12);
  EXPECT_NEAR(pts[2].x, diag * std::cos(45 * kDeg), 1e-12);
  EXPECT_NEAR(pts[3].y, s * std::sin(85 * kDeg), 1e-12);
  for (const TracePoint &p : pts) EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(g.tool->noseCentreX, 0.0);
  EXPECT_EQ(g.tool->noseCentreY, 0.0);
}

TEST(TurnTool, RoundedTipArcIsCentredOnTheNoseAtTipRadiusFromBothEdges) {
  ToolGuard g;
  const double r = 0.0312;
  ASSERT_EQ(ttoolCreate("d", r, 0.5, 0.1, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, 32, &g.tool), ST_OK);
  const TurnTool *t = g.tool;
  // Both flanks start at the origin, at 5 and 85 degrees. A centre at distance r from each of them
  // is the centre of the circle that touches both.
  EXPECT_NEAR(distanceToLine(t->noseCentreX, t->noseCentreY, 0, 0, std::cos(5 * kDeg), std::sin(5 * kDeg)), r, 1e-12);
  EXPECT_NEAR(distanceToLine(t->noseCentreX, t->noseCentreY, 0, 0, std::cos(85 * kDeg), std::sin(85 * kDeg)), r,
              1e-12);
  TraceSegment seg{};
  // The outline begins with the nose arc, so its first segment is the one to measure.
  ASSERT_EQ(traceGetFirstSegment(0.0, t->outline, &seg), ST_OK);
  ASSERT_EQ(seg.kind, TRACE_SEG_ARC);
  Point3 centre{};
  ASSERT_EQ(traceGetArcCenter(seg.p0, seg.p1, seg.p2, &centre), ST_OK);
  EXPECT_NEAR(centre.x, t->noseCentreX, 1e-9);
  EXPECT_NEAR(centre.y, t->noseCentreY, 1e-9);
  // Four convex corners, four arcs of radius r.
  int arcs = 0;
  // Each arc has one flagged point, so counting the flags counts the arcs.
  for (const TracePoint &p : pointsOf(t->outline))
    if (p.flags & TRACE_POINT_ARC) {
      ++arcs;
    }
  EXPECT_EQ(arcs, 4);
}

// Applies to the kinds whose nose centre is also the centre of the first arc. The groove row fits
// because its program point is 0; with another program point the nose moves away from the left
// corner while the outline stays.
TEST(TurnTool, TipArcOfEveryRoundedKindIsCentredOnTheNose) {
  for (const Dims &v : kInserts) {
    if (v.kind == 31 || v.kind == 42 || v.kind >= 46) continue;   // their nose is set apart
    ToolGuard g;
    ASSERT_EQ(create(v, &g.tool), ST_OK) << v.label;
    TraceSegment seg{};
    ASSERT_EQ(traceGetFirstSegment(0.0, g.tool->outline, &seg), ST_OK);
    ASSERT_EQ(seg.kind, TRACE_SEG_ARC) << v.label;
    Point3 centre{};
    traceGetArcCenter(seg.p0, seg.p1, seg.p2, &centre);
    EXPECT_NEAR(centre.x, g.tool->noseCentreX, 1e-9) << v.label;
    EXPECT_NEAR(centre.y, g.tool->noseCentreY, 1e-9) << v.label;
    // The middle point of the segment lies on the arc, so its distance from the centre is the
    // radius.
    EXPECT_NEAR(std::hypot(seg.p1->x - centre.x, seg.p1->y - centre.y), v.r, 1e-9) << v.label;
  }
}

// The circle touches the origin from above: its centre is at (0, 0.25) and the polygon starts at
// (0.25, 0.25). Each vertex must lie on the circle itself, and only the chords between them cut
// inside.
TEST(TurnTool, CircularInsertIsAChordPolygonAroundItsNose) {
  ToleranceGuard tg;
  ToolGuard g;
  ASSERT_EQ(ttoolCreate("c", 0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31, &g.tool), ST_OK);
  EXPECT_EQ(g.tool->noseCentreX, 0.0);
  EXPECT_EQ(g.tool->noseCentreY, 0.25);
  const auto pts = pointsOf(g.tool->outline);
  ASSERT_GT(pts.size(), 8u);
  EXPECT_NEAR(pts.front().x, 0.25, 1e-12);
  EXPECT_NEAR(pts.front().y, 0.25, 1e-12);
  for (const TracePoint &p : pts) {
    EXPECT_EQ(p.flags & TRACE_POINT_ARC, 0);
    EXPECT_NEAR(std::hypot(p.x, p.y - 0.25), 0.25, 1e-9);
  }
  for (size_t i = 1; i < pts.size(); ++i) {   // sagitta within the machining tolerance
    const double half = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y) / 2;
    // The sagitta is the radius minus the distance from centre to chord. With a radius of 0.25 and
    // a limit of 0.001, half a chord may be at most sqrt(0.25^2 - 0.249^2), about 0.0223. The test
    // expects 0.001 to be in force in slot 7 and does not set it.
    EXPECT_LE(0.25 - std::sqrt(0.25 * 0.25 - half * half), 0.001 + 1e-12);
  }
  TurnTool *none = nullptr;
  // A circle without a radius gives ST_FAILURE, not the ST_BAD_ARGS that other impossible
  // dimensions give.
  EXPECT_EQ(ttoolCreate("c", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31, &none), ST_FAILURE);
  EXPECT_EQ(none, nullptr);
}

// The tip angle of 35 is there to be ignored. The side is 0.5 * sqrt(3), about 0.866, and the
// third corner lies 60 degrees past the lead angle, at 10 + 60 = 70.
TEST(TurnTool, TriangleSideIsInscribedCircleTimesTheFixedFactorWhateverTipAngle) {
  ToolGuard g;
  ASSERT_EQ(ttoolCreate("t", 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 35, 10, 0, 0, 0, 33, &g.tool), ST_OK);
  const auto pts = pointsOf(g.tool->outline);
  ASSERT_EQ(pts.size(), 4u);
  const double side = 0.5 * 1.732050807568875;
  EXPECT_DOUBLE_EQ(pts[1].x, side * std::cos(10 * kDeg));
  EXPECT_DOUBLE_EQ(pts[1].y, side * std::sin(10 * kDeg));
  EXPECT_NEAR(pts[2].x, side * std::cos(70 * kDeg), 1e-15);
}

// The inscribed circle of 9 would show at once if it were used in place of the length 0.5. Without
// a lead angle the square is aligned with the axes, so its box has the size of its side.
TEST(TurnTool, SquareTakesItsSideFromLength) {
  ToolGuard g;
  ASSERT_EQ(ttoolCreate("s", 0, 9.0, 0, 0, 0, 0.5, 0, 0, 0, 90, 0, 0, 0, 0, 35, &g.tool), ST_OK);
  BBox box;
  bsInitBox(&box);
  traceGetBBox(g.tool->outline, &box);
  EXPECT_NEAR(box.maxX - box.minX, 0.5, 1e-12);
  EXPECT_NEAR(box.maxY - box.minY, 0.5, 1e-12);
}

TEST(TurnTool, KThreadStretchesAShortLengthToTwiceTheNoseHeightAndLTThreadDoesNot) {
  // The height of one pointed end, 0.15 / tan 30, about 0.26. Two ends need about 0.52, so the
  // K-thread length of 0.2 is raised to that, while the other insert's 0.8 is already longer and
  // is kept.
  const double hh = 0.15 / std::tan(30 * kDeg);   // half width 0.15, tip angle 60
  ToolGuard k, lt;
  ASSERT_EQ(ttoolCreate("k", 0, 0, 0, 0, 0, 0.2, 0.3, 0, 0, 60, 0, 0, 0, 0, 42, &k.tool), ST_OK);
  BBox box;
  bsInitBox(&box);
  traceGetBBox(k.tool->outline, &box);
  EXPECT_DOUBLE_EQ(box.maxY, 2 * hh);
  EXPECT_EQ(k.tool->noseCentreY, 0.0);   // tip radius 0
  ASSERT_EQ(ttoolCreate("lt", 0, 0, 0, 0, 0.3, 0.8, 0, 0, 0, 60, 0, 0, 0, 0, 41, &lt.tool), ST_OK);
  bsInitBox(&box);
  traceGetBBox(lt.tool->outline, &box);
  EXPECT_DOUBLE_EQ(box.maxY, 0.8);
  // The outline is centred on X = 0, so a width of 0.3 reaches 0.15.
  EXPECT_DOUBLE_EQ(box.maxX, 0.15);
}

// The nose centre is placed one tip radius above the point. A circle touching both flanks of a 60
// degree tip would be centred at 0.01 / sin 30 = 0.02, which is why this kind is left out where
// the first arc is compared with the nose.
TEST(TurnTool, KThreadNoseCentreIsOnTheAxisAtTipRadius) {
  ToolGuard g;
  ASSERT_EQ(ttoolCreate("k", 0.01, 0, 0, 0, 0, 0.6, 0.3, 0, 0, 60, 0, 0, 0, 0, 42, &g.tool), ST_OK);
  EXPECT_EQ(g.tool->noseCentreX, 0.0);
  EXPECT_EQ(g.tool->noseCentreY, 0.01);
}

// The program point has opposite effects in the two kinds. A groove keeps its outline and moves
// the nose: 0.015 at the left corner, 0.125 / 2 = 0.0625 in the middle, 0.125 - 0.015 = 0.11 at
// the right. A parting insert keeps its nose at the origin and shifts the outline left by 0, half
// or all of its width.
TEST(TurnTool, GrooveAndPartingProgramPoints) {
  struct Case {
    int kind, programPoint;
    double noseX, noseY, firstX;
  } cases[] = {
      {43, 0, 0.015, 0.015, 0.0}, {43, 1, 0.0625, 0.015, 0.0}, {43, 2, 0.11, 0.015, 0.0},
      {48, 0, 0.0, 0.0, 0.0},     {48, 1, 0.0, 0.0, -0.0625},  {48, 2, 0.0, 0.0, -0.125},
  };
  for (const Case &c : cases) {
    ToolGuard g;
    const double r = c.kind == 43 ? 0.015 : 0.5;   // a parting insert ignores its tip radius
    // The comparisons count as 0 or 1, so the sum picks a width of 0.375 for the groove and 0.125
    // for the parting insert.
    ASSERT_EQ(ttoolCreate("g", r, 0, 0, 0.4, 0.125, 1.0, 0.375 * (c.kind == 43) + 0.125 * (c.kind == 48), 0, 0, 0,
                          0, 0, 0, c.programPoint, c.kind, &g.tool),
              ST_OK);
    EXPECT_NEAR(g.tool->noseCentreX, c.noseX, 1e-15) << c.kind << "/" << c.programPoint;
    EXPECT_NEAR(g.tool->noseCentreY, c.noseY, 1e-15);
    const auto pts = pointsOf(g.tool->outline);
    EXPECT_NEAR(pts[0].x, c.firstX, 1e-15) << "outline starts at the left corner";
    if (c.kind == 48) {
      EXPECT_EQ(pts.size(), 5u);
      EXPECT_NEAR(pts[1].x, c.firstX + 0.125, 1e-15);
    }
  }
}

// The radius 0.08 is above half the tip width, 0.0625, as both kinds require. The nose centre sits
// one radius above the origin, so the arc reaches down to Y = 0.
TEST(TurnTool, GrooveRadiusAndRoundGiveTheSameOutline) {
  ToolGuard a, b;
  ASSERT_EQ(ttoolCreate("a", 0.08, 0, 0, 0.4, 0.125, 1.0, 0.375, 0, 0, 0, 0, 0, 0, 0, 46, &a.tool), ST_OK);
  ASSERT_EQ(ttoolCreate("b", 0.08, 0, 0, 0.4, 0.125, 1.0, 0.375, 0, 0, 0, 0, 0, 0, 0, 47, &b.tool), ST_OK);
  expectSameTrace(a.tool->outline, b.tool->outline);
  EXPECT_EQ(a.tool->noseCentreY, 0.08);
  // The nose arc passes through the origin, the lowest point of the insert.
  BBox box;
  bsInitBox(&box);
  traceGetBBox(a.tool->outline, &box);
  EXPECT_NEAR(box.minY, 0.0, 1e-12);
}

// For kinds 46 and 47 the radius has to span the tip: 0.05 is below 0.125 / 2 = 0.0625. The row
// without a radius has zero width as well, so that comparison alone would let it pass and the zero
// itself must be refused. Chamfers of 90 degrees either way have no finite tangent to take a
// height from.
TEST(TurnTool, ImpossibleGrooveAndChamferDimensionsAreRejected) {
  struct Case {
    const char *what;
    int kind;
    double r, tw, chamfer;
  } cases[] = {
      {"radius below half the width (46)", 46, 0.05, 0.125, 0},
      {"radius below half the width (47)", 47, 0.05, 0.125, 0},
      {"no radius", 46, 0.0, 0.0, 0},
      {"chamfer of 90 degrees", 44, 0.01, 0.125, 90},
      {"chamfer of -90 degrees", 44, 0.01, 0.125, -90},
  };
  for (const Case &c : cases) {
    TurnTool *t = nullptr;
    EXPECT_EQ(ttoolCreate("x", c.r, 0, 0, 0.4, c.tw, 1.0, 0.375, 0, c.chamfer, 0, 0, 0, 0, 0, c.kind, &t), ST_BAD_ARGS)
        << c.what;
    EXPECT_EQ(t, nullptr);
  }
  TurnTool *t = nullptr;   // a tip angle of 0 has no flanks
  EXPECT_EQ(ttoolCreate("x", 0.01, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, &t), ST_BAD_ARGS);
  EXPECT_EQ(t, nullptr);
}

// 38 falls in the gap between the insert kinds 37 and 41. It is reported as ST_NULL_REF, unlike
// bad dimensions of a known kind.
TEST(TurnTool, UnknownKindIsNotCreated) {
  TurnTool *t = nullptr;
  EXPECT_EQ(ttoolCreate("x", 0.01, 0.5, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0, 38, &t), ST_NULL_REF);
  EXPECT_EQ(t, nullptr);
}

TEST(TurnTool, FamiliesAndNullTools) {
  // The range runs past the known kinds at both ends. The comparisons turn into 0 or 1, so the
  // functions must return exactly 1 for a match and not merely something non-zero.
  for (int kind = 30; kind <= 49; ++kind) {
    TurnTool t{};
    t.insertKind = kind;
    EXPECT_EQ(ttoolIsGroove(&t), kind >= 43 && kind <= 47) << kind;
    EXPECT_EQ(ttoolIsThread(&t), kind == 41 || kind == 42) << kind;
    EXPECT_EQ(ttoolIsParting(&t), kind == 48) << kind;
  }
  EXPECT_EQ(ttoolIsGroove(nullptr), 0);
  EXPECT_EQ(ttoolIsThread(nullptr), 0);
  EXPECT_EQ(ttoolIsParting(nullptr), 0);
}

// For the circular and diamond kinds the offset depends on approach and orientation; for the
// groove and parting kinds it depends on approach and program point. Program point 1 leaves a
// shift along one axis only. Thread kinds and combinations with no offset give zero.
TEST(TurnTool, TipOffsets) {
  const double r = 0.4;
  struct Case {
    int kind, orientation, programPoint, approach;
    double x, z;
  } cases[] = {
      {32, 0, 0, 0, -r, -r}, {32, 1, 0, 0, -r, r}, {32, 2, 0, 0, 0, 0},   {32, 3, 0, 2, -r, -r},
      {32, 2, 0, 1, r, -r},  {32, 3, 0, 1, r, r},  {32, 1, 0, 1, 0, 0},   {32, 0, 0, 5, 0, 0},
      {31, 0, 0, 0, -r, -r}, {43, 0, 0, 0, -r, -r}, {43, 0, 0, 1, r, r},  {43, 0, 0, 2, r, -r},
      {44, 0, 1, 0, -r, 0},  {45, 0, 1, 1, r, 0},  {46, 0, 1, 2, 0, -r},  {48, 0, 2, 0, -r, r},
      {47, 0, 2, 1, r, -r},  {48, 0, 2, 2, -r, -r}, {43, 0, 3, 0, 0, 0},  {43, 0, 0, 3, 0, 0},
      {41, 0, 0, 0, 0, 0},   {42, 0, 1, 1, 0, 0},
  };
  for (const Case &c : cases) {
    TurnTool t{};
    t.insertKind = c.kind;
    t.orientation = c.orientation;
    t.programPoint = c.programPoint;
    t.tipRadius = r;
    // The nines show that the call writes all three values even when the offset is zero.
    Point3 out{9, 9, 9};
    ttoolGetTipOffset(c.approach, &t, &out);
    EXPECT_EQ(out.x, c.x) << c.kind << " o" << c.orientation << " p" << c.programPoint << " a" << c.approach;
    EXPECT_EQ(out.y, 0.0);
    EXPECT_EQ(out.z, c.z) << c.kind << " o" << c.orientation << " p" << c.programPoint << " a" << c.approach;
  }
  TurnTool sharp{};
  // The tip radius is 0 here. A result of -0.0 would also pass, as it compares equal to 0.0.
  sharp.insertKind = 32;
  Point3 out{9, 9, 9};
  ttoolGetTipOffset(0, &sharp, &out);
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.z, 0.0);
}

TEST(TurnTool, HolderOutlines) {
  ToolGuard diamond, groove;
  ASSERT_EQ(create(kInserts[1], &diamond.tool), ST_OK);
  ASSERT_EQ(create(kInserts[9], &groove.tool), ST_OK);
  Trace *out = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &out), ST_OK);

  EXPECT_EQ(ttoolBuildOutline(0, nullptr, diamond.tool->outline, out), ST_BAD_ARGS);
  EXPECT_EQ(ttoolBuildOutline(0, diamond.tool, nullptr, out), ST_BAD_ARGS);
  EXPECT_EQ(ttoolBuildOutline(0, diamond.tool, diamond.tool->outline, nullptr), ST_BAD_ARGS);

  BBox box;
  bsInitBox(&box);
  traceGetBBox(diamond.tool->outline, &box);
  // The holder of this insert is built around the centre of the insert's box and scaled by its
  // width and height: one flank leaves at the lead angle of 5 degrees, the other at 90 - 5 = 85,
  // and the shank rises by four insert heights.
  const double cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  ASSERT_EQ(ttoolBuildOutline(0, diamond.tool, diamond.tool->outline, out), ST_OK);
  auto pts = pointsOf(out);
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_DOUBLE_EQ(pts[0].x, cx);
  EXPECT_DOUBLE_EQ(pts[1].x, cx + w * std::cos(5 * kDeg));
  EXPECT_DOUBLE_EQ(pts[2].y, cy + w * std::sin(5 * kDeg) + 4 * h);
  EXPECT_DOUBLE_EQ(pts[4].x, cx + w * std::cos(85 * kDeg));   // 90 - lead angle 5

  ASSERT_EQ(ttoolBuildOutline(1, diamond.tool, diamond.tool->outline, out), ST_OK);
  // Seven points after a call that left six in the same ring: appending would have given thirteen.
  EXPECT_EQ(pointsOf(out).size(), 7u);   // records reused, never piled up
  int orientation = 0;
  traceGetOrientation(out, &orientation);
  EXPECT_EQ(orientation, 1);

  bsInitBox(&box);
  traceGetBBox(groove.tool->outline, &box);
  ASSERT_EQ(ttoolBuildOutline(2, groove.tool, groove.tool->outline, out), ST_OK);
  pts = pointsOf(out);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_DOUBLE_EQ(pts[0].x, box.minX);
  // The groove holder starts at the left edge, above the tip by the tip length of 0.4, and is
  // twice as wide as the insert.
  EXPECT_DOUBLE_EQ(pts[0].y, box.minY + 0.4);
  EXPECT_DOUBLE_EQ(pts[2].x, box.minX + 2 * (box.maxX - box.minX));

  // A holder style that is not known still succeeds, but it must empty the ring so that the
  // previous outline does not stay in it.
  ASSERT_EQ(ttoolBuildOutline(3, groove.tool, groove.tool->outline, out), ST_OK);
  EXPECT_TRUE(pointsOf(out).empty());
  ringFree(&out);
}

// The tolerance is read during creation, so it has to be set first. 5e-7 is too small to be
// accepted, although the dimensions are good.
TEST(TurnTool, TooFineToleranceCreatesNothing) {
  ToleranceGuard tg;
  ASSERT_EQ(bsSetTolerance(7, 5e-7), ST_OK);
  TurnTool *t = nullptr;
  EXPECT_EQ(create(kInserts[1], &t), ST_BAD_TOLERANCE);
  EXPECT_EQ(t, nullptr);
}

// An update has to finish the new outlines before it gives up the old ones. The test fails it
// twice, once through the tolerance and once through the dimensions, and each time looks for the
// old values and outlines. Only the update that succeeds may change the stamp.
TEST(TurnTool, FailedUpdateKeepsTheToolWithItsOutlines) {
  ToleranceGuard tg;
  ToolGuard g;
  ASSERT_EQ(create(kInserts[1], &g.tool), ST_OK);
  const int stamp = g.tool->stamp;
  const auto before = pointsOf(g.tool->outline);
  Dims bigger = kInserts[1];
  bigger.d = 0.75;
  ASSERT_EQ(bsSetTolerance(7, 5e-7), ST_OK);
  EXPECT_EQ(update(bigger, &g.tool), ST_BAD_TOLERANCE);
  ASSERT_NE(g.tool->outline, nullptr);
  ASSERT_NE(g.tool->linearOutline, nullptr);
  EXPECT_EQ(g.tool->stamp, stamp);
  EXPECT_EQ(g.tool->inscribedCircle, 0.5);
  EXPECT_EQ(pointsOf(g.tool->outline).size(), before.size());
  Dims broken = kInserts[12];
  broken.r = 0.01;   // below half the tip width
  // Back to a usable tolerance, so that the next failure can come only from the dimensions.
  ASSERT_EQ(bsSetTolerance(7, 0.001), ST_OK);
  EXPECT_EQ(update(broken, &g.tool), ST_BAD_ARGS);
  EXPECT_EQ(g.tool->insertKind, 32);
  ASSERT_NE(g.tool->outline, nullptr);

  EXPECT_EQ(update(bigger, &g.tool), ST_OK);
  EXPECT_GT(g.tool->stamp, stamp);
  EXPECT_EQ(g.tool->inscribedCircle, 0.75);
  TurnTool *none = nullptr;
  // An update needs an existing tool; it does not create one when the pointer is null.
  EXPECT_EQ(update(bigger, &none), ST_BAD_ARGS);
  EXPECT_EQ(update(bigger, nullptr), ST_BAD_ARGS);
}

// The limit is 128 characters plus the terminator, which matches the 129 bytes of the name in the
// file record. A name that is too long is refused and not cut.
TEST(TurnTool, NamesMustFitAndArgumentsMustBeThere) {
  std::string longName(129, 'n');
  TurnTool *t = nullptr;
  Dims v = kInserts[1];
  v.label = longName.c_str();
  EXPECT_EQ(create(v, &t), ST_BAD_ARGS);
  EXPECT_EQ(t, nullptr);
  longName.resize(128);
  // Fetched again because changing the string may invalidate the pointer taken before.
  v.label = longName.c_str();
  ASSERT_EQ(create(v, &t), ST_OK);
  EXPECT_EQ(std::string(t->name), longName);
  EXPECT_EQ(ttoolFree(&t), ST_OK);
  EXPECT_EQ(t, nullptr);
  // The first free cleared the pointer, so the second sees a null tool and reports it instead of
  // releasing twice.
  EXPECT_EQ(ttoolFree(&t), ST_BAD_ARGS);
  EXPECT_EQ(ttoolFree(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(create(v, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(ttoolInit("x", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31, nullptr), ST_BAD_ARGS);
}

// Different ring pointers show that the outlines were duplicated, and writing the copy after the
// source is freed shows that it needs nothing from it. The copy keeps the source's stamp, so the
// two count as the same state.
TEST(TurnTool, CopyIsDeepAndOutlivesItsSource) {
  ToolGuard src, copy;
  ASSERT_EQ(create(kInserts[9], &src.tool), ST_OK);
  std::strcpy(src.tool->comments, "c");
  ASSERT_EQ(ttoolCopy(src.tool, &copy.tool), ST_OK);
  EXPECT_NE(copy.tool->outline, src.tool->outline);
  EXPECT_NE(copy.tool->linearOutline, src.tool->linearOutline);
  expectSameTrace(copy.tool->outline, src.tool->outline);
  EXPECT_EQ(copy.tool->stamp, src.tool->stamp);
  EXPECT_STREQ(copy.tool->comments, "c");
  const std::string bytes = writeToString(src.tool);
  ttoolFree(&src.tool);
  EXPECT_EQ(writeToString(copy.tool), bytes);
  EXPECT_EQ(pointsOf(copy.tool->outline).empty(), false);
  TurnTool *none = nullptr;
  EXPECT_EQ(ttoolCopy(nullptr, &none), ST_BAD_ARGS);
}

// Nothing to read from or nothing to write is not an error: the tool pointer stays null and the
// stream stays empty.
TEST(TurnToolFile, NullStreamAndNullTool) {
  TurnTool *t = nullptr;
  EXPECT_EQ(ttoolRead(5.2, nullptr, &t), ST_OK);
  EXPECT_EQ(t, nullptr);
  FILE *f = std::tmpfile();
  EXPECT_EQ(ttoolWrite(f, nullptr), ST_OK);
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}

TEST(TurnToolFile, DamagedRecordsAreRefused) {
  ToolGuard g;
  ASSERT_EQ(create(kInserts[1], &g.tool), ST_OK);
  const std::string good = writeToString(g.tool);
  // Stores a value as four bytes, lowest first. The conversion to unsigned keeps the shifts well
  // defined for the negative stamps used below.
  auto put32 = [](std::string &s, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((uint32_t(v) >> (8 * i)) & 0xff);
  };
  struct Case {
    const char *what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short record", good.substr(0, good.size() - 1)});
  cases.push_back({"empty", ""});
  std::string kind = good;
  put32(kind, 1262, 99);
  cases.push_back({"unknown kind", kind});
  std::string nan = good;
  // With all 64 bits set, the exponent is all ones and the fraction is not zero, which makes the
  // value a NaN. Comparisons with a NaN are false, so a plain test for a negative radius would not
  // catch it.
  for (int i = 0; i < 8; ++i) nan[2560 + i] = char(0xff);   // tip radius NaN
  cases.push_back({"NaN tip radius", nan});
  std::string noFlank = good;
  for (int i = 0; i < 8; ++i) noFlank[2560 + 8 * 8 + i] = 0;   // tip angle 0
  cases.push_back({"tip angle 0", noFlank});
  // The stamp follows a byte, four ints and ten doubles; it must be one the change counter takes.
  for (int32_t stamp : {-1, (1 << 30) + 1, INT32_MIN}) {
    std::string badStamp = good;
    // The offset is 1 + 16 + 80 = 97. The four bytes of the stamp end at 101, where the name
    // begins.
    put32(badStamp, 1 + 4 * 4 + 10 * 8, stamp);
    cases.push_back({"stamp out of range", badStamp});
  }
  for (const Case &c : cases) {
    // A marker that is never followed. Finding it unchanged shows that a refused record leaves the
    // caller's pointer alone.
    TurnTool *t = reinterpret_cast<TurnTool *>(0x1);
    EXPECT_EQ(readFromString(c.bytes, &t), ST_READ_FAILED) << c.what;
    EXPECT_EQ(t, reinterpret_cast<TurnTool *>(0x1)) << c.what;
  }
}

// Both text fields are filled to their last byte: the name from 101 for 129 bytes, the comments
// from 1536 up to 2560, where the tip radius starts. The reader must give up the last byte of each
// for a terminator, leaving 128 and 1023 characters.
TEST(TurnToolFile, TextsWithoutTerminatorAreCutAtTheirWidth) {
  ToolGuard g, back;
  ASSERT_EQ(create(kInserts[1], &g.tool), ST_OK);
  std::string bytes = writeToString(g.tool);
  std::memset(&bytes[101], 'N', 129);
  std::memset(&bytes[1536], 'C', 1024);
  ASSERT_EQ(readFromString(bytes, &back.tool), ST_OK);
  EXPECT_EQ(std::strlen(back.tool->name), 128u);
  EXPECT_EQ(std::strlen(back.tool->comments), 1023u);
}

// The golden record was composed from the file layout alone, field by field.
TEST(TurnToolFile, MatchesTheGoldenRecord) {
  ToolGuard g;
  ASSERT_EQ(ttoolCreate("Groove 0.125", 0.015, 0.5, 0.1875, 0.4, 0.125, 1.0, 0.375, 0.05, 15, 60, 5, 25, 1, 1, 43,
                        &g.tool),
            ST_OK);
  TurnTool *t = g.tool;
  // The stamp comes from a running counter, so it is pinned to the value in the golden record.
  t->stamp = 4242;
  t->toolNumber = 12;
  t->materialIndex = 2;
  std::strcpy(t->materialName, "Carbide");
  t->coolant = 3;
  std::strcpy(t->comments, "OD groove");
  t->offsetRegister = 21;
  t->cutcomRegister = 22;
  t->reserved1 = 7;
  t->reserved2 = 8;
  const std::string golden = readAll(dataPath("ttool_groove.bin"));
  // Stops here if the data file could not be read, since that gives an empty string.
  ASSERT_EQ(golden.size(), size_t(TTOOL_FILE_RECORD_SIZE));
  // The whole record is compared, so bytes behind the end of a text must also be the same on every
  // write.
  EXPECT_EQ(writeToString(t), golden);
  ToolGuard back;
  ASSERT_EQ(readFromString(golden, &back.tool), ST_OK);
  EXPECT_EQ(back.tool->stamp, 4242);
  EXPECT_STREQ(back.tool->name, "Groove 0.125");
  EXPECT_EQ(back.tool->programPoint, 1);
  EXPECT_EQ(back.tool->chamferAngle, 15.0);
  EXPECT_EQ(back.tool->noseLength, 0.05);
  EXPECT_EQ(writeToString(back.tool), golden);
}

}  // namespace

namespace {

TEST(TurnToolFile, FailedWriteIsReported) {
  ToolGuard g;
  ASSERT_EQ(create(kInserts[0], &g.tool), ST_OK);
  char name[] = "/tmp/ttoolroXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  FILE *readOnly = std::fopen(name, "rb");
  ASSERT_NE(readOnly, nullptr);
  // Without a buffer a write cannot be held back and fail later, out of sight of ttoolWrite.
  setvbuf(readOnly, nullptr, _IONBF, 0);
  EXPECT_EQ(ttoolWrite(readOnly, g.tool), ST_WRITE_FAILED);
  std::fclose(readOnly);
  std::remove(name);
}

}  // namespace

namespace {

// Sharp outlines (no tip radius) hold exactly the corners of the insert's polygon.
TEST(TurnTool, SharpOutlinesFollowTheInsertPolygons) {
  struct XY {
    double x, y;
  };
  const double tw = 0.125, tl = 0.4, w = 0.375, l = 1.0;
  // Offsets for the groove kinds: the chamfer rises by 0.125 * tan 15, about 0.0335, and the
  // pointed nose of height 0.05 is tan 30 * 0.05, about 0.0289, wide on each side.
  const double c = tw * std::tan(15 * kDeg), t = std::tan(30 * kDeg) * 0.05, n = 0.05;
  const double hh = 0.1 / std::tan(30 * kDeg);
  // The parallelogram's far corner in polar form: its height is 0.5 * sin 55, about 0.41, and its
  // reach 0.5 * cos 55 + 0.75, about 1.037, so the diagonal lies about 21.6 degrees above the long
  // side.
  const double pg = 0.5 * std::sin(55 * kDeg), phi = std::atan(pg / (0.5 * std::cos(55 * kDeg) + 0.75));
  const double trigonH = 10 * kDeg, big = std::tan(trigonH) + std::tan(30 * kDeg);
  // The trigon is symmetric about 45 degrees. These give about 0.058 for f, 0.663 for e and 0.337
  // for g, so corners at distance g lie at 5 and 85 degrees, those at e at 15 and 75, and the far
  // one at about 0.633 on the axis.
  const double f = std::tan(trigonH) * 0.25 / big, e = 0.5 / big, g = f / std::sin(trigonH);
  // A corner from its distance to the tip and its angle in degrees, since most corners are known
  // in that form.
  auto at = [](double len, double deg) { return XY{len * std::cos(deg * kDeg), len * std::sin(deg * kDeg)}; };
  struct Case {
    const char *what;
    Dims dims;
    std::vector<XY> corners;
  } cases[] = {
      {"rectangle", {"r", 36, 0, 0, 0, 0, 0, 0.75, 0.5, 0, 0, 0, 10, 0, 0, 0},
       {{0, 0}, at(0.75, 10), at(std::sqrt(0.75 * 0.75 + 0.25), 10 + std::atan(0.5 / 0.75) / kDeg), at(0.5, 100), {0, 0}}},
      {"parallelogram", {"p", 37, 0, 0, 0, 0, 0, 0.75, 0.5, 0, 0, 55, 5, 0, 0, 0},
       {{0, 0}, at(0.75, 5), at(pg / std::sin(phi), 5 + phi / kDeg), at(0.5, 60), {0, 0}}},
      {"trigon", {"tg", 34, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 80, 5, 0, 0, 0},
       {{0, 0}, at(g, 5), at(e, 15), at(e * std::sqrt(3.0) / 2 + f, 45), at(e, 75), at(g, 85), {0, 0}}},
      {"lt thread", {"lt", 41, 0, 0, 0, 0, 0.2, 0.6, 0, 0, 0, 60, 0, 0, 0, 0},
       {{0, 0}, {0.1, hh}, {0.1, 0.6 - hh}, {0, 0.6}, {-0.1, 0.6 - hh}, {-0.1, hh}, {0, 0}}},
      {"groove", {"g", 43, 0, 0, 0, tl, tw, l, w, 0, 0, 0, 0, 0, 0, 1},
       {{0, 0}, {tw, 0}, {tw, tl}, {w, tl}, {w, l}, {0, l}, {0, 0}}},
      {"groove chamfer", {"gc", 44, 0, 0, 0, tl, tw, l, w, 0, 15, 0, 0, 0, 0, 0},
       {{-tw, c}, {0, 0}, {0, tl}, {w - tw, tl}, {w - tw, l}, {-tw, l}, {-tw, c}}},
      {"groove angle", {"ga", 45, 0, 0, 0, tl, tw, l, w, n, 0, 60, 0, 0, 0, 0},
       {{-tw / 2, n}, {-t, n}, {0, 0}, {t, n}, {tw / 2, n}, {tw / 2, tl}, {w - tw / 2, tl}, {w - tw / 2, l},
        {-tw / 2, l}, {-tw / 2, n}}},
  };
  for (const Case &k : cases) {
    ToolGuard tg;
    ASSERT_EQ(create(k.dims, &tg.tool), ST_OK) << k.what;
    const auto pts = pointsOf(tg.tool->outline);
    // The expected lists repeat their first corner, as the outlines do. A different count must
    // stop the test, because the loop indexes both.
    ASSERT_EQ(pts.size(), k.corners.size()) << k.what;
    for (size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i].x, k.corners[i].x, 1e-14) << k.what << " corner " << i;
      EXPECT_NEAR(pts[i].y, k.corners[i].y, 1e-14) << k.what << " corner " << i;
    }
    // The groove row uses program point 1, so its nose is in the middle of the tip. In the other
    // rows a zero radius leaves the nose at X = 0.
    EXPECT_EQ(tg.tool->noseCentreX, k.dims.kind == 43 ? tw / 2 : 0.0) << k.what;
  }
}

}  // namespace

namespace {

struct XY {
  double x, y;
};

// Projects p onto the segment and holds the parameter within 0 to 1, so beyond an end the distance
// to that end counts. For (3, 1) and the segment from (0, 0) to (2, 0), 1.5 becomes 1 and the
// distance is sqrt(2). A segment of zero length is treated as its first point.
double segmentDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Distance from p to a closed polygon's edges (the last point repeats the first).
double boundaryDistance(const std::vector<XY> &poly, XY p) {
  double best = 1e300;
  for (size_t i = 1; i < poly.size(); ++i) best = std::fmin(best, segmentDistance(p, poly[i - 1], poly[i]));
  return best;
}

// Counts the edges crossed by a ray towards +X; an odd count means inside. Comparing with > at
// both ends counts a shared corner once and skips horizontal edges, so the division never meets a
// zero height. A point on the boundary may come out either way, which is why the caller also
// accepts a small boundaryDistance.
bool strictlyInside(const std::vector<XY> &poly, XY p) {
  bool inside = false;
  for (size_t i = 1; i < poly.size(); ++i) {
    const XY &a = poly[i - 1], &b = poly[i];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) inside = !inside;
  }
  return inside;
}

// Drops the arc flags, so arcs would turn into straight lines between their points. Use it on
// sharp or linear outlines.
std::vector<XY> xyOf(const Trace *t) {
  std::vector<XY> out;
  for (const TracePoint &p : pointsOf(t)) out.push_back({p.x, p.y});
  return out;
}

// A disc of radius r about c lies in the polygon.
bool discFits(const std::vector<XY> &poly, XY c, double r, double slack) {
  // The disc fits when its centre is inside and no edge is nearer than the radius. A positive
  // slack allows it to stick out by that much.
  return strictlyInside(poly, c) && boundaryDistance(poly, c) >= r - slack;
}

// Rounding by radius r keeps what discs of radius r inside the sharp insert reach: the rounded
// outline stays in the sharp one, each of its points lies on such a disc, and every point of
// the sharp outline that such a disc touches stays on it. Inserts whose short edges cannot take
// the arcs of both their corners included.
TEST(TurnTool, RoundedOutlineIsWhatDiscsOfTheTipRadiusInsideTheInsertReach) {
  // The two extra groove angles have short edges beside the nose. At 90 degrees the nose is 0.055
  // wide on each side of a half tip width of 0.0625, leaving an edge of 0.0075 for a radius of
  // 0.02; the long nose leaves about 0.005 for a radius of 0.01. The negative width mirrors the
  // rectangle, and the outline must still run counter-clockwise for the checks on its inner side
  // to hold.
  const Dims cases[] = {
      kInserts[1],  kInserts[2],  kInserts[3],  kInserts[4],  kInserts[5],  kInserts[6],
      kInserts[7],  kInserts[8],  kInserts[9],  kInserts[10], kInserts[11],   // every rounded kind
      {"right-angled groove angle", 45, 0.02, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0.055, 0, 90, 0, 0, 0, 0},
      {"mirrored rectangle (negative width)", 36, 0.0312, 0, 0.1, 0, 0, 0.75, -0.5, 0, 0, 90, 0, 0, 0, 0},
      {"long-nosed groove angle", 45, 0.01, 0, 0.1, 0.4, 0.125, 1.0, 0.375, 0.1, 0, 60, 0, 0, 0, 0},
  };
  const double tol = 0.001;
  for (const Dims &c : cases) {
    SCOPED_TRACE(c.label);
    ToleranceGuard tg;
    // Set before the tools are created, because it decides how finely arcs are divided in the
    // linear outline.
    ASSERT_EQ(bsSetTolerance(7, tol), ST_OK);
    ToolGuard rounded, sharp;
    Dims flat = c;
    // The same insert with no tip radius gives the sharp polygon that the rounded one is measured
    // against.
    flat.r = 0;
    ASSERT_EQ(create(c, &rounded.tool), ST_OK);
    ASSERT_EQ(create(flat, &sharp.tool), ST_OK);
    const std::vector<XY> poly = xyOf(sharp.tool->outline), line = xyOf(rounded.tool->linearOutline);
    const double r = c.r;
    ASSERT_GT(line.size(), 4u);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const XY p = line[i];
      EXPECT_TRUE(strictlyInside(poly, p) || boundaryDistance(poly, p) <= 1e-9) << p.x << " " << p.y;
      // The disc on the inner side of the chord from p, touching the chord's middle: for a chord
      // of an arc its centre lies within the sagitta of the arc's.
      const double dx = line[i + 1].x - p.x, dy = line[i + 1].y - p.y, len = std::hypot(dx, dy);
      // A chord of no length has no direction, and the division below would fail.
      if (len == 0.0) continue;
      // (-dy, dx) / len points to the left of the chord, which is the inside of a
      // counter-clockwise outline. For a chord running along +X the centre lies r above its
      // middle.
      const XY centre{p.x + dx / 2 - dy / len * r, p.y + dy / 2 + dx / len * r};
      EXPECT_TRUE(discFits(poly, centre, r, tol + 1e-9)) << p.x << " " << p.y;
    }
    for (size_t i = 1; i < poly.size(); ++i) {
      const XY a = poly[i - 1], b = poly[i];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      for (int k = 0; k <= 200; ++k) {
        const XY p{a.x + (b.x - a.x) * k / 200, a.y + (b.y - a.y) * k / 200};
        const XY centre{p.x - (b.y - a.y) / len * r, p.y + (b.x - a.x) / len * r};
        if (!discFits(poly, centre, r, -1e-9)) continue;
        EXPECT_LE(boundaryDistance(line, p), tol) << p.x << " " << p.y;
      }
    }
    // The outline starts with the arc about the nose.
    TraceSegment seg{};
    ASSERT_EQ(traceGetFirstSegment(0.0, rounded.tool->outline, &seg), ST_OK);
    ASSERT_EQ(seg.kind, TRACE_SEG_ARC);
    Point3 centre{};
    ASSERT_EQ(traceGetArcCenter(seg.p0, seg.p1, seg.p2, &centre), ST_OK);
    EXPECT_NEAR(std::hypot(seg.p0->x - centre.x, seg.p0->y - centre.y), r, 1e-9);
    if (c.kind != 42 && c.kind != 43) {   // the K-thread and groove set their nose apart
      EXPECT_NEAR(centre.x, rounded.tool->noseCentreX, 1e-9);
      EXPECT_NEAR(centre.y, rounded.tool->noseCentreY, 1e-9);
    }
  }
}

}  // namespace

namespace {

// The rounding strokes corners within the machining tolerance: a nose more than a billion
// tolerances wide is refused before any point is made.
TEST(TurnTool, NoseOfMoreThanABillionTolerancesIsRefused) {
  ToleranceGuard tg;
  ASSERT_EQ(bsSetTolerance(7, 0.001), ST_OK);
  TurnTool *t = nullptr;
  // 1.1e6 / 0.001 is 1.1e9 tolerances, just over the limit. The inscribed circle of 1e7 leaves
  // room for such a nose, so its size against the insert is not what gets it refused.
  EXPECT_EQ(ttoolCreate("x", 1.1e6, 1e7, 0, 0, 0, 0, 0, 0, 0, 80, 5, 5, 0, 0, 32, &t), ST_BAD_ARGS);
  EXPECT_EQ(t, nullptr);
}

}  // namespace
