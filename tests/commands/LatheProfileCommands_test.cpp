/*
 * Checks three commands that prepare lathe geometry: one moves the whole model from XY to ZX, one
 * replaces a curve by its turning profile, and one cuts the mesh at y = 0 into a curve. Each test
 * fills a model, queues any answers the host will need, starts the command by id and then inspects
 * curves, history and messages. The conversion moves the existing objects, while the profile
 * command makes a new curve and trashes the old one. Successful runs leave a single history
 * record; refused or empty runs leave none.
 */
#include "commands/LatheProfileCommands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "command_driver.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace_join.h"
#include "trace/trace_transform.h"
#include "turning/TraceTurning.h"

namespace {

using namespace commandtest;
using testsupport::traceOf;

struct LatheDriver : CommandDriver {
  // The text after the newline is the name that opens the command's lines in the bar, so the
  // expected messages below depend on these strings.
  LatheDriver() {
    strings[33342] = "Convert curve from XY to XZ\nConvert XY to ZX";
    strings[33339] = "Resolve Turning Part Region\nResolve Part Region";
    strings[33338] = "Slice 3D Part\nSlice 3D Part";
  }
  // Trashed curves are skipped because a replaced curve is kept for undo and must not count as
  // part of the model.
  std::vector<MCurve *> live() const {
    std::vector<MCurve *> out;
    for (MCurve *curve : curves()) {
      if (curve->m_listState != MODEL_LIST_TRASH) out.push_back(curve);
    }
    return out;
  }
  // Passing a list of one object gives the extents of that object alone, where GetExtents covers
  // the whole model.
  BBox boxOf(MObject *object) const {
    BBox box{};
    db.GetListExtents(nullptr, {object}, &box);
    return box;
  }
};

// The size check guards the indexing below. A failed ASSERT leaves only this helper, so the
// calling test runs on after it.
void expectPoints(const MCurve *curve, const std::vector<Point3> &want, double tolerance = 1e-12) {
  const auto points = CommandDriver::pointsOf(curve);
  ASSERT_EQ(points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(points[i].x, want[i].x, tolerance) << i;
    EXPECT_NEAR(points[i].y, want[i].y, tolerance) << i;
    EXPECT_NEAR(points[i].z, want[i].z, tolerance) << i;
  }
}

void expectBox(const BBox &box, const BBox &want) {
  EXPECT_NEAR(box.minX, want.minX, 1e-12);
  EXPECT_NEAR(box.minY, want.minY, 1e-12);
  EXPECT_NEAR(box.minZ, want.minZ, 1e-12);
  EXPECT_NEAR(box.maxX, want.maxX, 1e-12);
  EXPECT_NEAR(box.maxY, want.maxY, 1e-12);
  EXPECT_NEAR(box.maxZ, want.maxZ, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Convert XY to ZX

// Two lines and a triangle in z = 0. After the swap (x, y, z) -> (y, z, x) the box spans
// y in [1, 8] and x in [-3, 5]: every (x, y, 0) ends at (y - 4.5, 0, x + 3).
struct ConvertModel {
  // The driver must stay the first member: members are initialized in declaration order, and the
  // three below add their geometry through it.
  LatheDriver doc;
  MCurve *first = doc.addCurve(traceOf({{1, 2}, {5, 2}}));
  MCurve *second = doc.addCurve(traceOf({{5, 2}, {5, 8}}));
  MSurface *surface = doc.addTriangle(-3, 1, 0);
  void expectOriginal() {
    expectPoints(first, {{1, 2, 0}, {5, 2, 0}});
    expectPoints(second, {{5, 2, 0}, {5, 8, 0}});
    expectBox(doc.boxOf(surface), {-3, 1, 0, -2, 2, 0});
  }
  // The shift centres the swapped box on x and starts it at z = 0: (1 + 8) / 2 = 4.5 is taken from
  // the old y, and 3 is added to the old x. So (1, 2, 0) ends at (-2.5, 0, 4), and the triangle's
  // y range [1, 2] becomes x in [-3.5, -2.5].
  void expectConverted() {
    expectPoints(first, {{-2.5, 0, 4}, {-2.5, 0, 8}});
    expectPoints(second, {{-2.5, 0, 8}, {3.5, 0, 8}});
    expectBox(doc.boxOf(surface), {-3.5, 0, 0, -2.5, 0, 1});
  }
};

TEST(ConvertXYToZXCommand, MovesEveryCurveAndSurfaceAndUndoRedoFollow) {
  ConvertModel model;
  LatheDriver &doc = model.doc;
  doc.db.SelectCurveList({model.second});   // selected or not, everything moves
  doc.start(33342);
  model.expectConverted();
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_EQ(doc.active(), nullptr);
  EXPECT_NE(std::find(doc.host.hints.begin(), doc.host.hints.end(), 14), doc.host.hints.end());
  // Two rounds show that undo and redo return to the same coordinates each time, with no shift
  // adding up. The extents are read after the undo to show that the model's box goes back along
  // with the objects.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(doc.history.Undo());
    model.expectOriginal();
    BBox extents{};
    doc.db.GetExtents(&extents);
    expectBox(extents, {-3, 1, 0, 5, 8, 0});
    ASSERT_TRUE(doc.history.Redo());
    model.expectConverted();
  }
  EXPECT_EQ(doc.live().size(), 2u);
}

// Using one curve in an operation is enough to stop the whole conversion: after no, the unused
// curve and the surface stay put as well. Unlike the profile command, this one has no pick to fall
// back on, so it ends.
TEST(ConvertXYToZXCommand, NoForCurvesInUseMovesNothingAndEnds) {
  ConvertModel model;
  LatheDriver &doc = model.doc;
  doc.host.operations = {{model.first->GetTrace()}};
  doc.host.answers = {MODEL_ANSWER_NO};
  doc.start(33342);
  EXPECT_EQ(doc.host.questions(), 1);
  model.expectOriginal();
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_EQ(doc.active(), nullptr);
  // The error is read third from the end, and this check keeps the unsigned subtraction below from
  // wrapping round.
  ASSERT_GE(doc.bar.history.size(), 3u);
  EXPECT_EQ(doc.bar.history[doc.bar.history.size() - 3],
            "Convert XY to ZX :: ERROR :Cannot edit region(s) is use! : ");
  EXPECT_EQ(doc.lastLine(), "Select geometry");
}

TEST(ConvertXYToZXCommand, YesKeepsTheOperationsOnTheMovedCurves) {
  ConvertModel model;
  LatheDriver &doc = model.doc;
  const Trace *used = model.first->GetTrace();
  doc.host.operations = {{used}};
  doc.host.answers = {MODEL_ANSWER_YES};
  doc.start(33342);
  model.expectConverted();
  ASSERT_EQ(doc.host.operations[0].size(), 1u);
  // The curve object survives the move, so the operation is compared with the trace the curve
  // holds now. This covers a trace moved in place as well as one exchanged for another.
  EXPECT_EQ(doc.host.operations[0][0], model.first->GetTrace());
}

// ---------------------------------------------------------------------------------------------
// Resolve Part Region

// A stepped profile in world ZX (y = 0): from the spindle axis at Z = 10 out to X = 5 at Z = 0.
Trace *steppedZX() { return traceOf({{0, 0, 10}, {3, 0, 10}, {3, 0, 5}, {5, 0, 5}, {5, 0, 0}}); }

TEST(ResolvePartRegionCommand, APreselectedOpenCurveBecomesItsTurningProfile) {
  LatheDriver doc;
  MCurve *curve = doc.addCurve(steppedZX());
  doc.host.operations = {{curve->GetTrace()}};
  doc.host.answers = {MODEL_ANSWER_YES, MODEL_ANSWER_YES};   // the change, then its undo
  // What the profile routine makes of the curve in its own plane, brought back to ZX.
  Trace *copy = nullptr;
  // Work on a copy, because traceTransform changes the trace it is given and the command still
  // needs the curve as drawn.
  ASSERT_EQ(traceCopy(curve->GetTrace(), &copy), ST_OK);
  const PlaneFrame frame = CResolvePartRegionCmd::ProfileFrame();
  // Mode 0 takes the trace into the profile's own plane and mode 1, below, brings the result back.
  // The profile routine must run between the two.
  traceTransform(0, &frame, copy);
  Trace *profile = nullptr;
  ASSERT_EQ(TraceTurningCreateProfile(copy, &profile), ST_OK);
  traceTransform(1, &frame, profile);
  std::vector<Point3> want;
  for (int i = 0; i < ringCount(profile); ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(profile, i));
    want.push_back({p->x, p->y, p->z});
  }
  // The points are already copied into want, so both rings can go before the command runs.
  ringFree(&copy);
  ringFree(&profile);

  doc.db.SelectCurveList({curve});
  doc.start(33339);
  const auto live = doc.live();
  ASSERT_EQ(live.size(), 1u);
  ASSERT_NE(live[0], curve);
  // The looser tolerance leaves room for rounding on the way into the profile plane and back.
  expectPoints(live[0], want, 1e-9);
  EXPECT_EQ(curve->m_listState, MODEL_LIST_TRASH);
  EXPECT_EQ(doc.host.operations[0][0], live[0]->GetTrace());
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_EQ(doc.active(), nullptr);

  ASSERT_TRUE(doc.history.Undo());
  ASSERT_EQ(doc.live().size(), 1u);
  EXPECT_EQ(doc.live()[0], curve);
}

TEST(ResolvePartRegionCommand, AClosedCurveIsRefusedAndTheCommandWaitsForAPick) {
  LatheDriver doc;
  // A closed rectangle at y = 0, with x from 1 to 4 and z from 1 to 6. It already lies in the ZX
  // plane, so being closed is what gets it refused.
  MCurve *square = doc.addCurve(traceOf({{1, 0, 1}, {4, 0, 1}, {4, 0, 6}, {1, 0, 6}, {1, 0, 1}}));
  doc.db.SelectCurveList({square});
  doc.start(33339);
  EXPECT_EQ(doc.lastLine(),
            "Resolve Part Region :: ERROR :Invalid curve : Pick curve to resolve as turning part region");
  EXPECT_NE(doc.active(), nullptr);
  EXPECT_EQ(doc.live().size(), 1u);
  EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
  EXPECT_TRUE(doc.history.GetDone().empty());
}

TEST(ResolvePartRegionCommand, APickedCurveIsResolved) {
  LatheDriver doc;
  // In the view's XY plane so that a click hits it: world (X, 0, Z) points lie on the line y = 0.
  MCurve *line = doc.addCurve(traceOf({{0, 0, 10}, {5, 0, 0}}));
  doc.start(33339);
  EXPECT_EQ(doc.lastLine(), "Resolve Part Region :: Pick curve to resolve as turning part region");
  // Seen in XY the line covers x from 0 to 5 at y = 0, so this click hits its middle.
  doc.click(2.5, 0);
  const auto live = doc.live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(live[0], line);
  EXPECT_EQ(line->m_listState, MODEL_LIST_TRASH);
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_EQ(doc.active(), nullptr);
}

// An empty model leaves nothing to pick, so the command reports in a message box and ends instead
// of waiting.
TEST(ResolvePartRegionCommand, NoCurvesNoCommand) {
  LatheDriver doc;
  doc.start(33339);
  ASSERT_EQ(doc.host.boxes.size(), 1u);
  EXPECT_EQ(doc.host.boxes[0].text, "No regions found to activate!  ");
  EXPECT_EQ(doc.active(), nullptr);
}

// After no, the bar shows the error followed by the pick prompt, and both the curve and the
// operation's reference to it stay unchanged.
TEST(ResolvePartRegionCommand, NoForACurveInUseChangesNothing) {
  LatheDriver doc;
  MCurve *curve = doc.addCurve(steppedZX());
  doc.host.operations = {{curve->GetTrace()}};
  doc.host.answers = {MODEL_ANSWER_NO};
  doc.db.SelectCurveList({curve});
  doc.start(33339);
  EXPECT_EQ(doc.lastLine(),
            "Resolve Part Region :: ERROR :Cannot edit region(s) is use! : Pick curve to resolve as turning part "
            "region");
  EXPECT_EQ(doc.live().size(), 1u);
  EXPECT_EQ(doc.host.operations[0][0], curve->GetTrace());
  EXPECT_TRUE(doc.db.m_curveTrash.IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Slice 3D Part

TEST(SlicePartCommand, AMeshCrossingYZeroGivesItsSection) {
  LatheDriver doc;
  doc.addTriangle(0, -0.5, 2);   // (0, -0.5, 2), (1, -0.5, 2), (0, 0.5, 2)
  doc.start(33338);
  const auto live = doc.live();
  ASSERT_EQ(live.size(), 1u);
  const auto points = CommandDriver::pointsOf(live[0]);
  ASSERT_GE(points.size(), 2u);
  for (const TracePoint &p : points) {
    EXPECT_NEAR(p.y, 0, 1e-12);
    EXPECT_NEAR(p.z, 2, 1e-12);
  }
  // The plane y = 0 cuts the edge from (0, -0.5) to (0, 0.5) at x = 0 and the edge from (1, -0.5)
  // to (0, 0.5) halfway, at x = 0.5. Taking min and max accepts the section in either direction.
  EXPECT_NEAR(std::min(points.front().x, points.back().x), 0.0, 1e-12);
  EXPECT_NEAR(std::max(points.front().x, points.back().x), 0.5, 1e-12);
  EXPECT_EQ(doc.history.GetDone().size(), 1u);
  EXPECT_TRUE(doc.host.boxes.empty());
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(SlicePartCommand, AMeshAwayFromYZeroEndsSilently) {
  LatheDriver doc;
  // This triangle starts at y = 5, so the plane misses it. A part is loaded, so this is an empty
  // result and not an error: no box, no curve, no record.
  doc.addTriangle(0, 5, 0);
  doc.start(33338);
  EXPECT_EQ(doc.db.GetCurveCount(), 0);
  EXPECT_TRUE(doc.host.boxes.empty());
  EXPECT_TRUE(doc.history.GetDone().empty());
  EXPECT_EQ(doc.active(), nullptr);
}

TEST(SlicePartCommand, NoPartNoSlice) {
  LatheDriver doc;
  // A line is not a part: without a surface the command must say so in a box and leave the line
  // alone.
  doc.addLine(0, 0, 1, 1);
  doc.start(33338);
  ASSERT_EQ(doc.host.boxes.size(), 1u);
  EXPECT_EQ(doc.host.boxes[0].text, "No active part! Please load part before proceeding.");
  EXPECT_EQ(doc.db.GetCurveCount(), 1);
  EXPECT_EQ(doc.active(), nullptr);
}

}  // namespace
