/*
 * Checks drilling tools from their creation out of plain values to their binary record and back.
 * The values decide the kind of tool, the kind decides the outline that is built as its profile,
 * and the record has to keep both through writing and reading. Drill owns a tool for the length of
 * a test, while make(), update(), written() and readBytes() wrap the calls under test. Older
 * records and older kinds are read as they are and changed only by DToolUpgradeKind. The layout
 * tests compare against a stored golden record, which later tests cut short or damage.
 */
#include "machining/DTool.h"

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
#include "core/ring.h"
#include "core/status.h"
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

constexpr double kDeg = 0.017453292519943295;
constexpr int32_t kTop = TRACE_POINT_FLUTE_TOP;

struct Pt {
  double x, z, nx, nz;
  int32_t flags;
};

// The count is asserted first, so the loop cannot run past the expected points. Positions and
// normals may differ by 1e-12, but y must be exactly 0, as the outline lies in the XZ plane, and
// the flags must match exactly.
void expectProfile(const Trace *trace, const std::vector<Pt> &expected) {
  const auto pts = recordsOf(trace);
  ASSERT_EQ(pts.size(), expected.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_NEAR(pts[i].x, expected[i].x, 1e-12);
    EXPECT_EQ(pts[i].y, 0.0);
    EXPECT_NEAR(pts[i].z, expected[i].z, 1e-12);
    EXPECT_NEAR(pts[i].normal.x, expected[i].nx, 1e-12);
    EXPECT_EQ(pts[i].normal.y, 0.0);
    EXPECT_NEAR(pts[i].normal.z, expected[i].nz, 1e-12);
    EXPECT_EQ(pts[i].flags, expected[i].flags);
  }
}

// Outward normal of a -> b.
Pt out(double ax, double az, double bx, double bz) {
  const double len = std::hypot(bx - ax, bz - az);
  return Pt{0, 0, (bz - az) / len, (ax - bx) / len, 0};
}

// Only nx and nz are taken from the normal argument; its position and flags are ignored, so one
// normal can serve several points.
Pt at(double x, double z, Pt normal, int32_t flags = 0) { return Pt{x, z, normal.nx, normal.nz, flags}; }

const Pt kUp{0, 0, 0, 1, 0}, kSide{0, 0, -1, 0, 0}, kDown{0, 0, 0, -1, 0};

// Frees the tool at the end of the scope, also when an ASSERT leaves the test early. Copying is
// deleted because both copies would free the same tool. p stays null until a create or read
// succeeds.
struct Drill {
  DrillTool *p = nullptr;
  Drill() = default;
  Drill(const Drill &) = delete;
  Drill &operator=(const Drill &) = delete;
  ~Drill() {
    if (p) DToolFree(&p);
  }
  DrillTool *operator->() const { return p; }
};

struct Values {
  double diameter, flute, length, tipAngle, pitch, tipDiameter, shank, taper, tipLength;
};

// Hands the tool to d, which frees it. Values keeps the order of the DToolCreate arguments, so the
// short brace lists in the tests read like the call.
int make(Drill &d, const Values &v, const char *name = "Drill") {
  return DToolCreate(name, 0, v.diameter, v.flute, v.length, v.tipAngle, v.pitch, v.tipDiameter, v.shank, v.taper,
                     v.tipLength, &d.p);
}

// Works on an existing tool and transfers no ownership; the Drill that holds it still frees it.
int update(DrillTool *t, const Values &v, const char *name = "Edited") {
  return DToolUpdate(name, 0, v.diameter, v.flute, v.length, v.tipAngle, v.pitch, v.tipDiameter, v.shank, v.taper,
                     v.tipLength, t);
}

std::string written(const DrillTool *tool) {
  return bytesOf([tool](FILE *f) { EXPECT_EQ(DToolWrite(f, tool), ST_OK); });
}

int readBytes(double version, const std::string &bytes, Drill &d) {
  return readFrom(bytes, [&](FILE *f) { return DToolRead(version, f, &d.p); });
}

// Sets fields that the create call has no arguments for. The fixed stamp 777 matters as well: a
// stamp made at creation would change from run to run and the bytes could not be compared with a
// golden file.
void fillLibraryFields(DrillTool *t) {
  t->stamp = 777;
  t->toolNumber = 3;
  t->adjustRegister = 13;
  t->cutcomRegister = 23;
  t->coolant = 1;
  t->fluteCount = 2;
  t->zOffset = -0.125;
  t->materialIndex = 1;
  t->spareValue = 0.5;
  std::strcpy(t->materialName, "HSS");
  std::strcpy(t->comments, "Spot before drilling");
}

const Values kDrill{0.5, 1.5, 3, 118, 0, 0, 0, 0, 0};
const Values kCenter{0.5, 1.5, 3, 118, 0, 0.2, 0, 60, 0.3};

// ---------------------------------------------------------------------------------------------

TEST(DrillToolCreate, KindFollowsTheValues) {
  struct Case {
    double tipAngle, tipDiameter, pitch;
    int kind;
  } cases[] = {
      {118, 0, 0, DTOOL_DRILL},   {118, 0.2, 0, DTOOL_CENTER_DRILL}, {0, 0, 0.05, DTOOL_TAP},
      {0, 0, 0, DTOOL_BORE},      {0, 0, -1, DTOOL_REVERSE_BORE},    {0, 0, -2, DTOOL_REAMER},
      {0, 0.2, 0.05, DTOOL_TAP},  // the tip diameter counts only with a point
  };
  for (const Case &c : cases) {
    Drill d;
    ASSERT_EQ(make(d, Values{0.5, 1.5, 3, c.tipAngle, c.pitch, c.tipDiameter, 0.3, 0, 0}), ST_OK);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_EQ(d->radius, 0.25);
    EXPECT_EQ(d->upperRadius, 0.25);
    EXPECT_EQ(d->lowerRadius, 0.25);
    EXPECT_EQ(d->modeFlag, 2);
    EXPECT_NE(d->profile, nullptr);
  }
}

TEST(DrillToolCreate, InvalidValuesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The flute length must be at least 0 and less than the tool length, so equal lengths are
  // refused, also when both are 0. NaN is refused whether it comes in as the diameter or as the
  // pitch.
  const Values bad[] = {
      {0.5, 3, 3, 118, 0, 0, 0, 0, 0},     // flutes as long as the tool
      {0.5, -0.1, 3, 118, 0, 0, 0, 0, 0},
      {0.5, 0, 0, 118, 0, 0, 0, 0, 0},
      {0, 1.5, 3, 118, 0, 0, 0, 0, 0},     // no diameter
      {0.5, 1.5, 3, 200, 0, 0, 0, 0, 0},   // no such point angle
      {nan, 1.5, 3, 118, 0, 0, 0, 0, 0},
      {0.5, 1.5, 3, 118, nan, 0, 0, 0, 0},
  };
  for (const Values &v : bad) {
    Drill d;
    EXPECT_EQ(make(d, v), ST_BAD_ARGS);
    EXPECT_EQ(d.p, nullptr);
  }
  DrillTool *none = nullptr;
  EXPECT_EQ(DToolCreate("x", 0, 0.5, 1.5, 3, 118, 0, 0, 0, 0, 0, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(DToolInit("x", 0, 0.5, 1.5, 3, 118, 0, 0, 0, 0, 0, none), ST_BAD_ARGS);
}

TEST(DrillToolUpdate, RefillKeepsTheSpareValueOrLeavesTheToolAlone) {
  Drill d;
  ASSERT_EQ(make(d, kDrill), ST_OK);
  // Set by hand because update() has no argument for it; a refill has to carry it over from the
  // old contents.
  d->spareValue = 0.75;
  const int stamp = d->stamp;
  ASSERT_EQ(update(d.p, Values{0.5, 1.5, 3, 0, 0.05, 0, 0, 0, 0}), ST_OK);
  EXPECT_EQ(d->kind, DTOOL_TAP);
  EXPECT_EQ(d->spareValue, 0.75);
  EXPECT_GT(d->stamp, stamp);
  EXPECT_STREQ(d->name, "Edited");
  EXPECT_EQ(recordsOf(d->profile).size(), 7u);
  const int after = d->stamp;
  // A refused update changes nothing: kind, stamp and name are still those of the last good one.
  // The values therefore have to be checked before the first field is written.
  EXPECT_EQ(update(d.p, Values{0.5, 3, 3, 118, 0, 0, 0, 0, 0}, "Refused"), ST_BAD_ARGS);
  EXPECT_EQ(d->kind, DTOOL_TAP);
  EXPECT_EQ(d->stamp, after);
  EXPECT_STREQ(d->name, "Edited");
}

TEST(DrillToolProfile, EveryKind) {
  // Height of the drill point at radius 0.25. The point angle 118 leaves 90 - 59 = 31 degrees
  // between the cone and the horizontal, so the height is about 0.150215.
  const double h = 0.25 * std::tan(31 * kDeg);
  Drill drill, tap, reamer, bore, back;
  ASSERT_EQ(make(drill, kDrill), ST_OK);
  // The outline runs from the axis at the top, out to the left side, and down to the axis at the
  // tip. A corner appears twice at the same position, once with the normal of each neighbouring
  // edge, which keeps the edge sharp. The point at the flute length carries the flute top flag.
  const Pt cone = out(-0.25, h, 0, 0);
  expectProfile(drill->profile, {at(0, 3, kUp), at(-0.25, 3, kUp), at(-0.25, 3, kSide), at(-0.25, 1.5, kSide, kTop),
                                 at(-0.25, h, kSide), at(-0.25, h, cone), at(0, 0, kDown)});
  const std::vector<Pt> cylinder = {at(0, 3, kUp),       at(-0.25, 3, kUp),   at(-0.25, 3, kSide),
                                    at(-0.25, 1.5, kSide, kTop), at(-0.25, 0, kSide), at(-0.25, 0, kDown),
                                    at(0, 0, kDown)};
  ASSERT_EQ(make(tap, Values{0.5, 1.5, 3, 0, 0.05, 0, 0, 0, 0}), ST_OK);
  expectProfile(tap->profile, cylinder);
  ASSERT_EQ(make(reamer, Values{0.5, 1.5, 3, 0, -2, 0, 0, 0, 0}), ST_OK);
  expectProfile(reamer->profile, cylinder);
  ASSERT_EQ(make(bore, Values{0.5, 1.5, 3, 0, 0, 0, 0.3, 0, 0}), ST_OK);
  // A bore is as thin as its shank (0.3 / 2 = 0.15) above the flutes and widens to the radius 0.25
  // at z = 0.
  const Pt cutter = out(-0.15, 1.5, -0.25, 0);
  expectProfile(bore->profile, {at(0, 3, kUp), at(-0.15, 3, kUp), at(-0.15, 3, kSide), at(-0.15, 1.5, kSide, kTop),
                                at(-0.15, 1.5, cutter), at(-0.25, 0, cutter), at(-0.25, 0, kDown), at(0, 0, kDown)});
  ASSERT_EQ(make(back, Values{0.5, 1.5, 3, 0, -1, 0, 0.3, 0, 0}), ST_OK);
  // The reverse bore is the other way round: widest at z = 1.5 and narrowing to the shank at z =
  // 0. It needs an extra shoulder facing up, so it has 10 points where the bore has 8.
  const Pt under = out(-0.25, 1.5, -0.15, 0);
  expectProfile(back->profile, {at(0, 3, kUp), at(-0.15, 3, kUp), at(-0.15, 3, kSide), at(-0.15, 1.5, kSide, kTop),
                                at(-0.15, 1.5, kUp), at(-0.25, 1.5, kUp), at(-0.25, 1.5, under), at(-0.15, 0, under),
                                at(-0.15, 0, kDown), at(0, 0, kDown)});
}

TEST(DrillToolProfile, CenterDrills) {
  // hT is the height of the small point at tip radius 0.1. zt is where the taper reaches the full
  // radius: it starts at tip length 0.3 and has to widen by 0.25 - 0.1 = 0.15, which at 60 degrees
  // from the axis takes about 0.0866, so zt is about 0.3866.
  const double hT = 0.1 * std::tan(31 * kDeg), zt = 0.15 / std::tan(60 * kDeg) + 0.3;
  const Pt tipCone = out(-0.1, hT, 0, 0);
  Drill tapered, plain, flat;
  ASSERT_EQ(make(tapered, kCenter), ST_OK);
  ASSERT_EQ(tapered->kind, DTOOL_CENTER_DRILL);
  const Pt taper = out(-0.25, zt, -0.1, 0.3);
  expectProfile(tapered->profile,
                {at(0, 3, kUp), at(-0.25, 3, kUp), at(-0.25, 3, kSide), at(-0.25, 1.5, kSide, kTop),
                 at(-0.25, zt, kSide), at(-0.25, zt, taper), at(-0.1, 0.3, taper), at(-0.1, 0.3, kSide),
                 at(-0.1, hT, kSide), at(-0.1, hT, tipCone), at(0, 0, tipCone)});
  // Without a taper angle the tip diameter and tip length do not shape the outline, and the cone
  // of a plain drill of radius 0.25 is built.
  ASSERT_EQ(make(plain, Values{0.5, 1.5, 3, 118, 0, 0.2, 0, 0, 0.3}), ST_OK);
  const double h = 0.25 * std::tan(31 * kDeg);
  const Pt cone = out(-0.25, h, 0, 0);
  expectProfile(plain->profile, {at(0, 3, kUp), at(-0.25, 3, kUp), at(-0.25, 3, kSide), at(-0.25, 1.5, kSide, kTop),
                                 at(-0.25, h, kSide), at(-0.25, h, cone), at(0, 0, cone)});
  // At 90 degrees the taper has no height, so it becomes a flat shoulder facing down at z = 0.3.
  ASSERT_EQ(make(flat, Values{0.5, 1.5, 3, 118, 0, 0.2, 0, 90, 0.3}), ST_OK);
  expectProfile(flat->profile,
                {at(0, 3, kUp), at(-0.25, 3, kUp), at(-0.25, 3, kSide), at(-0.25, 1.5, kSide, kTop),
                 at(-0.25, 0.3, kSide), at(-0.25, 0.3, kDown), at(-0.1, 0.3, kDown), at(-0.1, 0.3, kSide),
                 at(-0.1, hT, kSide), at(-0.1, hT, tipCone), at(0, 0, tipCone)});
}

TEST(DrillToolCopy, CopyHasItsOwnProfileAndANewStamp) {
  Drill src;
  ASSERT_EQ(make(src, kCenter), ST_OK);
  fillLibraryFields(src.p);
  // Replaces the hand-set 777 with a stamp from TRINextStamp. The comparison below needs both
  // stamps to come from the same counter, which may still be short of 777.
  src->stamp = TRINextStamp();
  Drill copy;
  // The target must be zeroed memory or a valid tool, because DToolCopy replaces the profile it
  // finds there. Garbage in that pointer would be taken for a profile.
  copy.p = static_cast<DrillTool *>(std::calloc(1, sizeof(DrillTool)));
  ASSERT_EQ(DToolCopy(src.p, copy.p), ST_OK);
  EXPECT_GT(copy->stamp, src->stamp);
  EXPECT_STREQ(copy->comments, "Spot before drilling");
  ASSERT_NE(copy->profile, nullptr);
  EXPECT_NE(copy->profile, src->profile);
  EXPECT_EQ(recordsOf(copy->profile).size(), 11u);
  // A tool of an older kind gets the profile its values give.
  src->kind = DTOOL_OLD_DRILL;
  Drill old;
  old.p = static_cast<DrillTool *>(std::calloc(1, sizeof(DrillTool)));
  ASSERT_EQ(DToolCopy(src.p, old.p), ST_OK);
  EXPECT_EQ(old->kind, DTOOL_OLD_DRILL);
  EXPECT_EQ(recordsOf(old->profile).size(), 11u);
  // Copying over a tool replaces its profile.
  ASSERT_EQ(DToolCopy(src.p, old.p), ST_OK);
  EXPECT_EQ(DToolCopy(nullptr, old.p), ST_BAD_ARGS);
  EXPECT_EQ(DToolCopy(src.p, nullptr), ST_BAD_ARGS);
}

TEST(DrillToolProfile, BuildProfileSkipsUnknownKinds) {
  Drill d;
  ASSERT_EQ(make(d, kDrill), ST_OK);
  // Keeping the same pointer shows that an unknown kind returns ST_OK without touching the
  // profile, rather than building an equal one.
  Trace *before = d->profile;
  d->kind = DTOOL_OLD_BORE;
  EXPECT_EQ(DToolBuildProfile(0.01, d.p), ST_OK);
  EXPECT_EQ(d->profile, before);
  d->kind = DTOOL_TAP;
  EXPECT_EQ(DToolBuildProfile(0.01, d.p), ST_OK);
  EXPECT_EQ(recordsOf(d->profile).size(), 7u);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(DrillToolRecord, GoldenRecordAndItsLayout) {
  Drill d;
  // The values differ from field to field where possible, so that two swapped fields would show up
  // in the checks below.
  ASSERT_EQ(make(d, Values{0.5, 1.5, 3, 118, 0, 0.2, 0.4, 60, 0.3}, "Center 1/2"), ST_OK);
  fillLibraryFields(d.p);
  expectGolden("tools/drill_center_v5.bin", written(d.p));
  // The offsets are those of a packed record: the 4-byte stamp and 129 bytes of name end at 133,
  // the kind at 137, and seven doubles at 193. The doubles are thus not aligned to 8 bytes.
  const std::string b = golden("tools/drill_center_v5.bin");
  ASSERT_EQ(b.size(), size_t(DTOOL_RECORD_SIZE));
  EXPECT_EQ(i32At(b, 0), 777);
  // The explicit length 11 makes the terminating zero part of the comparison; without it the
  // string would end after the 10 visible characters.
  EXPECT_EQ(b.substr(4, 11), std::string("Center 1/2\0", 11));
  EXPECT_EQ(i32At(b, 133), DTOOL_CENTER_DRILL);
  const double doubles[] = {0.25, 0.5, 1.5, 3, 60, 118, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(f64At(b, 137 + 8 * i), doubles[i]) << i;
  EXPECT_EQ(i32At(b, 193), 2);
  EXPECT_EQ(i32At(b, 197), 2);
  EXPECT_EQ(i32At(b, 201), 1);
  EXPECT_EQ(b.substr(205, 4), std::string("HSS\0", 4));
  EXPECT_EQ(i32At(b, 463), 3);
  EXPECT_EQ(i32At(b, 467), 13);
  EXPECT_EQ(i32At(b, 471), 23);
  EXPECT_EQ(f64At(b, 475), -0.125);
  EXPECT_EQ(b.substr(483, 20), "Spot before drilling");
  EXPECT_EQ(i32At(b, 1507), 2);
  EXPECT_EQ(f64At(b, 1511), 0.4);
  EXPECT_EQ(i32At(b, 1519), 1);
  EXPECT_EQ(f64At(b, 1523), 0.2);
  EXPECT_EQ(f64At(b, 1531), 0.3);
  // The rest of the record must be zero, so that equal tools give equal bytes.
  EXPECT_EQ(b.find_first_not_of('\0', 1539), std::string::npos);
}

TEST(DrillToolRecord, EveryKindReadsBackByteForByte) {
  const Values all[] = {kDrill,
                        kCenter,
                        {0.5, 1.5, 3, 0, 0.05, 0, 0, 0, 0},
                        {1, 0.25, 4, 0, 0, 0, 0.6, 0, 0},   // bore with flutes shorter than its diameter
                        {0.5, 1.5, 3, 0, -1, 0, 0.3, 0, 0},
                        {0.5, 1.5, 3, 0, -2, 0, 0, 0, 0}};
  for (const Values &v : all) {
    Drill d;
    ASSERT_EQ(make(d, v), ST_OK);
    fillLibraryFields(d.p);
    ASSERT_EQ(update(d.p, v), ST_OK);
    // The update gives the tool a new stamp, so the fixed fields are filled in a second time
    // before writing.
    fillLibraryFields(d.p);
    const std::string bytes = written(d.p);
    Drill back;
    ASSERT_EQ(readBytes(5.0, bytes, back), ST_OK);
    // Comparing the rewritten bytes covers all stored fields at once. The profile is checked
    // separately below by its point count. Reading keeps the stored stamp 777 and does not draw a
    // new one.
    EXPECT_EQ(written(back.p), bytes);
    EXPECT_EQ(back->stamp, 777);
    EXPECT_EQ(back->kind, d->kind);
    EXPECT_EQ(back->spareValue, 0.5);
    EXPECT_EQ(recordsOf(back->profile).size(), recordsOf(d->profile).size());
  }
}

TEST(DrillToolRecord, OlderVersions) {
  const std::string b = golden("tools/drill_center_v5.bin");
  struct Case {
    double version;
    size_t size;
  } cases[] = {{3.0, DTOOL_RECORD_SIZE_V3}, {4.0, DTOOL_RECORD_SIZE_V4}, {4.9, DTOOL_RECORD_SIZE_V4}};
  // An older record is the front part of the current one, so cutting the golden file gives valid
  // input. Version 4.9 still counts as 4. The word "next" stands for following data: the read must
  // stop exactly at the record's size and leave it alone.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    FILE *f = fileWith(b.substr(0, c.size) + "next");
    Drill d;
    ASSERT_EQ(DToolRead(c.version, f, &d.p), ST_OK);
    EXPECT_EQ(std::ftell(f), long(c.size));
    std::fclose(f);
    EXPECT_EQ(d->stamp, 777);
    // Fields beyond the end of the old record read as 0, although the golden record they were cut
    // from has values there.
    EXPECT_EQ(d->coolant, 0);
    EXPECT_EQ(d->shankDiameter, 0.0);
    EXPECT_EQ(d->tipDiameter, 0.0);
    EXPECT_EQ(d->tipLength, 0.0);
    EXPECT_EQ(d->kind, DTOOL_CENTER_DRILL);   // the kind read, not the one of the values
    EXPECT_STREQ(d->comments, c.version < 4.0 ? "" : "Spot before drilling");
    EXPECT_EQ(written(d.p).substr(0, c.size), b.substr(0, c.size));
    // The upgrade fills what the old record lacked; the profile stays the one built at reading.
    Trace *profile = d->profile;
    DToolUpgradeKind(d.p);
    // The missing shank diameter is filled in as twice the radius, 2 * 0.25 = 0.5.
    EXPECT_EQ(d->shankDiameter, 0.5);
    EXPECT_EQ(d->modeFlag, 1);
    EXPECT_EQ(d->profile, profile);
  }
}

TEST(DrillToolRecord, OldKindsStayUntilTheUpgrade) {
  Drill bore;
  ASSERT_EQ(make(bore, Values{1, 0.25, 4, 0, 0, 0, 0.6, 0, 0}), ST_OK);
  // A current bore cut to the version 3 size, with its kind overwritten at offset 133, stands in
  // for a record of an old tool.
  std::string b = written(bore.p).substr(0, DTOOL_RECORD_SIZE_V3);
  putI32(b, 133, DTOOL_OLD_BORE);
  Drill d;
  ASSERT_EQ(readBytes(3.0, b, d), ST_OK);
  EXPECT_EQ(d->kind, DTOOL_OLD_BORE);
  EXPECT_EQ(recordsOf(d->profile).size(), 8u);   // the bore's profile
  DToolUpgradeKind(d.p);
  EXPECT_EQ(d->kind, DTOOL_BORE);
  // Old kinds 10 to 13 become 20 to 23. Tip diameter, tip length and coolant are cleared even if
  // they hold values, and the shank becomes twice the radius, 4. These tools live on the stack
  // without a profile, so there is nothing to free.
  for (int old = 10; old <= 13; ++old) {
    DrillTool t{};
    t.kind = old;
    t.radius = 2;
    t.tipDiameter = t.tipLength = 1;
    t.coolant = 3;
    DToolUpgradeKind(&t);
    EXPECT_EQ(t.kind, old + 10);
    EXPECT_EQ(t.tipDiameter, 0.0);
    EXPECT_EQ(t.coolant, 0);
    EXPECT_EQ(t.shankDiameter, 4.0);
  }
}

TEST(DrillToolRecord, DamagedRecordsAreRefused) {
  const std::string b = golden("tools/drill_center_v5.bin");
  // Cuts the record after every possible byte count, from empty up to one byte short. Each cut
  // must fail and leave the pointer null, so a half-read tool never reaches the caller.
  for (size_t n = 0; n < b.size(); ++n) {
    Drill d;
    ASSERT_EQ(readBytes(5.0, b.substr(0, n), d), ST_READ_FAILED) << n;
    ASSERT_EQ(d.p, nullptr);
  }
  auto refused = [](const std::string &bytes) {
    Drill d;
    return readBytes(5.0, bytes, d) == ST_READ_FAILED && d.p == nullptr;
  };
  std::string bad = b;
  putF64(bad, 137, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(refused(bad));
  bad = b;
  putF64(bad, 1523, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(refused(bad));
  bad = b;
  putI32(bad, 133, 99);   // no such kind
  EXPECT_TRUE(refused(bad));
  bad = b;
  // A negative stamp is refused, although its bytes form a valid integer.
  putI32(bad, 0, -1);
  EXPECT_TRUE(refused(bad));
  bad = b;
  putF64(bad, 153, 3.0);   // flutes as long as the tool
  EXPECT_TRUE(refused(bad));
  Drill d;
  // A missing file is no error: reading gives ST_OK and no tool, and writing no tool to no file
  // succeeds as well.
  EXPECT_EQ(DToolRead(5.0, nullptr, &d.p), ST_OK);
  EXPECT_EQ(d.p, nullptr);
  EXPECT_EQ(DToolWrite(nullptr, nullptr), ST_OK);
}

TEST(DrillToolRecord, TextsWithoutTerminatorAreCut) {
  std::string b = golden("tools/drill_center_v5.bin");
  // Fills the three text fields to their last byte: 129, 258 and 1024 bytes without a zero.
  // Reading must give up the last character of each for the terminator, which leaves 128, 257 and
  // 1023, or strlen would run on into the next field.
  std::memset(&b[4], 'N', 129);
  std::memset(&b[205], 'M', 258);
  std::memset(&b[483], 'C', 1024);
  Drill d;
  ASSERT_EQ(readBytes(5.0, b, d), ST_OK);
  EXPECT_EQ(std::strlen(d->name), 128u);
  EXPECT_EQ(std::strlen(d->materialName), 257u);
  EXPECT_EQ(std::strlen(d->comments), 1023u);
  // Writing the tool again puts a zero into the last byte of each text field, so the repaired
  // record ends its texts properly.
  const std::string again = written(d.p);
  EXPECT_EQ(again[4 + 128], '\0');
  EXPECT_EQ(again[205 + 257], '\0');
  EXPECT_EQ(again[483 + 1023], '\0');
}

}  // namespace
