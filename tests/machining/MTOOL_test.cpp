/*
 * Builds milling tools from values or a user curve and compares their outlines, queries, copies,
 * offsets and binary records with worked numbers and golden files. A guard object owns each tool,
 * and its inner pointer serves as the output argument of the calls under test. Outlines are half
 * sections in the XZ plane, running at negative x from the top of the axis down to the tip at the
 * origin. They come in two forms: exactProfile keeps arcs as three points, while profile breaks
 * them into chords. The record tests share the golden files and byte offsets, so a layout change
 * touches the files, the offsets and the older-version prefixes together.
 */
#include "machining/MTOOL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/TRI.h"
#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_transform.h"
#include "support/golden_bytes.h"
#include "support/tmpfile.h"
#include "support/trace_build.h"

namespace {

using testsupport::bytesOf;
using testsupport::expectGolden;
using testsupport::f64At;
using testsupport::fileWith;
using testsupport::golden;
using testsupport::i32At;
using testsupport::putF64;
using testsupport::putI32;
using testsupport::readFrom;
using testsupport::recordsOf;

// Radians per degree. Creation takes the taper in degrees, while the expected values come from
// std::sin, std::cos and std::tan.
constexpr double kDeg = 0.017453292519943295;
// Sine and cosine of 45 degrees: the middle of a quarter arc of radius c lies c * kS from its
// centre along both axes.
constexpr double kS = 0.70710678118654752440;
// Set on the middle point of a three-point arc; the points before and after it are the arc's ends.
constexpr int32_t kArc = TRACE_POINT_ARC;
// Marks the top of the cutting part. That is z = 20 for a flat tool with flutes of 20, but z = 4
// for a lollipop whose head ends below its flute length.
constexpr int32_t kTop = TRACE_POINT_FLUTE_TOP;

// An expected outline point. It has no y because expectOutline demands exactly zero for y in both
// position and normal.
struct Pt {
  double x, z, nx, nz;
  int32_t flags;
};

// The sizes are asserted first because the loop indexes both lists. A failed assertion leaves only
// this helper, and the calling test goes on. The default tolerance lets expected points be written
// with four decimals, such as -3.5355 for -5 * kS.
void expectOutline(const Trace *trace, const std::vector<Pt> &expected, double tol = 1e-4) {
  const auto pts = recordsOf(trace);
  ASSERT_EQ(pts.size(), expected.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_NEAR(pts[i].x, expected[i].x, tol);
    EXPECT_EQ(pts[i].y, 0.0);
    EXPECT_NEAR(pts[i].z, expected[i].z, tol);
    EXPECT_NEAR(pts[i].normal.x, expected[i].nx, tol);
    EXPECT_EQ(pts[i].normal.y, 0.0);
    EXPECT_NEAR(pts[i].normal.z, expected[i].nz, tol);
    EXPECT_EQ(pts[i].flags, expected[i].flags);
  }
}

// Sole owner of one tool. Copying is deleted because two guards with the same pointer would free
// it twice.
struct Tool {
  MillTool *p = nullptr;
  Tool() = default;
  Tool(const Tool &) = delete;
  Tool &operator=(const Tool &) = delete;
  ~Tool() {
    // The pointer is null after a refused creation. A test that frees its tool early relies on
    // MTOOLFree clearing the pointer, or this would free it again.
    if (p) MTOOLFree(&p);
  }
  // There is no null check, so a test asserts that creation succeeded before it reads a field.
  MillTool *operator->() const { return p; }
};

// Creates a tool of the given values (mode 0, no spare value).
int make(Tool &t, int kind, double diameter, double corner, double flute, double length, double taper = 0.0,
         double shank = 0.0, int inserts = 0, double insertWidth = 0.0, const Trace *user = nullptr,
         double pitch = 0.0) {
  // The order differs from make's own parameters: insert count and width come before the kind,
  // shank and pitch after it.
  return MTOOLCreate("Cutter", 0, diameter, corner, flute, length, taper, 0.0, inserts, insertWidth, kind, shank, pitch,
                     user, &t.p);
}

// A user curve in the XY plane: from the tip on the axis out along +X, a quarter arc up, then up.
Trace *userCurve() {
  // The caller owns the returned ring and releases it with ringFree.
  Trace *t = nullptr;
  ringCreate(int(sizeof(TracePoint)), &t);
  // The third number is the arc flag, not z. The flagged point is the middle of a quarter circle
  // of radius 1 around (4, 1): (4 + 0.7071, 1 - 0.7071). The curve ends at radius 5 and height 10,
  // numbers the outline tests use again.
  const double pts[][3] = {{0, 0, 0}, {4, 0, 0}, {4 + kS, 1 - kS, 1}, {5, 1, 0}, {5, 10, 0}};
  for (const auto &p : pts) {
    // Zeroed so that z and the normal, which are not assigned below, have defined values.
    TracePoint tp{};
    tp.x = p[0];
    tp.y = p[1];
    tp.flags = p[2] != 0.0 ? kArc : 0;
    ringAppend(t, &tp);
  }
  return t;
}

std::string written(const MillTool *tool) {
  // EXPECT marks the running test as failed without ending it.
  return bytesOf([tool](FILE *f) { EXPECT_EQ(MTOOLWrite(f, tool), ST_OK); });
}

int readBytes(double version, const std::string &bytes, Tool &t) {
  // The version decides how many fields MTOOLRead expects, so whole records go with 5.0 and
  // shortened ones with a lower number.
  return readFrom(bytes, [&](FILE *f) { return MTOOLRead(version, f, &t.p); });
}

// The values a tool library sets besides the geometry.
void fillLibraryFields(MillTool *t) {
  // Replaces the stamp given at creation, which differs from tool to tool, so that written records
  // are repeatable. The golden files contain these values, and changing one here breaks the
  // comparison with them.
  t->stamp = 4242;
  t->toolNumber = 7;
  t->fluteCount = 4;
  t->materialIndex = 2;
  std::strcpy(t->materialName, "Carbide");
  t->adjustRegister = 11;
  t->cutcomRegister = 12;
  t->zOffset = 0.25;
  t->coolant = 2;
  std::strcpy(t->comments, "Roughing only");
}

// ---------------------------------------------------------------------------------------------

TEST(MillToolCreate, StandardKindsFollowTheGeometry) {
  // A requested kind of -1 leaves the choice to the geometry, but the geometry also overrides an
  // explicit request: kind 2 with hardly any corner becomes 1, and kind 1 with a corner equal to
  // the radius becomes 2. For the tapered ball the corner is 5 / cos 10 = 5.0771, and 5 is what
  // gets stored.
  struct Case {
    int requested;
    double diameter, corner, taper;
    int kind;
    double cornerAfter;
  } cases[] = {
      {2, 10, 0.0000005, 0, 1, 0},        // a corner this small is none
      {1, 10, 5 + 0.0000005, 0, 2, 5},    // equal to the radius within 1e-6: a ball
      {-1, 10, 1, 0, 3, 1},
      {1, 10, 0, 10, 5, 0},
      {3, 10, 5 / std::cos(10 * kDeg), 10, 6, 5},   // 2 c cos A = diameter: a tapered ball
      {-1, 10, 1, 10, 7, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    Tool t;
    ASSERT_EQ(make(t, c.requested, c.diameter, c.corner, 20, 40, c.taper), ST_OK);
    EXPECT_EQ(t->kind, c.kind);
    // Compared exactly: a corner within 1e-6 of zero or of the radius has to be set to that value,
    // not kept with its small excess.
    EXPECT_EQ(t->cornerRadius, c.cornerAfter);
    // make passes mode 0, which is stored as 2 for these kinds.
    EXPECT_EQ(t->modeFlag, 2);
    EXPECT_NE(t->profile, nullptr);
    EXPECT_NE(t->exactProfile, nullptr);
  }
}

TEST(MillToolCreate, TaperValues) {
  Tool t;
  ASSERT_EQ(make(t, -1, 10, 1, 20, 40, 10), ST_OK);
  const double a = 10 * kDeg;
  EXPECT_DOUBLE_EQ(t->taperTan, std::tan(a));
  // With corner 1 and flutes of 20, 19 is the flute above the corner's centre and sin(a) the drop
  // from that centre to where the taper leaves the corner: 5 + 0.17633 * 19.17365 = 8.3808.
  EXPECT_DOUBLE_EQ(t->topRadius, 5 + std::tan(a) * (std::sin(a) * 1 + 19));
  EXPECT_DOUBLE_EQ(t->cornerJoinRadius, 5 + (1 - std::cos(a)));
  EXPECT_DOUBLE_EQ(t->cornerJoinHeight, 1 - std::sin(a));
  // Join height and taper height add up to the flute length: 0.82635 + 19.17365 = 20.
  EXPECT_DOUBLE_EQ(t->taperHeight, 20 - (1 - std::sin(a)));
}

TEST(MillToolCreate, InvalidDefinitionsAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first corner exceeds the radius by 1e-5, which is past the 1e-6 that creation forgives.
  // The tapered corner of 8 fails because 2 * 8 * cos 30 = 13.86 is more than the diameter of 10.
  struct Case {
    int kind;
    double diameter, corner, flute, length, taper;
    int inserts;
    double width;
  } cases[] = {
      {1, 10, 5.00001, 20, 40, 0, 0, 0},   // corner larger than the radius
      {1, 10, 0, 40, 40, 0, 0, 0},         // flutes as long as the tool
      {1, 10, 0, -1, 40, 0, 0, 0},
      {1, 10, 0, 20, 0, 0, 0, 0},
      {1, 10, 0, 20, 40, 0, 1, 6},         // inserts wider than the radius
      {-1, 10, 8, 20, 40, 30, 0, 0},       // tapered corner that does not fit the diameter
      {1, 0, 0, 20, 40, 0, 0, 0},          // no diameter
      {1, nan, 0, 20, 40, 0, 0, 0},
      {1, 10, nan, 20, 40, 0, 0, 0},
      {1, 10, 0, 20, 40, nan, 0, 0},
      {1, 10, 0, 20, 40, 90, 0, 0},        // no taper of 90 degrees or more
      {1, 10, 0, 20, 40, -5, 0, 0},
      {9, 10, -1, 20, 40, 0, 0, 0},        // other kinds: negative corner
      {9, -10, 0, 20, 40, 0, 0, 0},
      {10, 10, 0, 20, 40, -1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.diameter);
    Tool t;
    EXPECT_EQ(make(t, c.kind, c.diameter, c.corner, c.flute, c.length, c.taper, 0, c.inserts, c.width), ST_BAD_ARGS);
    // A refusal must not leave a partly filled tool in the output.
    EXPECT_EQ(t.p, nullptr);
  }
  // The values describe a valid tool, so the missing output pointer alone causes the refusal.
  EXPECT_EQ(MTOOLCreate("x", 0, 10, 0, 20, 40, 0, 0, 0, 0, 1, 0, 0, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(MillToolCreate, UserProfileAllowsAnyFluteLengthAndOtherKindsAreStored) {
  Trace *user = userCurve();
  Tool t;
  // Flutes of 40 on a tool of 40 are refused for a plain flat tool; passing a user curve lifts
  // that rule even though the kind is 1.
  EXPECT_EQ(make(t, 1, 10, 0, 40, 40, 0, 0, 0, 0, user), ST_OK);
  Tool other;
  ASSERT_EQ(make(other, 4, 10, 1, 20, 40, 0, 6, 0, 0, nullptr, 1.5), ST_OK);
  EXPECT_EQ(other->kind, 4);
  EXPECT_EQ(other->modeFlag, 0);   // creation leaves it for other kinds
  EXPECT_EQ(other->pitch, 1.5);
  EXPECT_EQ(other->profile, nullptr);   // no outline for kind 4
  ringFree(&user);
}

TEST(MillToolCreate, InsertsNeedBothFlagAndWidth) {
  Tool a, b;
  // Half a definition is dropped, not refused: one insert of width 0 clears the flag, and a width
  // of 2 without an insert is stored as 0.
  ASSERT_EQ(make(a, 1, 10, 0, 20, 40, 0, 0, 1, 0), ST_OK);
  EXPECT_EQ(a->hasInserts, 0);
  ASSERT_EQ(make(b, 1, 10, 0, 20, 40, 0, 0, 0, 2), ST_OK);
  EXPECT_EQ(b->insertWidth, 0.0);
}

TEST(MillToolCreate, LongNamesAreCutToTheField) {
  const std::string longName(500, 'n');
  Tool t;
  ASSERT_EQ(MTOOLCreate(longName.c_str(), 0, 10, 0, 20, 40, 0, 0, 0, 0, 1, 0, 0, nullptr, &t.p), ST_OK);
  // The field has 129 bytes, the last one for the terminator.
  EXPECT_EQ(std::strlen(t->name), 128u);
}

TEST(MillToolUpdate, RefillsInPlaceOrLeavesTheToolAlone) {
  Tool t;
  ASSERT_EQ(make(t, 1, 10, 0, 20, 40, 0, 0, 0, 0, nullptr, 2.0), ST_OK);
  // Set directly so that the check after the refill does not depend on what creation did with its
  // pitch argument.
  t->pitch = 2.0;
  const int stamp = t->stamp;
  // The kind comes first and the tool last. With kind -1, a corner of 4 on a diameter of 8 equals
  // the radius, so the refill turns the flat tool into a ball.
  ASSERT_EQ(MTOOLUpdate(-1, "Ball", 1, 8, 4, 15, 30, 0, 0, 0, 0, 8, 0, nullptr, t.p), ST_OK);
  EXPECT_EQ(t->kind, MTOOL_BALL);
  EXPECT_EQ(t->radius, 4.0);
  EXPECT_EQ(t->pitch, 2.0);   // the standard refill keeps the pitch
  EXPECT_EQ(t->modeFlag, 1);
  EXPECT_STREQ(t->name, "Ball");
  EXPECT_GT(t->stamp, stamp);
  // A refused refill changes nothing.
  const int after = t->stamp;
  // Flutes of 30 on a tool of 30 break the length rule. The checks must come before the first
  // write to the tool, since name, kind and stamp have to survive.
  EXPECT_EQ(MTOOLUpdate(1, "Bad", 0, 8, 0, 30, 30, 0, 0, 0, 0, 0, 0, nullptr, t.p), ST_BAD_ARGS);
  EXPECT_EQ(t->kind, MTOOL_BALL);
  EXPECT_STREQ(t->name, "Ball");
  EXPECT_EQ(t->stamp, after);
  EXPECT_EQ(MTOOLUpdate(1, "x", 0, 8, 0, 20, 30, 0, 0, 0, 0, 0, 0, nullptr, nullptr), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Outlines

TEST(MillToolOutline, FlatWithAndWithoutInserts) {
  Tool flat, inserts;
  ASSERT_EQ(make(flat, 1, 10, 0, 20, 40), ST_OK);
  // A sharp edge appears as two points at one position, first with the normal of the face before
  // it, then with that of the face after it. The normals point out of the tool: up on top, towards
  // -x on the side, down at the bottom.
  expectOutline(flat->exactProfile, {{0, 40, 0, 1, 0},
                                     {-5, 40, 0, 1, 0},
                                     {-5, 40, -1, 0, 0},
                                     {-5, 20, -1, 0, kTop},
                                     {-5, 0, -1, 0, 0},
                                     {-5, 0, 0, -1, 0},
                                     {0, 0, 0, -1, 0}});
  // Without arcs there is nothing to break into chords, so both forms are equal.
  expectOutline(flat->profile, {{0, 40, 0, 1, 0},
                                {-5, 40, 0, 1, 0},
                                {-5, 40, -1, 0, 0},
                                {-5, 20, -1, 0, kTop},
                                {-5, 0, -1, 0, 0},
                                {-5, 0, 0, -1, 0},
                                {0, 0, 0, -1, 0}});
  ASSERT_EQ(make(inserts, 1, 10, 0, 20, 40, 0, 0, 1, 2), ST_OK);
  // An insert 2 wide covers the bottom from x = -5 to -3. There the outline climbs by 2 on the
  // insert's inner side and runs to the axis at z = 2.
  expectOutline(inserts->exactProfile, {{0, 40, 0, 1, 0},
                                        {-5, 40, 0, 1, 0},
                                        {-5, 40, -1, 0, 0},
                                        {-5, 20, -1, 0, kTop},
                                        {-5, 0, -1, 0, 0},
                                        {-5, 0, 0, -1, 0},
                                        {-3, 0, 0, -1, 0},
                                        {-3, 0, 1, 0, 0},
                                        {-3, 2, 1, 0, 0},
                                        {-3, 2, 0, -1, 0},
                                        {0, 2, 0, -1, 0}});
}

TEST(MillToolOutline, BallAndCornerRadius) {
  Tool ball, corner, insert;
  ASSERT_EQ(make(ball, 2, 10, 5, 20, 40), ST_OK);
  // The shank and flute top are the same for the tools below; only the part under z = 20 differs.
  const std::vector<Pt> top = {{0, 40, 0, 1, 0}, {-5, 40, 0, 1, 0}, {-5, 40, -1, 0, 0}, {-5, 20, -1, 0, kTop}};
  auto with = [&top](std::vector<Pt> rest) {
    std::vector<Pt> all = top;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // The arc has radius 5 around (0, 5), so its middle lies at x = -3.5355 and z = 5 - 3.5355 =
  // 1.4645. It ends on the axis, so no bottom line follows.
  expectOutline(ball->exactProfile, with({{-5, 5, -1, 0, 0}, {-3.5355, 1.4645, -kS, -kS, kArc}, {0, 0, 0, -1, 0}}));
  ASSERT_EQ(make(corner, 3, 10, 1, 20, 40), ST_OK);
  expectOutline(corner->exactProfile,
                with({{-5, 1, -1, 0, 0}, {-4.7071, 0.2929, -kS, -kS, kArc}, {-4, 0, 0, -1, 0}, {0, 0, 0, -1, 0}}));
  // A circular insert: the corner becomes a half circle.
  ASSERT_EQ(make(insert, 3, 10, 1, 20, 40, 0, 0, 1, 1), ST_OK);
  // The width of 1 equals the corner radius. The circle around (-4, 1) spans x = -5 to -3, and its
  // lowest point (-4, 0) becomes the middle of the arc instead of its end.
  expectOutline(insert->exactProfile, with({{-5, 1, -1, 0, 0},
                                            {-4, 0, 0, -1, kArc},
                                            {-3, 1, 1, 0, 0},
                                            {-3, 1, 0, -1, 0},
                                            {0, 1, 0, -1, 0}}));
}

// The chords of every arc stay on its circle, within the tolerance of it, and keep the outline's
// own points with their flags.
void expectChordsFollow(const MillTool *t, double cx, double cz, double c, double tol) {
  // cx and cz give the arc's centre, c its radius and tol the allowed gap between a chord and the
  // arc.
  const auto exact = recordsOf(t->exactProfile), chords = recordsOf(t->profile);
  EXPECT_GT(chords.size(), exact.size());
  int flagged = 0;
  for (const TracePoint &p : chords) {
    // Chords have no middle points, so the arc flag must be gone from the whole outline.
    EXPECT_EQ(p.flags & kArc, 0);
    flagged += (p.flags & kTop) != 0;
    // Picks the points of the arc. The height limit c stands for the centre's height, so callers
    // must pass equal cz and c. The x limit leaves out the flat bottom towards the axis, and its
    // small margin keeps the arc's lowest point.
    if (p.z < c && p.x < cx + 1e-9) {
      EXPECT_NEAR(std::hypot(p.x - cx, p.z - cz), c, 1e-9);
      EXPECT_NEAR(std::hypot(p.normal.x, p.normal.z), 1.0, 1e-9);
    }
  }
  // The flute top must neither get lost nor be repeated when points are added.
  EXPECT_EQ(flagged, 1);
  for (size_t i = 1; i < chords.size(); ++i) {
    const double mx = (chords[i].x + chords[i - 1].x) / 2, mz = (chords[i].z + chords[i - 1].z) / 2;
    // When both ends lie within the circle, the segment is a chord, and the radius minus the
    // distance of its midpoint from the centre is its largest gap to the arc. For radius 5 and a
    // tolerance of 0.001 this allows about 2.29 degrees per chord.
    if (std::hypot(chords[i].x - cx, chords[i].z - cz) < c + 1e-9 &&
        std::hypot(chords[i - 1].x - cx, chords[i - 1].z - cz) < c + 1e-9 && std::hypot(mx - cx, mz - cz) > 0) {
      EXPECT_LE(c - std::hypot(mx - cx, mz - cz), tol + 1e-12);
    }
  }
}

TEST(MillToolOutline, ArcsBecomeChordsWithinTheTolerance) {
  Tool ball, corner;
  ASSERT_EQ(make(ball, 2, 10, 5, 20, 40), ST_OK);
  expectChordsFollow(ball.p, 0, 5, 5, 0.001);
  ASSERT_EQ(make(corner, 3, 10, 2, 20, 40), ST_OK);
  // A corner of 2 at radius 5 has its centre at x = -(5 - 2) = -3 and z = 2.
  expectChordsFollow(corner.p, -3, 2, 2, 0.001);
}

TEST(MillToolOutline, SteepTapersKeepTheMiddlePointOnTheArc) {
  // Tapered ball of radius 2 at 60 degrees: the arc runs from 60 to 90 degrees below the centre.
  Tool ball;
  // 2 * 4 * cos 60 = 4 equals the diameter, which makes this a tapered ball; its arc radius is
  // half the diameter, not the 4 passed in.
  ASSERT_EQ(make(ball, -1, 4, 4, 10, 20, 60), ST_OK);
  ASSERT_EQ(ball->kind, MTOOL_TAPER_BALL);
  const auto pts = recordsOf(ball->exactProfile);
  ASSERT_EQ(pts.size(), 7u);
  // Halfway between 60 and 90 degrees. The 45 degree point would lie outside this arc, which
  // begins at 60.
  const double m = 75 * kDeg;
  EXPECT_NEAR(pts[5].x, -2 * std::cos(m), 1e-12);
  EXPECT_NEAR(pts[5].z, 2 - 2 * std::sin(m), 1e-12);
  EXPECT_EQ(pts[5].flags, kArc);
  EXPECT_NEAR(pts[4].x, -2 * std::cos(60 * kDeg), 1e-12);
  expectChordsFollow(ball.p, 0, 2, 2, 0.001);
  // Tapered corner radius at 50 degrees.
  Tool corner;
  ASSERT_EQ(make(corner, -1, 10, 1, 10, 20, 50), ST_OK);
  ASSERT_EQ(corner->kind, MTOOL_TAPER_CORNER_RADIUS);
  const auto cp = recordsOf(corner->exactProfile);
  // The centre sits cos 50 inside the radius, at 4.3572, so the taper leaves the corner exactly at
  // x = -5. The middle angle is (50 + 90) / 2 = 70.
  const double a = 5 - std::cos(50 * kDeg), m2 = 70 * kDeg;
  EXPECT_NEAR(cp[5].x, -a - std::cos(m2), 1e-12);
  EXPECT_NEAR(cp[5].z, 1 - std::sin(m2), 1e-12);
  // Below 45 degrees the middle point is the 45 degree point.
  Tool gentle;
  ASSERT_EQ(make(gentle, -1, 10, 1, 10, 20, 10), ST_OK);
  const auto gp = recordsOf(gentle->exactProfile);
  // Halfway between 10 and 90 would be 50 degrees, yet 45 is expected: x = -(4.0152 + 0.7071) =
  // -4.7223.
  EXPECT_NEAR(gp[5].x, -(5 - std::cos(10 * kDeg)) - kS, 1e-12);
  EXPECT_NEAR(gp[5].z, 1 - kS, 1e-12);
}

TEST(MillToolOutline, FaceMillAndDovetail) {
  Tool face, dovetail, sharp;
  ASSERT_EQ(make(face, 9, 10, 0, 3, 40, 0, 4), ST_OK);
  // The shank of 4 gives x = -2 down to the top of the cutting body at z = 3. The body then steps
  // out to radius 5, and the upward normal belongs to that step.
  expectOutline(face->exactProfile, {{0, 40, 0, 1, 0},
                                     {-2, 40, 0, 1, 0},
                                     {-2, 40, -1, 0, 0},
                                     {-2, 3, -1, 0, kTop},
                                     {-2, 3, 0, 1, 0},
                                     {-5, 3, 0, 1, 0},
                                     {-5, 3, -1, 0, 0},
                                     {-5, 0, -1, 0, 0},
                                     {-5, 0, 0, -1, 0},
                                     {0, 0, 0, -1, 0}});
  ASSERT_EQ(make(dovetail, 10, 10, 0.5, 3, 40, 30, 4), ST_OK);
  const double c30 = std::cos(30 * kDeg), s30 = std::sin(30 * kDeg);
  // The slanted side has a normal pointing outwards and up by 30 degrees. It meets the corner
  // circle around (-4.5, 0.5) at (-4.933, 0.75), from where the arc runs through its 45 degree
  // point down to (-4.5, 0).
  expectOutline(dovetail->exactProfile, {{0, 40, 0, 1, 0},
                                         {-2, 40, 0, 1, 0},
                                         {-2, 40, -1, 0, 0},
                                         {-2, 3, -1, 0, kTop},
                                         {-2, 3, -c30, s30, 0},
                                         {-4.5 - 0.5 * c30, 0.5 + 0.5 * s30, -c30, s30, 0},
                                         {-4.5 - 0.5 * kS, 0.5 - 0.5 * kS, -kS, -kS, kArc},
                                         {-4.5, 0, 0, -1, 0},
                                         {0, 0, 0, -1, 0}});
  // Without a corner the corner point stands twice.
  ASSERT_EQ(make(sharp, 10, 10, 0, 3, 40, 30, 4), ST_OK);
  const auto pts = recordsOf(sharp->exactProfile);
  // One point fewer than the rounded dovetail, because a corner of zero has no arc middle point.
  ASSERT_EQ(pts.size(), 8u);
  EXPECT_EQ(pts[5].x, -5.0);
  EXPECT_EQ(pts[6].x, -5.0);
  EXPECT_EQ(pts[6].normal.z, -1.0);
  EXPECT_EQ(recordsOf(sharp->profile).size(), 8u);
}

TEST(MillToolOutline, Lollipops) {
  Tool whole, split, sphere, oversized;
  ASSERT_EQ(make(whole, 11, 10, 2, 20, 40, 0, 4), ST_OK);
  // The head's arc of radius 2 is centred at (-3, 2) and ends at z = 4, below the flute length of
  // 20, so the flute top mark goes to the top of the head. The shank line runs slightly outwards,
  // from x = -2 to -3.
  expectOutline(whole->exactProfile, {{0, 40, 0, 1, 0},
                                      {-2, 40, 0, 1, 0},
                                      {-2, 40, -1, 0, 0},
                                      {-3, 4, -1, 0, kTop},
                                      {-3, 4, 0, 1, 0},
                                      {-5, 2, -1, 0, kArc},
                                      {-3, 0, 0, -1, 0},
                                      {0, 0, 0, -1, 0}});
  ASSERT_EQ(make(split, 11, 10, 2, 3, 40, 0, 4), ST_OK);
  const double s60 = std::sin(60 * kDeg);
  // Flutes of 3 end inside the head, so the arc is split there. That height is 1 above the centre
  // of a circle of radius 2, which is 30 degrees, giving x = -3 - 2 * cos 30 = -4.7321. The upper
  // part runs from 90 to 30 degrees with its middle at 60, the lower one from 30 to -90 with its
  // middle at -30.
  expectOutline(split->exactProfile, {{0, 40, 0, 1, 0},
                                      {-2, 40, 0, 1, 0},
                                      {-2, 40, -1, 0, 0},
                                      {-3, 4, -1, 0, 0},
                                      {-3, 4, 0, 1, 0},
                                      {-4, 2 + 2 * s60, -0.5, s60, kArc},
                                      {-3 - 2 * s60, 3, -s60, 0.5, kTop},
                                      {-3 - 2 * s60, 1, -s60, -0.5, kArc},
                                      {-3, 0, 0, -1, 0},
                                      {0, 0, 0, -1, 0}});
  EXPECT_NEAR(-3 - 2 * s60, -4.7321, 1e-4);
  ASSERT_EQ(make(sphere, 11, 10, 5, 20, 40, 0, 6), ST_OK);
  // With the corner equal to the radius the head is a sphere around (0, 5). The shank of radius 3
  // meets it at 5 + sqrt(25 - 9) = 9, where the normal is (-3/5, 4/5).
  expectOutline(sphere->exactProfile, {{0, 40, 0, 1, 0},
                                       {-3, 40, 0, 1, 0},
                                       {-3, 40, -1, 0, 0},
                                       {-3, 9, -1, 0, kTop},
                                       {-3, 9, -0.6, 0.8, 0},
                                       {-5, 5, -1, 0, kArc},
                                       {0, 0, 0, -1, 0}});
  // A corner larger than the radius gives the reduced outline.
  ASSERT_EQ(make(oversized, 11, 10, 6, 20, 40, 0, 4), ST_OK);
  EXPECT_EQ(recordsOf(oversized->exactProfile).size(), 4u);
  // A shank wider than the head still gives a sound outline.
  Tool wide;
  ASSERT_EQ(make(wide, 11, 10, 2, 20, 40, 0, 14), ST_OK);
  for (const TracePoint &p : recordsOf(wide->profile)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

TEST(MillToolOutline, UserCurveIsPlacedOnTheTool) {
  Trace *user = userCurve();
  Tool t;
  ASSERT_EQ(make(t, 12, 10, 0, 20, 40, 0, 0, 0, 0, user), ST_OK);
  // The curve reversed and mirrored: its height y becomes z and its x becomes -x. The flute top
  // sits at the curve's end, z = 10, not at the flute length of 20. Only the length of this list
  // is used, as a lower bound for the chord outline; single points are checked below.
  const std::vector<Pt> expected = {{0, 40, 0, 1, 0},     {-5, 40, 0, 1, 0},
                                    {-5, 40, -1, 0, 0},   {-5, 10, -1, 0, kTop},
                                    {-5, 1, -1, 0, 0},    {-4.7071, 0.2929, -kS, -kS, kArc},
                                    {-4, 0, 0, -1, 0},    {0, 0, 0, -1, 0}};
  // The exact outline of kind 12 is the user's curve itself.
  EXPECT_EQ(recordsOf(t->exactProfile).size(), 5u);
  EXPECT_EQ(recordsOf(t->exactProfile)[2].flags, kArc);
  auto chords = recordsOf(t->profile);
  EXPECT_GT(chords.size(), expected.size());
  EXPECT_NEAR(chords.front().z, 40, 1e-12);
  EXPECT_NEAR(chords[3].x, -5, 1e-12);
  EXPECT_NEAR(chords[3].z, 10, 1e-12);
  EXPECT_EQ(chords[3].flags, kTop);
  EXPECT_NEAR(chords.back().x, 0, 1e-12);
  EXPECT_NEAR(chords.back().z, 0, 1e-12);

  // The same curve drawn elsewhere (another plane, moved, twice the size) gives the same tool.
  Trace *moved = userCurve();
  const Point3 centre{0, 0, 0}, axis{1, 0, 0}, offset{3, -7, 2};
  // Doubling gives the curve a largest radius of 10, so the tool must scale it back to its own
  // radius of 5. Size, plane and position of the drawing must not matter.
  traceScale(moved, 2.0);
  traceRotate(moved, &centre, &axis, 90 * kDeg);
  traceTranslate(moved, &offset);
  Tool again;
  ASSERT_EQ(make(again, 12, 10, 0, 20, 40, 0, 0, 0, 0, moved), ST_OK);
  const auto chords2 = recordsOf(again->profile);
  ASSERT_EQ(chords2.size(), chords.size());
  for (size_t i = 0; i < chords.size(); ++i) {
    EXPECT_NEAR(chords2[i].x, chords[i].x, 1e-9);
    EXPECT_NEAR(chords2[i].z, chords[i].z, 1e-9);
  }
  // A short tool gets a shank of twice the curve's height.
  Tool stubby;
  // A length of 5 would end below the curve's top at 10, so the outline begins at 2 * 10 = 20
  // instead.
  ASSERT_EQ(make(stubby, 12, 10, 0, 2, 5, 0, 0, 0, 0, user), ST_OK);
  EXPECT_NEAR(recordsOf(stubby->profile).front().z, 20, 1e-12);
  ringFree(&user);
  ringFree(&moved);
}

TEST(MillToolOutline, KindsWithoutOutline) {
  Tool t;
  ASSERT_EQ(make(t, 1, 10, 0, 20, 40), ST_OK);
  // Kept to compare the pointer itself: for a kind without an outline the build must neither free
  // nor replace the ring.
  Trace *profile = t->profile;
  t->kind = 4;
  EXPECT_EQ(MTOOLBuildProfile(0.001, nullptr, t.p), ST_OK);   // left as it was
  EXPECT_EQ(t->profile, profile);
  // A refill into such a kind drops the outline of the old kind.
  ASSERT_EQ(MTOOLUpdate(4, "Four", 0, 10, 0, 20, 40, 0, 0, 0, 0, 0, 0, nullptr, t.p), ST_OK);
  EXPECT_EQ(t->profile, nullptr);
  EXPECT_EQ(t->exactProfile, nullptr);
  EXPECT_EQ(MTOOLBuildProfile(0.001, nullptr, nullptr), ST_BAD_ARGS);
}

TEST(MillToolOutline, UserCurveFailures) {
  Tool none;
  // A missing curve has its own status, apart from ST_BAD_ARGS for unusable values.
  EXPECT_EQ(make(none, 12, 10, 0, 20, 40), ST_NULL_REF);
  EXPECT_EQ(none.p, nullptr);
  Trace *bent = userCurve();
  TracePoint off{};
  // The other points have z = 0, so this one takes the curve out of its plane and it cannot be
  // laid onto the tool.
  off.x = 5, off.y = 12, off.z = 3;
  ringAppend(bent, &off);
  Tool t;
  EXPECT_EQ(make(t, 12, 10, 0, 20, 40, 0, 0, 0, 0, bent), ST_FAILURE);
  ringFree(&bent);
}

// ---------------------------------------------------------------------------------------------
// Queries

TEST(MillToolQuery, CutWidth) {
  Tool flat, ball, corner, face;
  ASSERT_EQ(make(flat, 1, 10, 0, 20, 40), ST_OK);
  ASSERT_EQ(make(ball, 2, 10, 5, 20, 40), ST_OK);
  ASSERT_EQ(make(corner, 3, 10, 1, 20, 40), ST_OK);
  ASSERT_EQ(make(face, 9, 10, 0, 3, 40, 0, 4), ST_OK);
  // Full width is reported as 9.99, a little under the diameter of 10. A ball at depth 0 is
  // treated as cutting 0.001 deep, which gives about 0.2; at depth 2 it is 2 * sqrt(25 - 9) = 8.
  // The corner tool at 0.5 gives 2 * (0.8660 + 4) = 9.7321, and above the surface it keeps its
  // flat bottom of 2 * 4 = 8.
  struct Case {
    const MillTool *tool;
    double depth, width;
  } cases[] = {
      {flat.p, 1, 9.99},
      {flat.p, 100, 9.99},
      {ball.p, 0, 2 * std::sqrt(25 - 4.999 * 4.999)},
      {ball.p, 2, 8},
      {ball.p, 5, 9.99},
      {ball.p, -3, 0},   // outside the ball: no square root of a negative
      {corner.p, 0.5, 2 * (std::sqrt(0.75) + 4)},
      {corner.p, 2, 9.99},
      {corner.p, -1, 8},
  };
  for (const Case &c : cases) {
    // No width is negative, so -1 shows whether the call wrote a result.
    double w = -1;
    ASSERT_EQ(MTOOLGetCutWidth(c.depth, c.tool, &w), ST_OK);
    EXPECT_NEAR(w, c.width, 1e-12) << c.depth;
  }
  double w = -1;
  EXPECT_EQ(MTOOLGetCutWidth(1, face.p, &w), ST_OK);
  EXPECT_EQ(w, -1);   // other kinds leave it
  EXPECT_EQ(MTOOLGetCutWidth(1, nullptr, &w), ST_BAD_ARGS);

  // The flat tool is handled as a ball of its radius here: depth 2 gives 8, as in the table above.
  // At depth 12 the root would be of 25 - 49, and the result is 0.
  EXPECT_EQ(MTOOLGetBallCutWidth(flat.p, 2, &w), ST_OK);
  EXPECT_DOUBLE_EQ(w, 8);
  EXPECT_EQ(MTOOLGetBallCutWidth(flat.p, 12, &w), ST_OK);
  EXPECT_EQ(w, 0.0);
  EXPECT_EQ(MTOOLGetBallCutWidth(nullptr, 2, &w), ST_NULL_REF);

  double t = 0;
  // Fetched at run time so that the expected width follows the configured tolerance.
  bsGetTolerance(7, &t);
  EXPECT_EQ(MTOOLGetCutWidthTol(0, flat.p, &w), ST_OK);
  // Depth 0 counts as a depth of t, again with the ball formula. A depth of 6 is past the radius
  // and gives the full 9.99.
  EXPECT_DOUBLE_EQ(w, 2 * std::sqrt(25 - (5 - t) * (5 - t)));
  EXPECT_EQ(MTOOLGetCutWidthTol(6, flat.p, &w), ST_OK);
  EXPECT_DOUBLE_EQ(w, 9.99);
}

TEST(MillToolQuery, RadiusAtHeight) {
  Tool flat, taper, ball, tball, corner, tcorner, face, lolly, kind4;
  ASSERT_EQ(make(flat, 1, 10, 0, 20, 40), ST_OK);
  ASSERT_EQ(make(taper, 5, 10, 0, 20, 40, 10), ST_OK);
  ASSERT_EQ(make(ball, 2, 10, 5, 20, 40), ST_OK);
  ASSERT_EQ(make(tball, 2, 10, 5 / std::cos(10 * kDeg), 20, 40, 10), ST_OK);
  ASSERT_EQ(make(corner, 3, 10, 1, 20, 40), ST_OK);
  ASSERT_EQ(make(tcorner, 3, 10, 1, 20, 40, 10), ST_OK);
  ASSERT_EQ(make(face, 9, 10, 0, 3, 40, 0, 4), ST_OK);
  ASSERT_EQ(make(lolly, 11, 10, 2, 20, 40, 0, 4), ST_OK);
  ASSERT_EQ(make(kind4, 4, 10, 0, 20, 40), ST_OK);
  const double T = std::tan(10 * kDeg);
  // A tolerance of 0 demands the exact number. The ball at height 1 gives sqrt(25 - 16) = 3, and
  // tapers add tan 10 per unit of height above the corner's centre. The lollipop's widest point
  // gets 0.005, leaving room for chords in place of its arc. At height 10 its shank line, from
  // radius 3 at z = 4 to 2 at z = 40, gives 2.8333.
  struct Case {
    const MillTool *tool;
    double h, radius, tol;
  } cases[] = {
      {flat.p, 7, 5, 0},          {taper.p, 0, 5, 0},        {taper.p, 2, 5 + 2 * T, 1e-12},
      {ball.p, 0, 0, 0},          {ball.p, 1, 3, 1e-12},     {ball.p, 9, 5, 0},
      {tball.p, 9, 5 + 4 * T, 1e-12},
      {corner.p, 0, 4, 0},        {corner.p, 0.5, std::sqrt(0.75) + 4, 1e-12}, {corner.p, 3, 5, 0},
      {tcorner.p, 3, 5 + 2 * T, 1e-12},
      {face.p, 0, 5, 0},          {face.p, 1, 5, 1e-12},     {face.p, 10, 2, 1e-12},
      {lolly.p, 2, 5, 0.005},     {lolly.p, 10, 2 + 30.0 / 36.0, 1e-9},   // the shank runs to the head's top
  };
  for (const Case &c : cases) {
    double r = -1;
    ASSERT_EQ(MTOOLGetProfileAtHeight(c.tool, c.h, &r), ST_OK) << c.tool->kind << " " << c.h;
    EXPECT_NEAR(r, c.radius, c.tol) << c.tool->kind << " " << c.h;
  }
  double r = 0;
  // Kind 4 has no outline to measure.
  EXPECT_EQ(MTOOLGetProfileAtHeight(kind4.p, 1, &r), ST_BAD_ARGS);
  EXPECT_EQ(MTOOLGetProfileAtHeight(face.p, 50, &r), ST_BAD_ARGS);   // above the tool
  EXPECT_EQ(MTOOLGetProfileAtHeight(nullptr, 1, &r), ST_BAD_ARGS);
}

TEST(MillToolQuery, HeightAtRadius) {
  Tool flat, taper, ball, tball, corner, tcorner, face;
  ASSERT_EQ(make(flat, 1, 10, 0, 20, 40), ST_OK);
  ASSERT_EQ(make(taper, 5, 10, 0, 20, 40, 10), ST_OK);
  ASSERT_EQ(make(ball, 2, 10, 5, 20, 40), ST_OK);
  ASSERT_EQ(make(tball, 2, 10, 5 / std::cos(10 * kDeg), 20, 40, 10), ST_OK);
  ASSERT_EQ(make(corner, 3, 10, 1, 20, 40), ST_OK);
  ASSERT_EQ(make(tcorner, 3, 10, 1, 20, 40, 10), ST_OK);
  ASSERT_EQ(make(face, 9, 10, 0, 3, 40, 0, 4), ST_OK);
  const double T = std::tan(10 * kDeg);
  // The inverse question. Inside a flat bottom the height is 0, and the ball at radius 3 gives 5 -
  // 4 = 1. Straight sides have no single height, so a radius beyond them gives the top of the ball
  // or corner. On a taper each unit of radius adds 1 / tan 10 = 5.6713, so the tapered ball at 7
  // gives 16.3426.
  struct Case {
    const MillTool *tool;
    double x, height;
  } cases[] = {
      {flat.p, 3, 0},        {flat.p, 7, 0},
      {taper.p, 3, 0},       // on the flat bottom, never below it
      {taper.p, 0, 0},       {taper.p, 6, 1 / T},
      {ball.p, 0, 0},        {ball.p, 3, 1},     {ball.p, 5, 5},    {ball.p, 7, 5},
      {tball.p, 7, 5 + 2 / T},
      {corner.p, 3, 0},      {corner.p, 4.5, 1 - std::sqrt(0.75)}, {corner.p, 5, 1},
      {corner.p, 7, 1},      // beyond the radius: the corner's top
      {tcorner.p, 7, 1 + 2 / T},
  };
  for (const Case &c : cases) {
    double h = -1;
    ASSERT_EQ(MTOOLGetHeightAtRadius(c.tool, c.x, &h), ST_OK);
    EXPECT_NEAR(h, c.height, 1e-12) << c.tool->kind << " " << c.x;
  }
  double h = 0;
  // The face mill is refused here, although the radius query answers for it.
  EXPECT_EQ(MTOOLGetHeightAtRadius(face.p, 1, &h), ST_BAD_ARGS);
  // Just past the radius the square root stays defined.
  EXPECT_EQ(MTOOLGetHeightAtRadius(ball.p, 5 + 5e-15, &h), ST_OK);
  EXPECT_NEAR(h, 5, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Copies and enlarged copies

TEST(MillToolCopy, CopyGetsItsOwnOutlineAndANewStamp) {
  Trace *user = userCurve();
  // Kind 2 has its outline built from values, kind 12 from a curve that the copy must also take
  // along.
  for (int kind : {2, 12}) {
    Tool src;
    ASSERT_EQ(make(src, kind, 10, 5, 20, 40, 0, 0, 0, 0, kind == 12 ? user : nullptr), ST_OK);
    fillLibraryFields(src.p);
    // The fixed stamp of 4242 has no relation to the running counter, so a fresh one is drawn to
    // make the comparison with the copy's stamp meaningful.
    src->stamp = TRINextStamp();
    Tool dst;
    // MTOOLCopy fills a record that already exists. Zeroed memory gives it null outline pointers
    // instead of stray ones.
    dst.p = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
    ASSERT_EQ(MTOOLCopy(src.p, dst.p), ST_OK);
    EXPECT_GT(dst->stamp, src->stamp);
    EXPECT_STREQ(dst->comments, "Roughing only");
    ASSERT_NE(dst->profile, nullptr);
    ASSERT_NE(dst->profile, src->profile);
    ASSERT_NE(dst->exactProfile, src->exactProfile);
    const auto a = recordsOf(src->profile), b = recordsOf(dst->profile);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(TracePoint)), 0);
    EXPECT_EQ(recordsOf(dst->exactProfile).size(), recordsOf(src->exactProfile).size());
    // The copy lives on its own.
    MTOOLFree(&src.p);
    // A user tool adds a file name of 1024 bytes, a count of 4 bytes and 28 bytes per point: three
    // doubles and the flags, without the normal.
    EXPECT_EQ(written(dst.p).size(), kind == 12 ? size_t(MTOOL_RECORD_SIZE + 1024 + 4 + 5 * 28)
                                                : size_t(MTOOL_RECORD_SIZE));
  }
  ringFree(&user);
  Tool t;
  ASSERT_EQ(make(t, 1, 10, 0, 20, 40), ST_OK);
  // A source without outlines gives a copy whose outlines are built from the values.
  ringFree(&t->profile);
  ringFree(&t->exactProfile);
  Tool rebuilt;
  rebuilt.p = static_cast<MillTool *>(std::calloc(1, sizeof(MillTool)));
  ASSERT_EQ(MTOOLCopy(t.p, rebuilt.p), ST_OK);
  EXPECT_EQ(recordsOf(rebuilt->exactProfile).size(), 7u);
  EXPECT_EQ(recordsOf(rebuilt->profile).size(), 7u);
  EXPECT_EQ(MTOOLCopy(t.p, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(MTOOLCopy(nullptr, t.p), ST_BAD_ARGS);
}

TEST(MillToolOffset, EnlargedAndReducedCopies) {
  Tool flat;
  ASSERT_EQ(make(flat, 1, 10, 0, 20, 40), ST_OK);
  Tool grown, shrunk;
  // Growing by 0.5 rounds the sharp edge, so the corner goes from 0 to 0.5 and the kind changes
  // with it.
  ASSERT_EQ(MTOOLCreateOffset(flat.p, 0.5, &grown.p), ST_OK);
  EXPECT_EQ(grown->kind, MTOOL_CORNER_RADIUS);
  EXPECT_EQ(grown->cornerRadius, 0.5);
  EXPECT_EQ(grown->radius, 5.5);
  EXPECT_EQ(grown->topRadius, 5.5);
  EXPECT_EQ(grown->offsetAllowance, 0.5);
  EXPECT_GT(grown->stamp, flat->stamp);
  EXPECT_FALSE(MTOOLIsSameShape(flat.p, grown.p));
  // It carries the outline of its own size: a corner of 0.5 at radius 5.5.
  const auto pts = recordsOf(grown->exactProfile);
  // Index 4 is where the side meets the corner and index 6 the corner's lower end, at 5.5 - 0.5 =
  // 5.
  ASSERT_EQ(pts.size(), 8u);
  EXPECT_DOUBLE_EQ(pts[4].x, -5.5);
  EXPECT_DOUBLE_EQ(pts[4].z, 0.5);
  EXPECT_DOUBLE_EQ(pts[6].x, -5.0);
  ASSERT_NE(grown->profile, nullptr);

  // A corner of 0 cannot shrink further, so it stays 0 and the tool stays flat while the radius
  // drops to 4.5.
  ASSERT_EQ(MTOOLCreateOffset(flat.p, -0.5, &shrunk.p), ST_OK);
  EXPECT_EQ(shrunk->kind, MTOOL_FLAT);
  EXPECT_EQ(shrunk->radius, 4.5);
  EXPECT_EQ(shrunk->cornerRadius, 0.0);

  // The offset d is added to radius and corner, and the kind follows the new corner: 1 - 1 = 0
  // turns a corner radius into a flat tool, and 0 + 0.5 turns a plain taper into a tapered corner
  // radius. The face mill keeps its kind and its corner of 0.
  struct Case {
    int kind;
    double diameter, corner, taper, d;
    int kindAfter;
    double cornerAfter;
  } cases[] = {
      {2, 10, 5, 0, 1, 2, 6},  {3, 10, 1, 0, -1, 1, 0},  {3, 10, 1, 0, 0.25, 3, 1.25},
      {5, 10, 0, 10, 0.5, 7, 0.5}, {7, 10, 1, 10, -1, 5, 0}, {9, 10, 0, 0, 1, 9, 0},
  };
  for (const Case &c : cases) {
    Tool src, out;
    ASSERT_EQ(make(src, c.kind, c.diameter, c.corner, 3, 40, c.taper, 4), ST_OK);
    ASSERT_EQ(MTOOLCreateOffset(src.p, c.d, &out.p), ST_OK);
    EXPECT_EQ(out->kind, c.kindAfter);
    EXPECT_DOUBLE_EQ(out->cornerRadius, c.cornerAfter);
    EXPECT_DOUBLE_EQ(out->profileRadius, 5 + c.d);
  }
  // A radius that vanishes is refused for every kind.
  for (int kind : {1, 2, 3, 9}) {
    Tool src, out;
    ASSERT_EQ(make(src, kind, 10, kind == 2 ? 5 : (kind == 3 ? 1 : 0), 3, 40, 0, 4), ST_OK);
    // An offset of -5 leaves a radius of exactly 0 and -6 a negative one; both give the special
    // status and no tool.
    EXPECT_EQ(MTOOLCreateOffset(src.p, -5, &out.p), MTOOL_ST_OFFSET_RADIUS) << kind;
    EXPECT_EQ(MTOOLCreateOffset(src.p, -6, &out.p), MTOOL_ST_OFFSET_RADIUS) << kind;
    EXPECT_EQ(out.p, nullptr);
  }
  Tool out;
  EXPECT_EQ(MTOOLCreateOffset(nullptr, 1, &out.p), ST_BAD_ARGS);
}

TEST(MillToolShape, SameShapeComparesTheCuttingGeometry) {
  Tool a, b, c;
  ASSERT_EQ(make(a, 3, 10, 1, 20, 40), ST_OK);
  // Name, flute length and total length differ from the first tool, and none of them counts as
  // shape.
  ASSERT_EQ(MTOOLCreate("other name", 0, 10, 1, 10, 30, 0, 0, 0, 0, 3, 0, 0, nullptr, &b.p), ST_OK);
  ASSERT_EQ(make(c, 3, 10, 1.5, 20, 40), ST_OK);
  EXPECT_TRUE(MTOOLIsSameShape(a.p, b.p));
  EXPECT_FALSE(MTOOLIsSameShape(a.p, c.p));
  EXPECT_FALSE(MTOOLIsSameShape(a.p, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(MillToolRecord, GoldenRecordsAndTheirLayout) {
  Trace *user = userCurve();
  Tool flat, tball, custom;
  ASSERT_EQ(make(flat, 1, 10, 0, 20, 40, 0, 12, 1, 2), ST_OK);
  fillLibraryFields(flat.p);
  std::strcpy(flat->name, "Flat 10");
  ASSERT_EQ(make(tball, -1, 4, 4, 10, 20, 60, 6), ST_OK);
  fillLibraryFields(tball.p);
  ASSERT_EQ(make(custom, 12, 10, 0, 20, 40, 0, 8, 0, 0, user), ST_OK);
  fillLibraryFields(custom.p);
  std::strcpy(custom->userToolFile, "C:\\tools\\custom.mrg");
  // The curve can be released before the record is written, because the tool keeps its own.
  ringFree(&user);
  expectGolden("tools/mill_flat_v5.bin", written(flat.p));
  expectGolden("tools/mill_taper_ball_v5.bin", written(tball.p));
  expectGolden("tools/mill_user_v5.bin", written(custom.p));

  // The layout, field by field.
  const std::string b = golden("tools/mill_flat_v5.bin");
  ASSERT_EQ(b.size(), size_t(MTOOL_RECORD_SIZE));
  EXPECT_EQ(i32At(b, 0), 4242);
  // Fields follow each other without padding: 129 name bytes from offset 4 put the kind at 133,
  // and 258 material bytes from 197 end at 455.
  EXPECT_EQ(b.substr(4, 8), std::string("Flat 10\0", 8));
  EXPECT_EQ(i32At(b, 133), 1);
  // The record stores the radius, half the diameter given to creation.
  EXPECT_EQ(f64At(b, 137), 5.0);
  EXPECT_EQ(f64At(b, 153), 20.0);
  EXPECT_EQ(f64At(b, 161), 40.0);
  EXPECT_EQ(i32At(b, 185), 7);
  EXPECT_EQ(i32At(b, 189), 4);
  EXPECT_EQ(i32At(b, 193), 2);
  EXPECT_EQ(b.substr(197, 8), std::string("Carbide\0", 8));
  // The mode flag. The coolant has its place at 1519, past the 1511 bytes of a version 4 record,
  // which is why older tools read back with coolant 0.
  EXPECT_EQ(i32At(b, 455), 2);
  EXPECT_EQ(i32At(b, 459), 11);
  EXPECT_EQ(i32At(b, 463), 12);
  EXPECT_EQ(f64At(b, 467), 0.25);
  EXPECT_EQ(i32At(b, 475), 1);
  EXPECT_EQ(f64At(b, 479), 2.0);
  EXPECT_EQ(b.substr(487, 13), "Roughing only");
  EXPECT_EQ(f64At(b, 1511), 12.0);
  EXPECT_EQ(i32At(b, 1519), 2);
  EXPECT_EQ(f64At(b, 1523), 0.0);
  // For this tool the 300 bytes from 1531 to the record's end at 1831 are zero.
  EXPECT_EQ(b.find_first_not_of('\0', 1531), std::string::npos);
  const std::string u = golden("tools/mill_user_v5.bin");
  EXPECT_EQ(u.substr(1831, 20), std::string("C:\\tools\\custom.mrg\0", 20));
  EXPECT_EQ(i32At(u, 2855), 5);
  // Point 4 starts at 2859 + 112 = 2971. It still reads (5, 10), so the curve is stored as the
  // user drew it, not as placed on the tool.
  EXPECT_EQ(f64At(u, 2859 + 28 * 4), 5.0);
  EXPECT_EQ(f64At(u, 2859 + 28 * 4 + 8), 10.0);
  EXPECT_EQ(i32At(u, 2859 + 28 * 2 + 24), kArc);
  EXPECT_EQ(u.size(), size_t(2859 + 28 * 5));
}

TEST(MillToolRecord, EveryKindReadsBackByteForByte) {
  Trace *user = userCurve();
  // Kind -1 resolves to the tapered ball. Kind 12 also receives the curve and kind 8 a pitch of
  // 1.5.
  struct Case {
    int kind;
    double diameter, corner, flute, length, taper, shank;
    int inserts;
    double width;
  } cases[] = {
      {1, 10, 0, 20, 40, 0, 10, 1, 2}, {2, 10, 5, 20, 40, 0, 10, 0, 0},   {3, 10, 1, 20, 40, 0, 10, 1, 1},
      {5, 10, 0, 20, 40, 10, 10, 0, 0}, {-1, 4, 4, 10, 20, 60, 6, 0, 0},  {7, 10, 1, 20, 40, 10, 10, 0, 0},
      {8, 10, 0, 20, 40, 3, 10, 0, 0},  {9, 10, 0, 3, 40, 0, 4, 0, 0},     {10, 10, 0.5, 3, 40, 30, 4, 0, 0},
      {11, 10, 2, 3, 40, 0, 4, 0, 0},   {12, 10, 0, 20, 40, 0, 8, 0, 0},   {4, 10, 1, 20, 40, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    Tool t;
    ASSERT_EQ(make(t, c.kind, c.diameter, c.corner, c.flute, c.length, c.taper, c.shank, c.inserts, c.width,
                   c.kind == 12 ? user : nullptr, c.kind == 8 ? 1.5 : 0.0),
              ST_OK);
    fillLibraryFields(t.p);
    const std::string bytes = written(t.p);
    Tool back;
    ASSERT_EQ(readBytes(5.0, bytes, back), ST_OK);
    // Comparing whole records also covers fields that have no check of their own below.
    EXPECT_EQ(written(back.p), bytes);
    EXPECT_EQ(back->stamp, 4242);
    EXPECT_EQ(back->kind, t->kind);
    EXPECT_EQ(back->modeFlag, t->modeFlag);
    EXPECT_TRUE(MTOOLIsSameShape(back.p, t.p));
    const auto a = recordsOf(t->exactProfile), b = recordsOf(back->exactProfile);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      // For tools other than user-defined ones the record holds no points, so the reader has to
      // rebuild the outline from the stored values and reach identical numbers.
      EXPECT_EQ(a[i].x, b[i].x);
      EXPECT_EQ(a[i].z, b[i].z);
    }
    // Kind 4 must come back without an outline, the others with one.
    EXPECT_EQ(back->profile == nullptr, t->profile == nullptr);
  }
  ringFree(&user);
}

TEST(MillToolRecord, OlderVersionsReadTheirPrefix) {
  const std::string b = golden("tools/mill_flat_v5.bin");
  ASSERT_EQ(b.size(), size_t(MTOOL_RECORD_SIZE));
  // Each size is where a version's fields stop: 455 after the material name, 475 after the z
  // offset, 1511 after the comments.
  struct Case {
    double version;
    size_t size;
  } cases[] = {{2.0, 455}, {2.5, 475}, {3.0, 475}, {4.0, 1511}, {4.5, 1511}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    Tool t;
    // The extra bytes let a read that goes too far succeed, so the file position reveals it.
    FILE *f = fileWith(b.substr(0, c.size) + "tail");
    ASSERT_EQ(MTOOLRead(c.version, f, &t.p), ST_OK);
    EXPECT_EQ(std::ftell(f), long(c.size));   // the record ends where the version says
    std::fclose(f);
    EXPECT_STREQ(t->name, "Flat 10");
    EXPECT_EQ(t->toolNumber, 7);
    EXPECT_EQ(t->shankDiameter, 0.0);
    EXPECT_EQ(t->coolant, 0);
    EXPECT_EQ(t->pitch, 0.0);
    // Writing uses the current layout, so the old prefix must come out unchanged at the front.
    const std::string again = written(t.p);
    if (c.version < 2.5) {
      // The field is absent from this version and takes the value creation gives a standard kind.
      EXPECT_EQ(t->modeFlag, 2);
      EXPECT_EQ(t->zOffset, 0.0);
      EXPECT_EQ(t->hasInserts, 0);
      EXPECT_EQ(again.substr(0, 455), b.substr(0, 455));
    } else {
      EXPECT_EQ(t->zOffset, 0.25);
      EXPECT_EQ(again.substr(0, c.size), b.substr(0, c.size));
    }
    if (c.version >= 4.0) {
      EXPECT_STREQ(t->comments, "Roughing only");
      EXPECT_EQ(t->insertWidth, 2.0);
    } else {
      EXPECT_STREQ(t->comments, "");
    }
    MTOOLUpgrade(t.p);
    // Reading left the shank at 0; only the upgrade fills it, with the tool's diameter of 2 * 5 =
    // 10. The 12 in the golden file lies past the end of these prefixes.
    EXPECT_EQ(t->shankDiameter, 10.0);
    EXPECT_EQ(t->coolant, 0);
  }
}

TEST(MillToolRecord, TextsWithoutTerminatorAreCut) {
  std::string b = golden("tools/mill_user_v5.bin");
  ASSERT_GT(b.size(), 2855u);
  // Each fill covers a whole field including its terminator. The reader must put a zero into the
  // last byte, so 129 bytes leave 128 characters.
  std::memset(&b[4], 'N', 129);
  std::memset(&b[197], 'M', 258);
  std::memset(&b[487], 'C', 1024);
  std::memset(&b[1831], 'U', 1024);
  Tool t;
  ASSERT_EQ(readBytes(5.0, b, t), ST_OK);
  EXPECT_EQ(std::strlen(t->name), 128u);
  EXPECT_EQ(std::strlen(t->materialName), 257u);
  EXPECT_EQ(std::strlen(t->comments), 1023u);
  EXPECT_EQ(std::strlen(t->userToolFile), 1023u);
  const std::string again = written(t.p);
  // Only the last byte of the field is given up; the one before it keeps its text.
  EXPECT_EQ(again[4 + 128], '\0');
  EXPECT_EQ(again[4 + 127], 'N');
}

TEST(MillToolRecord, DamagedRecordsAreRefused) {
  const std::string flat = golden("tools/mill_flat_v5.bin"), user = golden("tools/mill_user_v5.bin");
  // Cut short anywhere.
  for (size_t n = 0; n < user.size(); n += (n < 1900 ? 1 : 13)) {
    Tool t;
    // Odd lengths below the flat record's size cut the flat record and the rest cut the user
    // record, so both kinds are tried. Beyond that size only the longer user record can still be
    // cut.
    const std::string &src = n < flat.size() && n % 2 ? flat : user;
    ASSERT_EQ(readBytes(5.0, src.substr(0, n), t), ST_READ_FAILED) << n;
    ASSERT_EQ(t.p, nullptr);
  }
  auto refused = [](std::string bytes) {
    Tool t;
    const int status = readBytes(5.0, bytes, t);
    // Both parts matter: a failed read must also leave no tool behind.
    return status == ST_READ_FAILED && t.p == nullptr;
  };
  std::string b = flat;
  putF64(b, 137, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(refused(b));
  b = flat;
  // The z offset is not an argument of creation, so the reader itself has to reject a value that
  // is not finite.
  putF64(b, 467, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(refused(b));
  b = flat;
  putI32(b, 0, -5);   // no such stamp
  EXPECT_TRUE(refused(b));
  b = flat;
  putF64(b, 161, 0.0);   // no length
  EXPECT_TRUE(refused(b));
  b = flat;
  putF64(b, 145, 7.0);   // corner larger than the radius
  EXPECT_TRUE(refused(b));
  b = user;
  // 2147483647 points of 28 bytes would be about 60 GB, so the count has to be held against the
  // data that is there.
  putI32(b, 2855, 0x7fffffff);   // more points than the file holds
  EXPECT_TRUE(refused(b));
  b = user;
  // The z of the last point, while the others stay at 0.
  putF64(b, 2859 + 28 * 4 + 16, 3.0);   // a curve out of its plane
  EXPECT_TRUE(refused(b));
  b = user;
  putI32(b, 2855, 0);   // kind 12 without a curve
  EXPECT_TRUE(refused(b));
  // A kind-12 record of an older version has no curve.
  Tool t;
  EXPECT_EQ(readBytes(4.0, user.substr(0, 1511), t), ST_READ_FAILED);
  // Null arguments.
  EXPECT_EQ(MTOOLRead(5.0, nullptr, &t.p), ST_OK);
  EXPECT_EQ(t.p, nullptr);
  EXPECT_EQ(MTOOLWrite(nullptr, nullptr), ST_OK);
}

TEST(MillToolRecord, OldToolList) {
  // Version 2.0 records end at 455 bytes, so this prefix is one complete entry of an old list.
  const std::string rec = golden("tools/mill_flat_v5.bin").substr(0, 455);
  // The announced count and the records that follow are separate, so a list can promise more than
  // it holds.
  auto list = [&rec](int32_t count, int records) {
    std::string b(4, '\0');
    putI32(b, 0, count);
    for (int i = 0; i < records; ++i) b += rec;
    return b;
  };
  {
    BsList out = nullptr;
    FILE *f = fileWith(list(2, 2));
    ASSERT_EQ(MTOOLReadListOld(2.0, f, &out), ST_OK);
    std::fclose(f);
    ASSERT_EQ(bslistCount(out), 2);
    // The list handle points at its first node, hence the cast.
    EXPECT_STREQ(static_cast<MillToolListNode *>(out)->tool->name, "Flat 10");
    MTOOLFreeList(&out);
    EXPECT_EQ(out, nullptr);
  }
  // A count of zero or less means an empty list and is not an error.
  for (int32_t count : {0, -3}) {
    BsList out = nullptr;
    FILE *f = fileWith(list(count, 0));
    EXPECT_EQ(MTOOLReadListOld(2.0, f, &out), ST_OK);
    std::fclose(f);
    EXPECT_EQ(out, nullptr);
  }
  // A count of two bytes instead of four, a million tools announced with one present, and a second
  // record that stops after 100 of its 455 bytes.
  struct Bad {
    std::string bytes;
  } bad[] = {{std::string(2, '\0')}, {list(1000000, 1)}, {list(2, 1) + rec.substr(0, 100)}};
  for (const Bad &c : bad) {
    BsList out = nullptr;
    FILE *f = fileWith(c.bytes);
    EXPECT_EQ(MTOOLReadListOld(2.0, f, &out), ST_READ_FAILED);
    std::fclose(f);
    // Tools read before the failure must not be handed out as a partial list.
    EXPECT_EQ(out, nullptr);
  }
  BsList out = nullptr;
  // Unlike MTOOLRead, the list reader treats a missing file as a bad argument.
  EXPECT_EQ(MTOOLReadListOld(2.0, nullptr, &out), ST_BAD_ARGS);
}

}  // namespace
