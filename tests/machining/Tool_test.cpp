/*
 * Covers tool references and their holders, the holder outlines and binary records, the reading of
 * tool lists from several file versions, and the choice of turning tools by direction. Small
 * factories build a mill, a drill or a turning tool, which ToolCreate wraps in a reference that
 * takes it over. Ref and Holder release what they hold when a test ends, so early returns from
 * assertions do not leak. The list tests turn real tools into record bytes first, then cut and
 * combine those bytes into lists of older, filtered or damaged forms.
 */
#include "machining/Tool.h"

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
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"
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
using testsupport::i32Bytes;
using testsupport::recordsOf;

// Radians in one degree; the expected corners are computed from tangents of angles given in
// degrees.
constexpr double kDeg = 0.017453292519943295;

struct XY {
  double x, y;
};

// Compares a flat outline point by point in order. Polygon outlines lie in the x-y plane, so z and
// the flags must be exactly 0, while x and y allow for rounding.
void expectPolygon(const Trace *trace, const std::vector<XY> &expected) {
  const auto pts = recordsOf(trace);
  ASSERT_EQ(pts.size(), expected.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(pts[i].y, expected[i].y, 1e-12) << i;
    EXPECT_EQ(pts[i].z, 0.0);
    EXPECT_EQ(pts[i].flags, 0);
  }
}

// Owns one holder. Copying is ruled out, since two owners would free the same holder twice.
struct Holder {
  ToolHolder *p = nullptr;
  Holder() = default;
  Holder(const Holder &) = delete;
  Holder &operator=(const Holder &) = delete;
  ~Holder() { ToolFreeHolder(&p); }
  ToolHolder *operator->() const { return p; }
};

// The dimensions that vary between the outline tests; makeHolder fills in the other arguments with
// fixed values. Both angles are in degrees.
struct Dims {
  int kind;
  double side, end, shank, total, width, length, offset;
};

// The second angle passed is always 90 minus the end angle, so an end angle of 20 stores 70. Tag
// 9, the 1.25 and the extras 1, 2 and 3 are distinct markers that later checks can recognise.
int makeHolder(Holder &h, const Dims &d, const char *name = "Holder") {
  return ToolCreateHolder(name, 9, d.side, 90 - d.end, d.end, d.shank, d.total, d.width, d.length, 1.25, d.offset, 1,
                          2, d.kind, 3, &h.p);
}

// Owns a reference and, through ToolFree, the tool inside it.
struct Ref {
  ToolRef *p = nullptr;
  Ref() = default;
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  ~Ref() { ToolFree(&p); }
  ToolRef *operator->() const { return p; }
};

// The caller owns the result until a successful ToolCreate takes it. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value.
MillTool *newMill(int kind = 1, double corner = 0) {
  MillTool *t = nullptr;
  EXPECT_EQ(MTOOLCreate("Mill", 0, 10, corner, 20, 40, 0, 0, 0, 0, kind, 10, 0, nullptr, &t), ST_OK);
  return t;
}

// A tip angle of 0 together with a pitch gives a tap, which is how the tests below get one.
DrillTool *newDrill(double tipAngle = 118, double pitch = 0) {
  DrillTool *t = nullptr;
  EXPECT_EQ(DToolCreate("Drill", 0, 0.5, 1.5, 3, tipAngle, pitch, 0, 0.3, 0, 0, &t), ST_OK);
  return t;
}

TurnTool *newTurn(int orientation = 0) {
  TurnTool *t = nullptr;
  EXPECT_EQ(ttoolCreate("Button", 0.25, 0, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, orientation, 0, 31, &t), ST_OK);
  return t;
}

// The list is circular: the walk ends on coming back to the first node, not on a null link. Each
// node must carry a reference, because its kind is read without a check.
std::vector<int> kindsOf(ToolList list) {
  std::vector<int> out;
  if (!list) return out;
  const auto *first = static_cast<const ToolListNode *>(list);
  const ToolListNode *n = first;
  do {
    out.push_back(n->data->kind);
    n = n->next;
  } while (n != first);
  return out;
}

// ---------------------------------------------------------------------------------------------
// References

TEST(ToolReference, CreateWrapsTheToolWithoutHolder) {
  Ref mill, drill, turn;
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, newMill(), 0, nullptr, nullptr, nullptr, &mill.p), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, newDrill(), 0, nullptr, nullptr, nullptr, &drill.p), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_TURN, newTurn(), 0, nullptr, nullptr, nullptr, &turn.p), ST_OK);
  EXPECT_EQ(mill->kind, 0);
  EXPECT_EQ(drill->kind, 1);
  EXPECT_EQ(turn->kind, 2);
  EXPECT_EQ(mill->holder, nullptr);
  // Refused calls leave the tool with the caller, so one mill serves all four attempts with it and
  // is freed by hand afterwards.
  MillTool *loose = newMill();
  ToolRef *none = nullptr;
  EXPECT_EQ(ToolCreate(3, loose, 0, nullptr, nullptr, nullptr, &none), ST_BAD_ARGS);
  EXPECT_EQ(ToolCreate(-1, loose, 0, nullptr, nullptr, nullptr, &none), ST_BAD_ARGS);
  EXPECT_EQ(ToolCreate(0, nullptr, 0, nullptr, nullptr, nullptr, &none), ST_NULL_REF);
  EXPECT_EQ(ToolCreate(0, loose, 0, nullptr, nullptr, nullptr, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(none, nullptr);
  MTOOLFree(&loose);
  EXPECT_EQ(ToolCheckNotNull(nullptr), ST_BAD_ARGS);
  EXPECT_EQ(ToolCheckNotNull(mill.p), ST_OK);
  EXPECT_EQ(ToolFree(nullptr), ST_BAD_ARGS);
}

TEST(ToolReference, FreeTakesTheHolderOfMillingAndDrillingToolsOnly) {
  Holder shared;
  ASSERT_EQ(makeHolder(shared, Dims{2, 10, 20, 1, 10, 3, 4, 0}), ST_OK);
  {
    // The inner scope makes the references go away before the last check, which then shows that
    // the shared holder outlived the turning tool that pointed to it.
    Ref drill, turn;
    ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, newDrill(), 0, nullptr, nullptr, nullptr, &drill.p), ST_OK);
    ASSERT_EQ(ToolCreateHolder("Collet", 0, 0, 0, 0, 1, 3, 0, 2, 0, 0, 0, 0, 0, 0, &drill->holder), ST_OK);
    ASSERT_EQ(ToolCreate(TOOL_KIND_TURN, newTurn(), 0, nullptr, nullptr, nullptr, &turn.p), ST_OK);
    turn->holder = shared.p;   // a turning tool's holder belongs to the holder list
    EXPECT_EQ(ToolFree(&turn.p), ST_OK);
    EXPECT_EQ(turn.p, nullptr);
  }   // the drill's own holder goes with it (the leak checker watches)
  EXPECT_STREQ(shared->name, "Holder");
}

TEST(ToolReference, CopiesAreDeepWithNewStampsAndOutlines) {
  // One source of each kind. The mill also gets a holder, so a null holder in its copy shows that
  // holders are not carried over.
  Ref src[3];
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, newMill(2, 5), 0, nullptr, nullptr, nullptr, &src[0].p), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, newDrill(), 0, nullptr, nullptr, nullptr, &src[1].p), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_TURN, newTurn(), 0, nullptr, nullptr, nullptr, &src[2].p), ST_OK);
  ASSERT_EQ(ToolCreateHolder("H", 0, 0, 0, 0, 1, 3, 0, 2, 0, 0, 0, 0, 0, 0, &src[0]->holder), ST_OK);
  // Taken by reference because Ref cannot be copied.
  for (Ref &s : src) {
    Ref copy;
    ASSERT_EQ(ToolCopy(s.p, &copy.p), ST_OK);
    EXPECT_EQ(copy->kind, s->kind);
    EXPECT_EQ(copy->holder, nullptr);
    ASSERT_NE(copy->tool, s->tool);
    // Reads the stamp through an int32 pointer without knowing the tool type, which needs the
    // stamp to be the first member in all three structs. A copy must have a later stamp than its
    // source.
    EXPECT_GT(*static_cast<int32_t *>(copy->tool), *static_cast<int32_t *>(s->tool));
    if (s->kind == TOOL_KIND_MILL) {
      const auto *a = static_cast<MillTool *>(s->tool), *b = static_cast<MillTool *>(copy->tool);
      ASSERT_NE(b->profile, nullptr);
      // The same number of points at another address: the outline is the copy's own, so freeing
      // one tool leaves the other intact.
      EXPECT_NE(b->profile, a->profile);
      EXPECT_EQ(recordsOf(b->profile).size(), recordsOf(a->profile).size());
    } else if (s->kind == TOOL_KIND_DRILL) {
      const auto *a = static_cast<DrillTool *>(s->tool), *b = static_cast<DrillTool *>(copy->tool);
      ASSERT_NE(b->profile, nullptr);
      EXPECT_NE(b->profile, a->profile);
    } else {
      const auto *a = static_cast<TurnTool *>(s->tool), *b = static_cast<TurnTool *>(copy->tool);
      ASSERT_NE(b->outline, nullptr);
      EXPECT_NE(b->outline, a->outline);
    }
  }
  Ref out;
  EXPECT_EQ(ToolCopy(nullptr, &out.p), ST_BAD_ARGS);
  EXPECT_EQ(ToolCopy(src[0].p, nullptr), ST_BAD_ARGS);
}

TEST(ToolReference, NewestStampAndUpgrade) {
  ToolList list = nullptr;
  // -1 cannot be confused with a real stamp of 0, which the first tool below has.
  EXPECT_EQ(ToolListGetNewestStamp(list), -1);
  // The largest value is in the middle, so neither the first nor the last node gives the right
  // answer by chance.
  const int stamps[] = {0, 5, 3};
  for (int s : stamps) {
    // Zeroed memory gives a node with no links and no reference until they are set.
    auto *node = static_cast<ToolListNode *>(std::calloc(1, sizeof(ToolListNode)));
    ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, newMill(), 0, nullptr, nullptr, nullptr, &node->data), ST_OK);
    // Replaces the stamp given at creation, to make the expected maximum known.
    static_cast<MillTool *>(node->data->tool)->stamp = s;
    bslistAppend(node, &list);
  }
  auto *empty = static_cast<ToolListNode *>(std::calloc(1, sizeof(ToolListNode)));
  bslistAppend(empty, &list);   // a node without a reference counts for nothing
  EXPECT_EQ(ToolListGetNewestStamp(list), 5);
  ToolFreeList(&list);
  EXPECT_EQ(list, nullptr);

  Ref mill, drill, turn;
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, newMill(), 0, nullptr, nullptr, nullptr, &mill.p), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, newDrill(0, 0.05), 0, nullptr, nullptr, nullptr, &drill.p), ST_OK);
  ASSERT_EQ(ToolCreate(TOOL_KIND_TURN, newTurn(), 0, nullptr, nullptr, nullptr, &turn.p), ST_OK);
  static_cast<MillTool *>(mill->tool)->coolant = 2;
  static_cast<DrillTool *>(drill->tool)->kind = DTOOL_OLD_TAP;
  // Kept to show that an upgrade leaves a turning tool byte for byte as it was.
  const TurnTool before = *static_cast<TurnTool *>(turn->tool);
  ToolUpgrade(mill.p);
  ToolUpgrade(drill.p);
  ToolUpgrade(turn.p);
  ToolUpgrade(nullptr);
  EXPECT_EQ(static_cast<MillTool *>(mill->tool)->coolant, 0);
  EXPECT_EQ(static_cast<MillTool *>(mill->tool)->shankDiameter, 10.0);
  EXPECT_EQ(static_cast<DrillTool *>(drill->tool)->kind, DTOOL_TAP);
  EXPECT_EQ(std::memcmp(&before, turn->tool, sizeof before), 0);
}

// ---------------------------------------------------------------------------------------------
// Holders

TEST(ToolHolderOutline, PolygonKinds) {
  // The side angle of 10 and the end angle of 20 degrees used for all the holders below.
  const double tA = std::tan(10 * kDeg), tB = std::tan(20 * kDeg);
  Holder h2, h3, h4, h5, h6, h7;
  // With total 10 and length 4 the head reaches up to 10 - 4 = 6. The shank, 1 wide, runs along
  // the outer edge from x = 3 - 1 = 2 to 3.
  ASSERT_EQ(makeHolder(h2, Dims{2, 10, 20, 1, 10, 3, 4, 0}), ST_OK);
  expectPolygon(h2->profile, {{0, 0}, {3, 3 * tB}, {3, 6}, {3, 10}, {2, 10}, {2, 6}, {6 * tA, 6}, {0, 0}});
  // Symmetrical about x = 0: the head spans half the width of 3 to either side, the shank half of
  // 1. The end angle lifts the corners by 1.5 * tB.
  ASSERT_EQ(makeHolder(h3, Dims{3, 10, 20, 1, 10, 3, 4, 0}), ST_OK);
  expectPolygon(h3->profile, {{0, 0}, {1.5, 1.5 * tB}, {1.5, 6}, {0.5, 6}, {0.5, 10}, {-0.5, 10}, {-0.5, 6},
                              {-1.5, 6}, {-1.5, 1.5 * tB}, {0, 0}});
  // Here the length of 4 is the narrow part at the bottom. From there the edge runs out by 2, from
  // 0.5 to 2.5, and so rises by 2 * tB.
  ASSERT_EQ(makeHolder(h4, Dims{4, 10, 20, 1, 10, 3, 4, 0}), ST_OK);
  expectPolygon(h4->profile,
                {{0, 0}, {0.5, 0}, {0.5, 4}, {2.5, 4 + 2 * tB}, {2.5, 10}, {-0.5, 10}, {-0.5, 0}, {0, 0}});
  // The same narrow part, but widened on both sides by 1 each, which gives a rise of tB.
  ASSERT_EQ(makeHolder(h5, Dims{5, 10, 20, 1, 10, 3, 4, 0}), ST_OK);
  expectPolygon(h5->profile, {{0, 0}, {0.5, 0}, {0.5, 4}, {1.5, 4 + tB}, {1.5, 10}, {-1.5, 10}, {-1.5, 4 + tB},
                              {-0.5, 4}, {-0.5, 0}, {0, 0}});
  // The bar of width 1 is centred on the offset of 2, so its right edge is at 2.5. The left edge
  // of its upper part comes from the end angle over the head height, 6 * tB.
  ASSERT_EQ(makeHolder(h6, Dims{6, 10, 20, 1, 10, 0, 4, 2}), ST_OK);
  expectPolygon(h6->profile, {{0, 0}, {2, 2 * tA}, {2.5, 2.5 * tA}, {2.5, 10}, {6 * tB, 10}, {6 * tB, 6}, {0, 0}});
  // Kind 7 has no test on widths.
  ASSERT_EQ(makeHolder(h7, Dims{7, 10, 20, 1, 10, 0, 4, 2}), ST_OK);
  // The bar again spans 1.5 to 2.5 around the offset, but this outline also goes below y = 0.
  expectPolygon(h7->profile,
                {{0, 0}, {3 * tB, -3}, {2, -3}, {2.5, -2.5}, {2.5, 10}, {1.5, 10}, {1.5, -1.5 * tA}, {0, 0}});
  EXPECT_EQ(h7->tag, 9);
  EXPECT_EQ(h7->extra1, 1);
  EXPECT_EQ(h7->extra3, 3);
  EXPECT_EQ(h7->complementAngle, 70.0);
}

TEST(ToolHolderOutline, RotatingHolder) {
  Holder h;
  ASSERT_EQ(makeHolder(h, Dims{0, 0, 0, 1, 5, 0, 2, 0}), ST_OK);
  const auto pts = recordsOf(h->profile);
  // Twelve segments with two points each. Inner corners are stored twice, so that each segment can
  // carry its own normal.
  ASSERT_EQ(pts.size(), 24u);
  // Length of the taper from (-1, 7.5) to (-2, 6), which has steps of 1 and 1.5. Its unit normal
  // is (1.5, -1) divided by this length, at right angles to the taper.
  const double len = std::hypot(1.0, 1.5);
  struct Seg {
    double x0, z0, x1, z1, nx, nz;
  } segs[] = {
      {0, 7.5, -1, 7.5, 0, 1},       {-1, 7.5, -2, 6, 1.5 / len, -1 / len},
      {-2, 6, -2, 5.875, -1, 0},     {-2, 5.875, -1.875, 5.875, 0, -1},
      {-1.875, 5.875, -1.875, 5.75, -1, 0}, {-1.875, 5.75, -2, 5.75, 0, 1},
      {-2, 5.75, -2, 5.625, -1, 0},  {-2, 5.625, -1.875, 5.625, 0, -1},
      {-1.875, 5.625, -1.875, 5.5, -1, 0},  {-1.875, 5.5, -2, 5.5, 0, 1},
      {-2, 5.5, -2, 5, -1, 0},       {-2, 5, 0, 5, 0, -1},
  };
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Points 2i and 2i + 1 are the ends of segment i. This outline lies in the x-z plane, unlike
    // the polygon kinds, so y is the coordinate that must be 0.
    const TracePoint &a = pts[2 * i], &b = pts[2 * i + 1];
    EXPECT_NEAR(a.x, segs[i].x0, 1e-12);
    EXPECT_NEAR(a.z, segs[i].z0, 1e-12);
    EXPECT_NEAR(b.x, segs[i].x1, 1e-12);
    EXPECT_NEAR(b.z, segs[i].z1, 1e-12);
    EXPECT_EQ(a.y, 0.0);
    for (const TracePoint *p : {&a, &b}) {
      EXPECT_NEAR(p->normal.x, segs[i].nx, 1e-12);
      EXPECT_NEAR(p->normal.z, segs[i].nz, 1e-12);
    }
  }
}

TEST(ToolHolderOutline, DimensionsThatFailTheTestGiveNoOutline) {
  // Unsuitable dimensions are no error: the holder is still created and keeps its kind, and just
  // the outline is left null. Code that uses a holder must therefore allow for a null profile.
  const Dims none[] = {
      {2, 10, 20, 1, 10, 3, 11, 0},   // head longer than the holder
      {3, 10, 20, 4, 10, 3, 4, 0},    // shank wider than the head
      {6, 10, 20, 1, 10, 3, 4, 0},    // bar without offset
      {0, 0, 0, 0, 5, 0, 2, 0},       // rotating holder without diameter
      {1, 0, 0, 1, 5, 0, 0, 0},
      {8, 10, 20, 1, 10, 3, 4, 0},    // no such kind
      {-1, 10, 20, 1, 10, 3, 4, 0},
  };
  for (const Dims &d : none) {
    Holder h;
    ASSERT_EQ(makeHolder(h, d), ST_OK) << d.kind;
    EXPECT_EQ(h->profile, nullptr) << d.kind;
    EXPECT_EQ(h->kind, d.kind);
  }
  Holder edge;
  // Length 10 equals total 10 and shank 3 equals width 3; the limits themselves are allowed.
  ASSERT_EQ(makeHolder(edge, Dims{4, 10, 20, 3, 10, 3, 10, 0}), ST_OK);   // equal lengths and widths
  EXPECT_NE(edge->profile, nullptr);
  EXPECT_EQ(ToolInitHolder("x", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(ToolCreateHolder("x", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, nullptr), ST_BAD_ARGS);
}

TEST(ToolHolderOutline, RefillReplacesTheOutlineAndTheStamp) {
  Holder h;
  ASSERT_EQ(makeHolder(h, Dims{2, 10, 20, 1, 10, 3, 4, 0}), ST_OK);
  // The stamp is taken before the refill, as the holder is changed in place.
  const int stamp = h->stamp;
  ASSERT_EQ(ToolInitHolder("Again", 0, 0, 0, 0, 1, 5, 0, 2, 0, 0, 0, 0, 0, 0, h.p), ST_OK);
  EXPECT_GT(h->stamp, stamp);
  EXPECT_STREQ(h->name, "Again");
  // The 8 points of the kind 2 polygon have given way to the 24 of a rotating holder.
  EXPECT_EQ(recordsOf(h->profile).size(), 24u);
  // The same dimensions with kind 9, which has no outline: the earlier one must be dropped rather
  // than kept.
  ASSERT_EQ(ToolBuildHolderProfile(9, 0, "None", 0, 0, 0, 0, 1, 5, 0, 2, 0, 0, 0, 0, h.p), ST_OK);
  EXPECT_EQ(h->profile, nullptr);
}

TEST(ToolHolderRecord, GoldenRecordRoundTrip) {
  Holder h;
  ASSERT_EQ(makeHolder(h, Dims{6, 10, 20, 1, 10, 0.5, 4, 2}, "Bar 16"), ST_OK);
  // Stamps given at creation grow from one holder to the next, so a fixed one is needed to match
  // the stored bytes.
  h->stamp = 31;
  const std::string bytes = bytesOf([&h](FILE *f) { EXPECT_EQ(ToolWriteHolder(f, h.p), ST_OK); });
  expectGolden("tools/holder_bar_v5.bin", bytes);
  const std::string b = golden("tools/holder_bar_v5.bin");
  ASSERT_EQ(b.size(), size_t(TOOL_HOLDER_RECORD_SIZE));
  // Stamp at 0, the name in 129 bytes from 4, kind at 133, tag at 137, and nine doubles from 141
  // to 213. The remainder of the record is zero.
  EXPECT_EQ(i32At(b, 0), 31);
  EXPECT_EQ(b.substr(4, 7), std::string("Bar 16\0", 7));
  EXPECT_EQ(i32At(b, 133), 6);
  EXPECT_EQ(i32At(b, 137), 9);
  const double values[] = {10, 70, 20, 1, 10, 0.5, 4, 1.25, 2};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f64At(b, 141 + 8 * i), values[i]) << i;
  EXPECT_EQ(b.find_first_not_of('\0', 213), std::string::npos);

  FILE *f = fileWith(b);
  Holder back;
  ASSERT_EQ(ToolReadHolder(5.0, f, &back.p), ST_OK);
  std::fclose(f);
  EXPECT_EQ(back->stamp, 31);
  EXPECT_STREQ(back->name, "Bar 16");
  EXPECT_EQ(back->tag, 9);
  // The three extras were 1, 2 and 3 when the holder was made, but the record has no place for
  // them, so they come back as 0.
  EXPECT_EQ(back->extra1, 0);
  EXPECT_EQ(back->extra2, 0);
  EXPECT_EQ(back->extra3, 0);
  EXPECT_EQ(back->offset, 2.0);
  // The record holds dimensions but no points, so the reader has to rebuild the outline. The same
  // input must give the same points to the last bit.
  const auto a = recordsOf(h->profile), c = recordsOf(back->profile);
  ASSERT_EQ(a.size(), c.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &c[i], sizeof(TracePoint)), 0);
  EXPECT_EQ(bytesOf([&back](FILE *g) { ToolWriteHolder(g, back.p); }), b);
  // A null file counts as nothing to do for a holder, in both directions, whereas ToolReadList
  // answers it with ST_BAD_ARGS.
  EXPECT_EQ(ToolWriteHolder(nullptr, nullptr), ST_OK);
  EXPECT_EQ(ToolReadHolder(5.0, nullptr, &back.p), ST_OK);
}

TEST(ToolHolderRecord, DamagedRecordsAreRefused) {
  const std::string b = golden("tools/holder_bar_v5.bin");
  ASSERT_EQ(b.size(), size_t(TOOL_HOLDER_RECORD_SIZE));
  // Cuts the record at each length short of the full one, including 0. A failed read must leave no
  // holder behind.
  for (size_t n = 0; n < b.size(); ++n) {
    FILE *f = fileWith(b.substr(0, n));
    Holder h;
    ASSERT_EQ(ToolReadHolder(5.0, f, &h.p), ST_READ_FAILED) << n;
    std::fclose(f);
    ASSERT_EQ(h.p, nullptr);
  }
  std::string bad = b;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The fifth double, at 141 + 32 = 173, is the total length.
  std::memcpy(&bad[141 + 8 * 4], &nan, 8);
  FILE *f = fileWith(bad);
  Holder h;
  EXPECT_EQ(ToolReadHolder(5.0, f, &h.p), ST_READ_FAILED);
  std::fclose(f);
  bad = b;
  // Fills all 129 bytes of the name and leaves no terminator. The reader must end the string
  // itself, which keeps 128 characters.
  std::memset(&bad[4], 'H', 129);
  f = fileWith(bad);
  ASSERT_EQ(ToolReadHolder(5.0, f, &h.p), ST_OK);
  std::fclose(f);
  EXPECT_EQ(std::strlen(h->name), 128u);
}

// ---------------------------------------------------------------------------------------------
// Tool lists of older files

struct Entry {
  int32_t kind;
  std::string record;
};

// The count is given apart from the entries, so a test can claim more tools than it supplies.
std::string listBytes(int32_t count, const std::vector<Entry> &entries) {
  std::string b = i32Bytes(count);
  for (const Entry &e : entries) b += i32Bytes(e.kind) + e.record;
  return b;
}

// Keeps one current record each of a flat mill, a ball mill, a drill, a tap and a turning tool.
// The tests build their files from these strings, cutting them where an older form is wanted.
class ToolListRead : public ::testing::Test {
protected:
  std::string mill, ball, drill, tap, turn;
  void SetUp() override {
    MillTool *m = newMill(1), *bm = newMill(2, 5);
    DrillTool *d = newDrill(), *t = newDrill(0, 0.05);
    TurnTool *tt = newTurn();
    mill = bytesOf([m](FILE *f) { MTOOLWrite(f, m); });
    ball = bytesOf([bm](FILE *f) { MTOOLWrite(f, bm); });
    drill = bytesOf([d](FILE *f) { DToolWrite(f, d); });
    tap = bytesOf([t](FILE *f) { DToolWrite(f, t); });
    turn = bytesOf([tt](FILE *f) { ttoolWrite(f, tt); });
    // The records are plain bytes by now, so the tools themselves are no longer needed.
    MTOOLFree(&m);
    MTOOLFree(&bm);
    DToolFree(&d);
    DToolFree(&t);
    ttoolFree(&tt);
  }
  // Each type except turning appears twice, with a different tool kind, so a filter has something
  // to tell apart.
  std::vector<Entry> all() const { return {{0, mill}, {1, drill}, {2, turn}, {0, ball}, {1, tap}}; }
  // For the filter, null means that everything is kept, while a non-null pointer with a count of 0
  // means an empty set of kinds.
  int read(const std::string &bytes, const int *kinds, int kindCount, ToolList *out, double version = 5.0) {
    FILE *f = fileWith(bytes);
    const int status = ToolReadList(version, f, kinds, kindCount, out);
    std::fclose(f);
    return status;
  }
};

TEST_F(ToolListRead, ReadsEveryKindInOrder) {
  ToolList list = nullptr;
  ASSERT_EQ(read(listBytes(5, all()), nullptr, 0, &list), ST_OK);
  EXPECT_EQ(kindsOf(list), (std::vector<int>{0, 1, 2, 0, 1}));
  const auto *first = static_cast<ToolListNode *>(list);
  EXPECT_EQ(first->data->holder, nullptr);
  EXPECT_EQ(static_cast<MillTool *>(first->data->tool)->kind, MTOOL_FLAT);
  ToolFreeList(&list);
}

TEST_F(ToolListRead, FiltersMillingAndDrillingToolsByKind) {
  // The filter compares the kind inside the tool, while refs lists the reference kinds expected to
  // remain. Turning tools pass in any case: asking for flat mills keeps the first mill and the
  // turning tool, giving {0, 2}. The second case shows that results follow the order in the file,
  // not that of the filter.
  struct Case {
    std::vector<int> kinds;
    std::vector<int> refs;
  } cases[] = {
      {{MTOOL_FLAT}, {0, 2}},
      {{DTOOL_TAP, MTOOL_BALL}, {2, 0, 1}},
  };
  for (const Case &c : cases) {
    ToolList list = nullptr;
    ASSERT_EQ(read(listBytes(5, all()), c.kinds.data(), int(c.kinds.size()), &list), ST_OK);
    EXPECT_EQ(kindsOf(list), c.refs);
    ToolFreeList(&list);
  }
  // An empty filter keeps only turning tools.
  const int any[] = {1};
  ToolList list = nullptr;
  ASSERT_EQ(read(listBytes(5, all()), any, 0, &list), ST_OK);
  EXPECT_EQ(kindsOf(list), (std::vector<int>{2}));
  ToolFreeList(&list);
}

TEST_F(ToolListRead, OlderRecordForms) {
  // An older record is the beginning of the current one, so cutting is enough to make it: 1511
  // bytes of a mill at 4.0 and 475 at 3.0. The reader must take the size from the version, or it
  // would lose its place at the second entry.
  const std::vector<Entry> v4 = {{0, mill.substr(0, 1511)}, {1, drill.substr(0, DTOOL_RECORD_SIZE_V4)}};
  ToolList list = nullptr;
  ASSERT_EQ(read(listBytes(2, v4), nullptr, 0, &list, 4.0), ST_OK);
  EXPECT_EQ(kindsOf(list), (std::vector<int>{0, 1}));
  ToolFreeList(&list);
  const std::vector<Entry> v3 = {{0, mill.substr(0, 475)}, {1, drill.substr(0, DTOOL_RECORD_SIZE_V3)}};
  ASSERT_EQ(read(listBytes(2, v3), nullptr, 0, &list, 3.0), ST_OK);
  EXPECT_EQ(kindsOf(list), (std::vector<int>{0, 1}));
  ToolFreeList(&list);
}

TEST_F(ToolListRead, EmptyCountsLeaveTheOutputAlone) {
  // A negative count is treated like an empty list, not like damage.
  for (int32_t count : {0, -4}) {
    ToolList list = nullptr;
    EXPECT_EQ(read(listBytes(count, {}), nullptr, 0, &list), ST_OK);
    EXPECT_EQ(list, nullptr);
  }
}

TEST_F(ToolListRead, DamagedListsAreRefusedWhole) {
  const std::string good = listBytes(3, {{0, mill}, {1, drill}, {2, turn}});
  // Several of these begin with good entries. A later failure must discard those too, as the null
  // list checked below shows.
  std::vector<std::string> bad = {
      std::string(3, '\0'),                                       // short count
      listBytes(3, {{0, mill}, {1, drill}}),                      // short kind
      listBytes(3, {{0, mill}, {7, drill}, {2, turn}}),           // unknown kind word
      listBytes(3, {{0, mill}, {1, drill.substr(0, 900)}}),       // short record
      listBytes(1000000, {{0, mill}}),                            // more entries than the file holds
  };
  // Steps of 97 bytes sample cuts throughout the list, in the count, the kind words and the
  // records, without trying each length.
  for (size_t n = 0; n < good.size(); n += 97) bad.push_back(good.substr(0, n));
  for (const std::string &b : bad) {
    ToolList list = nullptr;
    EXPECT_EQ(read(b, nullptr, 0, &list), ST_READ_FAILED) << b.size();
    EXPECT_EQ(list, nullptr);
  }
  ToolList list = nullptr;
  EXPECT_EQ(ToolReadList(5.0, nullptr, nullptr, 0, &list), ST_BAD_ARGS);
}

TEST_F(ToolListRead, OldMillingList) {
  // This form has 455-byte mill records right after the count, with no kind word between them, as
  // the list can hold nothing but mills.
  const std::string rec = mill.substr(0, 455), ballRec = ball.substr(0, 455);
  const std::string bytes = i32Bytes(3) + rec + ballRec + rec;
  struct Case {
    const int *kinds;
    int count;
    size_t refs;
  };
  const int flat[] = {MTOOL_FLAT};
  // No filter keeps all three, flat keeps the two outer ones, and an empty filter keeps none, as
  // there are no turning tools to let through.
  for (const Case &c : {Case{nullptr, 0, 3}, Case{flat, 1, 2}, Case{flat, 0, 0}}) {
    FILE *f = fileWith(bytes);
    ToolList list = nullptr;
    ASSERT_EQ(ToolReadListOld(f, c.kinds, c.count, &list), ST_OK);
    std::fclose(f);
    EXPECT_EQ(kindsOf(list), std::vector<int>(c.refs, 0));
    ToolFreeList(&list);
  }
  // The count promises two mills but one record follows; the mill already read must not be
  // returned.
  FILE *f = fileWith(i32Bytes(2) + rec);
  ToolList list = nullptr;
  EXPECT_EQ(ToolReadListOld(f, nullptr, 0, &list), ST_READ_FAILED);
  std::fclose(f);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ToolReadListOld(nullptr, nullptr, 0, &list), ST_BAD_ARGS);
}

// ---------------------------------------------------------------------------------------------
// Turning tools and approach directions

TEST(ToolTurnDirection, InsertKindAndOrientationDecide) {
  // Expected answers for directions 0, 1 and 2. Orientation matters for insert kind 32 alone: 0
  // suits od and face, 1 just od, 2 and 3 just id, and 7 suits all three. The other kinds listed
  // suit every direction whatever their orientation.
  struct Case {
    int kind, orientation;
    int od, id, face;
  } cases[] = {
      {32, 0, 1, 0, 1}, {32, 1, 1, 0, 0}, {32, 2, 0, 1, 0}, {32, 3, 0, 1, 0}, {32, 7, 1, 1, 1},
      {43, 2, 1, 1, 1}, {47, 0, 1, 1, 1}, {41, 3, 1, 1, 1}, {42, 1, 1, 1, 1}, {48, 1, 1, 1, 1},
      {31, 2, 1, 1, 1},
  };
  for (const Case &c : cases) {
    // The remaining members stay zero, so the answer has to come from these two.
    TurnTool t{};
    t.insertKind = c.kind;
    t.orientation = c.orientation;
    EXPECT_EQ(ToolTurnToolSuitsDirection(0, &t), c.od) << c.kind << "/" << c.orientation;
    EXPECT_EQ(ToolTurnToolSuitsDirection(1, &t), c.id) << c.kind << "/" << c.orientation;
    EXPECT_EQ(ToolTurnToolSuitsDirection(2, &t), c.face) << c.kind << "/" << c.orientation;
  }
  // No tool suits no direction: null gives 0, not an error code.
  EXPECT_EQ(ToolTurnToolSuitsDirection(0, nullptr), 0);
}

}  // namespace
