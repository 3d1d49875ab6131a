// The lathe drivers' lists stepped into a kit model: roughing, finishing and parting off a
// stepped shaft, the turned profile of the simulated stock judged against the part after each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/cls_transform.h"
#include "machining/ttool.h"
#include "support/kit_bridge.h"
#include "support/kit_turning.h"
#include "support/turn_driver.h"
#include "turning/TPath.h"

using namespace testsupport;

namespace {

constexpr double kTol = 0.01;

double shaftRadius(double z) { return z < 30 ? 15 : 10; }

// Samples along the shaft away from its corners: the radius there is the part's plus `allowance`.
void expectShaftRadius(const KitModel *kit, double allowance, double tolerance) {
  const auto loops = sectionOf(kit);
  ASSERT_FALSE(loops.empty());
  for (double z = 1; z < 59.5; z += 0.25) {
    if (std::fabs(z - 30) < 1) continue;
    EXPECT_NEAR(outerRadiusAt(loops, z), shaftRadius(z) + allowance, tolerance) << "z " << z;
  }
}

}  // namespace

TEST(MWInterfaceTurning, RoughFinishAndPartOffASteppedShaft) {
  bsInitTolerances(1);
  MWInterfaceStopKit();
  ASSERT_EQ(MWInterfaceInit(), ST_OK);
  // The stepped shaft of the turning tests: radius 15 up to x = 30, radius 10 up to the free end
  // at x = 60, in a bar of radius 18 reaching x = 62.
  const std::vector<P> part = {{0, 15}, {30, 15}, {30, 10}, {60, 10}, {60, 0}};
  const std::vector<P> bar = {{0, 0}, {62, 0}, {62, 18}, {0, 18}, {0, 0}};
  KitStock s(STOCK_TURN_PROFILE, xzTrace({{0, 0}, {18, 0}, {18, 62}, {0, 62}}));
  ASSERT_EQ(s.create(), ST_OK);

  // Roughing to 0.3 above the part in passes 2 apart.
  DriverJob rough(part, bar);
  ASSERT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_DIAMOND, &rough.tool),
            ST_OK);
  rough.cut.tolerance = kTol;
  rough.cut.topOfCutMode = 1;
  rough.cut.totalDepthMode = 1;
  rough.cut.depthPerCutMode = 1;
  rough.cut.depthPerCut = 2.0;
  rough.cut.stockAllowance = 0.3;
  rough.clearStockBy(2);
  ASSERT_EQ(clsCreateForOperation(1, "Rough", "CNMG", nullptr, nullptr, nullptr, &rough.cls), ST_OK);
  ASSERT_EQ(rough.call(TPathTurnRoughing), ST_OK);
  ToolRef *roughRef = nullptr;
  Mop *roughOp = operationOf(MOP_TURN_ROUGHING, rough.tool, rough, &roughRef);
  ASSERT_EQ(stepOperations(s.stock, {roughOp}).status, std::vector<int>{ST_OK});
  {
    // The stock left is the bar under the lowest pass over each place (the nose's bottom), never
    // below the allowance; the passes stop at their levels, short of the allowance by up to a
    // depth of cut.
    const auto runs = cutRuns(listingOf(rough.cls));
    const auto loops = sectionOf(s.kit());
    for (double z = 1; z < 59.5; z += 0.25) {
      if (std::fabs(z - 30) < 1.5) continue;
      double expected = 18;
      for (const auto &run : runs) {
        const double lo = std::min(run.front().x, run.back().x), hi = std::max(run.front().x, run.back().x);
        if (std::fabs(run.front().y - run.back().y) < 1e-9 && z > lo + 0.5 && z < hi - 0.5) {
          expected = std::min(expected, run.front().y - 0.4);
        }
      }
      const double r = outerRadiusAt(loops, z);
      EXPECT_NEAR(r, expected, kTol) << z;
      EXPECT_GE(r, shaftRadius(z) + 0.3 - kTol) << z;
      EXPECT_LE(r, shaftRadius(z) + 0.3 + 2.0 + kTol) << z;
    }
  }

  // Finishing, its list holding the insert's tip (the programmed point) rather than the nose
  // centre: the bridge takes the tip offset back off.
  DriverJob finish(part, bar);
  ASSERT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_DIAMOND, &finish.tool),
            ST_OK);
  finish.cut.tolerance = kTol;
  finish.clearStockBy(2);
  ASSERT_EQ(clsCreateForOperation(1, "Finish", "CNMG", nullptr, nullptr, nullptr, &finish.cls), ST_OK);
  ASSERT_EQ(finish.call(TPathTurnFinishing), ST_OK);
  ToolRef *finishRef = nullptr;
  Mop *finishOp = operationOf(MOP_TURN_FINISHING, finish.tool, finish, &finishRef);
  ASSERT_EQ(clsShiftByTurnToolTip(0, finishOp, finish.tool, nullptr, finishOp->cls), ST_OK);
  finishOp->programmedPoint = 0;
  ASSERT_EQ(stepOperations(s.stock, {finishOp}).status, std::vector<int>{ST_OK});
  expectShaftRadius(s.kit(), 0.0, kTol);
  {
    // The square inner corner keeps the nose's fillet; nothing is cut below the part there.
    const auto loops = sectionOf(s.kit());
    for (double z = 29.05; z < 30; z += 0.05) EXPECT_NEAR(outerRadiusAt(loops, z), 15, kTol) << z;
    for (double z = 30.05; z < 31; z += 0.05) {
      const double r = outerRadiusAt(loops, z);
      EXPECT_GE(r, 10 - kTol) << z;
      EXPECT_LE(r, 10.4 + kTol) << z;
    }
    // The free end keeps the face the roughing left at the allowance (finishing follows the
    // diameters).
    double top = -1e9;
    for (const auto &loop : loops)
      for (const auto &p : loop) top = std::max(top, p.second);
    EXPECT_NEAR(top, 60.3, kTol);
  }

  // Parting off the free end at x = 45, down to the axis.
  DriverJob partOff(part, bar);
  ASSERT_EQ(ttoolCreate("PART", 0.1, 0, 0.1, 0, 0, 10, 3, 0, 0, 0, 0, 0, TURN_ORIENT_OD_FORWARD, 0,
                        TURN_INSERT_PART_OFF, &partOff.tool),
            ST_OK);
  partOff.cut.tolerance = kTol;
  partOff.cut.partOffZ = 45;
  partOff.cut.stubRadius = 0;
  partOff.clearStockBy(2);
  ASSERT_EQ(clsCreateForOperation(1, "Part off", "PART", nullptr, nullptr, nullptr, &partOff.cls), ST_OK);
  ASSERT_EQ(partOff.call(TPathTurnPartingOff), ST_OK);
  ToolRef *partRef = nullptr;
  Mop *partOp = operationOf(MOP_TURN_PARTING_OFF, partOff.tool, partOff, &partRef);
  const Stepped parted = stepOperations(s.stock, {partOp});
  ASSERT_EQ(parted.status, std::vector<int>{ST_OK});
  // Two pieces a blade's width apart: what the chuck holds and the end that falls off.
  const auto loops = sectionOf(s.kit());
  ASSERT_EQ(loops.size(), 2u);
  std::vector<std::pair<double, double>> spans;
  for (const auto &loop : loops) {
    double lo = 1e9, hi = -1e9;
    for (const auto &p : loop) lo = std::min(lo, p.second), hi = std::max(hi, p.second);
    spans.push_back({lo, hi});
  }
  std::sort(spans.begin(), spans.end());
  EXPECT_NEAR(spans[0].first, 0, kTol);
  EXPECT_NEAR(spans[1].second, 60.3, kTol);
  EXPECT_NEAR(spans[1].first - spans[0].second, 3, 0.2 + kTol);   // the blade, its nose radii rounding the cut
  EXPECT_TRUE(std::fabs(spans[0].second - 45) < 0.2 || std::fabs(spans[1].first - 45) < 0.2);
  // The shaft's diameters are as finished away from the cut.
  for (double z = 1; z < 41; z += 0.25) {
    if (std::fabs(z - 30) >= 1) {
      EXPECT_NEAR(outerRadiusAt(loops, z), shaftRadius(z), kTol) << z;
    }
  }

  mopFree(&roughOp);
  mopFree(&finishOp);
  mopFree(&partOp);
  // The references own their tools; the jobs must not free them again.
  rough.tool = finish.tool = partOff.tool = nullptr;
  ToolFree(&roughRef);
  ToolFree(&finishRef);
  ToolFree(&partRef);
  MWInterfaceStopKit();
}
