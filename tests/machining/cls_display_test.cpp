/*
 * Builds small record lists with OwnedCls, runs the drawing and machining-time functions on them
 * and compares the results with hand-worked values. The draw calls take no host argument: a
 * drawing test declares a RecordingHost first and afterwards reads the recorded segments, colours
 * and widths from it. Since colours() gives each role its own RGB, a line alone tells which kind
 * of move drew it. The time tests need no host and look at the status and the returned minutes.
 */
#include "machining/cls_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "support/cls_build.h"
#include "support/recording_host.h"

namespace {

using testsupport::clsRecords;
using testsupport::OwnedCls;
using testsupport::RecordingHost;
using RGB = std::array<int, 3>;

// Every colour different, so a line's colour names its role.
ToolpathColors colours(int lineWidth = 0) {
  ToolpathColors c{};
  const uint8_t values[8][3] = {{60, 0, 0}, {0, 60, 0}, {0, 0, 60}, {60, 60, 0},
                                {0, 60, 60}, {60, 0, 60}, {90, 90, 90}, {10, 20, 30}};
  // The two tables pair up by position: retractColor takes {60, 0, 0} and departColor {10, 20,
  // 30}. Reordering one without the other gives the roles different colours.
  uint8_t(*fields[8])[3] = {&c.retractColor, &c.engageColor, &c.arcColor,      &c.cutColor,
                            &c.transferColor, &c.approachColor, &c.plungeColor, &c.departColor};
  for (int i = 0; i < 8; ++i) std::memcpy(*fields[i], values[i], 3);
  c.lineWidth = lineWidth;
  return c;
}

RGB rgbOf(const uint8_t (&c)[3]) { return {c[0], c[1], c[2]}; }

TEST(ClsDraw, TransferOnlyListIsDrawnInTheTransferColour) {
  RecordingHost host;
  OwnedCls c;
  c.start();
  for (int i = 0; i < 5; ++i) c.motion(MOTION_TRANSFER).at(i, i % 2, 3);
  const ToolpathColors tc = colours(3);
  ASSERT_EQ(clsDraw(&tc, c.get()), ST_OK);
  ASSERT_EQ(host.lines.size(), 4u);
  for (const auto &l : host.lines) EXPECT_EQ(l.rgb, rgbOf(tc.transferColor));
  // The width is set from the setting and put back afterwards.
  EXPECT_EQ(host.widths, (std::vector<double>{3.0, 1.0}));
}

TEST(ClsDraw, EachFeedKindHasItsColourAndArcsTheirs) {
  RecordingHost host;
  OwnedCls c;
  // The approach point opens the list, so no segment leads to it and approachColor is absent from
  // the expected sequence.
  c.start().move(FEED_APPROACH, 0, 0, 10).move(FEED_PLUNGE, 0, 0, 5).move(FEED_ENGAGE, 0, 0, 0);
  c.move(FEED_CUT, 10, 0, 0).arc({10, 5, 0}, {0, 0, 1}, 5).at(10, 10, 0).at(0, 10, 0);
  c.move(FEED_RETRACT, 0, 10, 5).move(FEED_DEPART, 0, 10, 10).color(4).at(0, 0, 10);
  const ToolpathColors tc = colours();
  ASSERT_EQ(clsDraw(&tc, c.get()), ST_OK);
  // Runs of one colour collapse into one entry, so the arc's 100 chords count once and the cut
  // colour appears before and after them.
  std::vector<RGB> seen;
  for (const auto &l : host.lines)
    if (seen.empty() || seen.back() != l.rgb) seen.push_back(l.rgb);
  const std::vector<RGB> want = {rgbOf(tc.plungeColor),  rgbOf(tc.engageColor),  rgbOf(tc.cutColor),
                                 rgbOf(tc.arcColor),     rgbOf(tc.cutColor),     rgbOf(tc.retractColor),
                                 rgbOf(tc.departColor),  rgbOf(tc.transferColor)};
  EXPECT_EQ(seen, want);
  // The arc comes as 100 chords on its circle.
  int arcLines = 0;
  for (const auto &l : host.lines) {
    if (l.rgb != rgbOf(tc.arcColor)) continue;
    ++arcLines;
    EXPECT_NEAR(std::hypot(l.to.x - 10, l.to.y - 5), 5, 1e-9);
  }
  EXPECT_EQ(arcLines, 100);

  // Drawing up to the arc's end switches to the cut colour after the arc and stops there.
  host.lines.clear();
  const ClsRecord *arcEnd = nullptr;
  for (const ClsRecord *r : clsRecords(c.get()))
    if (r->type == CLS_CIRCLE) arcEnd = r->next;
  // An impossible colour, so the cut colour found below must have been set by this call and cannot
  // be left over from the full draw.
  host.color = {-1, -1, -1};
  ASSERT_EQ(clsDrawUpToRecord(&tc, c.get(), arcEnd), ST_OK);
  EXPECT_EQ(host.lines.back().rgb, rgbOf(tc.arcColor));
  EXPECT_EQ(host.color, rgbOf(tc.cutColor));
  EXPECT_EQ(host.lines.size(), 3u + 100u);
}

TEST(ClsDraw, PointsAreDrawnInWorldCoordinates) {
  RecordingHost host;
  OwnedCls c;
  ClsList *list = c.get();
  // A frame turned a quarter about Z and moved: list x runs along world y.
  const double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // Each row of m is a list axis in world terms. Point (1, 2, 3) becomes 1 * (0, 1, 0) + 2 * (-1,
  // 0, 0) + 3 * (0, 0, 1) = (-2, 1, 3), and the origin brings it to (98, 201, 303).
  std::memcpy(list->matrix, m, sizeof m);
  list->origin[0] = 100, list->origin[1] = 200, list->origin[2] = 300;
  c.start().at(0, 0, 0).at(1, 2, 3);
  const ToolpathColors tc = colours();
  ASSERT_EQ(clsDraw(&tc, list), ST_OK);
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(host.lines[0].from.x, 100);
  EXPECT_EQ(host.lines[0].to.x, 98);
  EXPECT_EQ(host.lines[0].to.y, 201);
  EXPECT_EQ(host.lines[0].to.z, 303);
  EXPECT_EQ(clsDraw(&tc, nullptr), ST_OK);
}

TEST(ClsDraw, DrillingCycleHolesAndThePenBetweenThem) {
  RecordingHost host;
  OwnedCls c;
  c.start().move(FEED_CUT, 0, 0, 50);
  // While the cycle is on, a point is a hole position and not a pen target: (10, 0, 0) is drawn as
  // a move across, down to z 2, a cut to z -10 and back to z 2.
  ASSERT_EQ(clsAddCycle(1, 0, 0, 10, 0, 0, 2, 0, 0, 0, c.get()), ST_OK);
  c.at(10, 0, 0).at(20, 0, 0).post("CYCLE", "OFF").at(30, 0, 50);
  const ToolpathColors tc = colours();
  ASSERT_EQ(clsDraw(&tc, c.get()), ST_OK);
  const int transfer = clsGetMotionColor(FEED_TRANSFER), cut = clsGetMotionColor(FEED_CUT);
  struct L {
    int index;
    Point3 from, to;
  };
  // The pen stays at z 2 after the first hole, so the way to x 20 runs at that height. The drop
  // that follows, from 2 to 2, has no length but is still drawn, giving four lines per hole.
  const std::vector<L> want = {
      {transfer, {0, 0, 50}, {10, 0, 50}}, {transfer, {10, 0, 50}, {10, 0, 2}}, {cut, {10, 0, 2}, {10, 0, -10}},
      {cut, {10, 0, -10}, {10, 0, 2}},     {transfer, {10, 0, 2}, {20, 0, 2}},  {transfer, {20, 0, 2}, {20, 0, 2}},
      {cut, {20, 0, 2}, {20, 0, -10}},     {cut, {20, 0, -10}, {20, 0, 2}},
  };
  ASSERT_EQ(host.lines.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.lines[i].colorIndex, want[i].index);
    EXPECT_FALSE(host.lines[i].feedback);
    EXPECT_EQ(host.lines[i].from.x, want[i].from.x);
    EXPECT_EQ(host.lines[i].from.z, want[i].from.z);
    EXPECT_EQ(host.lines[i].to.x, want[i].to.x);
    EXPECT_EQ(host.lines[i].to.z, want[i].to.z);
  }
  // After CYCLE/OFF the walk goes on from the pen.
  EXPECT_EQ(host.lines.back().from.x, 20);
  EXPECT_EQ(host.lines.back().from.z, 2);
  EXPECT_EQ(host.lines.back().to.x, 30);
}

TEST(ClsDraw, OperationLevels) {
  RecordingHost host;
  OwnedCls c;
  c.start().motion(MOTION_ZLEVEL).move(FEED_CUT, 0, 0, -1).at(5, 0, -1);
  // This level opens with a transfer to z 5, yet its height is expected as -2: a transfer's z must
  // not be taken for the level.
  c.motion(MOTION_ZLEVEL).move(FEED_TRANSFER, 0, 0, 5).move(FEED_CUT, 0, 0, -2).at(5, 0, -2).at(5, 5, -2);
  ElemArray *zs = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(double)), 4, 4, &zs), ST_OK);
  ASSERT_EQ(clsCollectPositions(nullptr, nullptr, c.get(), zs), ST_OK);
  ASSERT_EQ(zs->count, 2);
  EXPECT_EQ(static_cast<double *>(zs->data)[0], -1);
  EXPECT_EQ(static_cast<double *>(zs->data)[1], -2);
  arrayFree(zs);

  const ToolpathColors tc = colours();
  // In and out: index 1 counts from 0 and picks the second level. Four of the list's six points
  // belong to it, which makes three lines; the move from (5, 0, -1) up to (0, 0, 5) is left out.
  int level = 1;
  double z = 0;
  ASSERT_EQ(clsDrawOperation(nullptr, nullptr, &tc, c.get(), &level, &z), ST_OK);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(z, -2);
  EXPECT_EQ(host.lines.size(), 3u);  // the second level's moves only
  host.lines.clear();
  // An index past the last level draws the whole list, five lines for six points, and reports that
  // through -1 and -DBL_MAX.
  level = 5;
  ASSERT_EQ(clsDrawOperation(nullptr, nullptr, &tc, c.get(), &level, &z), ST_OK);
  EXPECT_EQ(level, -1);
  EXPECT_EQ(z, -DBL_MAX);
  EXPECT_EQ(host.lines.size(), 5u);
}

TEST(ClsDraw, RotaryTableSymbolIsTheOriginsArc) {
  RecordingHost host;
  OwnedCls c;
  ClsRecord *r = nullptr;
  ASSERT_EQ(clsAllocRecord(CLS_ROTABL, c.get(), &r), ST_OK);
  auto *t = static_cast<ClsRotabl *>(r->payload);
  t->axis = 0;
  t->centre[1] = 0, t->centre[2] = -10;
  t->angle = 90;
  ASSERT_EQ(clsDrawRotaryTable(r), ST_OK);
  ASSERT_FALSE(host.lines.empty());
  for (const auto &l : host.lines) EXPECT_NEAR(std::hypot(l.to.y, l.to.z + 10), 10, 1e-9);
  EXPECT_NEAR(host.lines.front().from.z, 0, 1e-12);
  // Adding the centre back to (0, -10, 0) gives the expected end, y -10 and z -10.
  EXPECT_NEAR(host.lines.back().to.y, -10, 1e-9);  // +90 degrees about X takes (0, 0, 10) to (0, -10, 0)
  EXPECT_NEAR(host.lines.back().to.z, -10, 1e-9);
  clsRecycleRecord(nullptr, &r);
}

MopFeeds feedsOf(double cut, double transfer = 0, bool perRev = false, double rpm = 0) {
  MopFeeds f{};
  f.cutFeed = cut;
  f.transferFeed = transfer;
  f.feedPerRevolution = perRev;
  f.spindleSpeed = rpm;
  return f;
}

void addFedrat(OwnedCls &c, double feed, const char *unit) {
  ClsRecord *r = nullptr;
  // ASSERT_EQ returns from the enclosing function, so the helper must be void, and a failure here
  // leaves the calling test running.
  ASSERT_EQ(clsAllocRecord(CLS_FEDRAT, c.get(), &r), ST_OK);
  auto *f = static_cast<ClsFedrat *>(r->payload);
  f->feed = feed;
  std::strcpy(f->unitWord, unit);
  bslistAppend(r, &c.get()->records);
}

TEST(ClsMachiningTime, Cases) {
  struct Case {
    const char *name;
    int metric;
    MopFeeds feeds;
    void (*build)(OwnedCls &);
    double minutes;
  };
  // A chord over angle a is 2 * r * sin(a / 2) long. A quarter turn in 100 steps has a = pi / 200,
  // hence pi / 400; the sum is slightly below the true arc length.
  const double quarterChords = 100 * 2 * 10 * std::sin(std::numbers::pi / 400);
  // Minutes are length over feed. Straight: 10 / 100 = 0.1. Per revolution: 0.1 * 1000 = 100 per
  // minute, the sign of the spindle speed being ignored. Transfer: 300 / (3 * 50) = 2.
  const Case cases[] = {
      {"straight cut", 1, feedsOf(100), [](OwnedCls &c) { c.start().at(0, 0, 0).at(10, 0, 0); }, 0.1},
      {"per revolution", 1, feedsOf(0.1, 0, true, -1000), [](OwnedCls &c) { c.start().at(0, 0, 0).at(10, 0, 0); },
       0.1},
      {"transfer at three times its feed", 1, feedsOf(100, 50),
       [](OwnedCls &c) { c.start().motion(MOTION_TRANSFER).at(0, 0, 0).at(300, 0, 0); }, 2.0},
      {"inch feed in a metric document", 1, feedsOf(100),
       [](OwnedCls &c) {
         addFedrat(c, 10, "IPM");
         c.at(0, 0, 0).at(254, 0, 0);
       },
       1.0},
      {"unit kept from the last feed", 1, feedsOf(100),
       [](OwnedCls &c) {
         addFedrat(c, 10, "IPM");
         // The second feed is still read in inches: 20 * 25.4 = 508 mm per minute, so the move
         // takes one minute.
         addFedrat(c, 20, "");
         c.at(0, 0, 0).at(508, 0, 0);
       },
       1.0},
      {"quarter circle by its chords", 1, feedsOf(100),
       [](OwnedCls &c) { c.start().at(10, 0, 0).arc({0, 0, 0}, {0, 0, 1}, 10).at(0, 10, 0); }, 0},
      {"zero and negative feeds count nothing", 1, feedsOf(0, -5),
       [](OwnedCls &c) { c.start().at(0, 0, 0).at(10, 0, 0).motion(MOTION_TRANSFER).at(20, 0, 0); }, 0},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.name);
    OwnedCls c;
    tc.build(c);
    double minutes = -1;
    ASSERT_EQ(clsComputeMachiningTime(tc.metric, &tc.feeds, c.get(), &minutes), ST_OK);
    // The quarter circle's time is picked by the case's name, and the 0 in its row is not used.
    // Renaming the case in one place only would make it expect 0.
    const double want = std::string(tc.name) == "quarter circle by its chords" ? quarterChords / 100 : tc.minutes;
    EXPECT_NEAR(minutes, want, 1e-12);
    // A length divided by a feed of 0 would be infinite; such a move must add nothing instead.
    EXPECT_TRUE(std::isfinite(minutes));
  }
  double minutes = 5;
  const MopFeeds f = feedsOf(100);
  EXPECT_EQ(clsComputeMachiningTime(1, &f, nullptr, &minutes), ST_BAD_ARGS);
  EXPECT_EQ(minutes, 0);
}

}  // namespace
