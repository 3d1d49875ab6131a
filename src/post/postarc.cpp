/*
 * Turns circle, helix and spiral records into the values of post variables and writes the macro
 * blocks that use them. postCircle comes first: it picks the active plane, saves the arc's start
 * and sets centre, offsets, radius and direction. postHelix and postSpiral add lead and turns, and
 * the write functions then choose the block by the active plane. postWriteLimitedArc instead cuts
 * an arc into pieces, setting the variables and writing a block for each. All of them share the
 * global variable slots, where the absolute position must still be the arc's start when offsets
 * are computed.
 */
#include "post/postarc.h"

#include "core/array.h"
#include "core/bs.h"
#include "core/numtext.h"
#include "core/status.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postcls.h"
#include "post/postmotion.h"
#include "post/ppg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// A slot may be null when the table lacks that variable, so callers test the result before
// changing it.
PostVar *slot(int s) { return g_postVarSlots.var[s]; }

// A missing variable reads as 0.
double realOf(int s) {
  const PostVar *v = slot(s);
  return v ? v->realValue : 0.0;
}

void raiseCounter(PostVar *var) {
  // Stops at INT32_MAX, as adding 1 there would overflow.
  if (var) TabSetInt(var, var->intValue < INT32_MAX ? var->intValue + 1 : INT32_MAX);
}

// These tables are indexed by axis, 0 for X, 1 for Y and 2 for Z, and must all keep that order.
constexpr int kCentre[3] = {PVS_CENTER_X, PVS_CENTER_Y, PVS_CENTER_Z};
constexpr int kOffset[3] = {PVS_NEXT_I, PVS_NEXT_J, PVS_NEXT_K};
constexpr int kNext[3] = {PVS_NEXT_X, PVS_NEXT_Y, PVS_NEXT_Z};
constexpr int kCurr[3] = {PVS_CURR_X, PVS_CURR_Y, PVS_CURR_Z};
constexpr int kAbs[3] = {PVS_NEXT_ABS_X, PVS_NEXT_ABS_Y, PVS_NEXT_ABS_Z};
constexpr int kNonModal[3] = {PVS_NEXT_NONMDL_X, PVS_NEXT_NONMDL_Y, PVS_NEXT_NONMDL_Z};

// The start of the arc of the last CIRCLE, absolute.
Point3 g_arcStart = {0.0, 0.0, 0.0};

double component(const Point3 &p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

// The magnitude of an axis factor, by which a position (never a length) is scaled: a diameter
// axis writes 2. 1 for a factor of 0.
double axisMagnitude(int a, const PostDefinition *post) {
  const PostMotion &m = post->MOTION;
  const double f = std::fabs(a == 0 ? m.ScaleFactorX : a == 1 ? m.ScaleFactorY : m.ScaleFactorZ);
  return f > 0.0 ? f : 1.0;
}

// The I, J or K offset of the centre value v against the start s of the arc, by the definition's
// centre convention; updated and made pending when changed (or always without modal arcs). An
// absolute centre is a position, scaled like its axis; an offset is a length: the axis factor's
// magnitude is taken out again (its sign stays), so a diameter axis writes I as a radius.
void setOffset(int a, double v, const PostDefinition *post) {
  PostVar *var = slot(kOffset[a]);
  if (!var) return;
  const double s = realOf(kAbs[a]);
  const double m = axisMagnitude(a, post);
  double w;
  // With start 40, centre 100 and an axis factor of 2, case 0 writes 100, case 1 (100 - 40) / 2 =
  // 30, case 2 -30 and case 3 30. Any other convention leaves the variable untouched.
  switch (post->CIRCLE.ArcCenterCoordinate) {
    case 0: w = v; break;
    case 1: w = (v - s) / m; break;
    case 2: w = (s - v) / m; break;
    case 3: w = std::fabs(s - v) / m; break;
    default: return;
  }
  // The division can bring back digits beyond the written places: at 3 places 5.001 / 2 = 2.5005
  // has to be rounded again.
  if (m != 1.0) w = bsRoundDigits(w, post->MOTION.NumOfDecimalPlaces);
  const double tol = postRoundTolerance(post->MOTION.NumOfDecimalPlaces);
  if (std::fabs(w - var->realValue) > tol || post->CIRCLE.Modal == 0) {
    postFormatMotion(var, w, post);
    var->modalState = PV_PENDING;
  }
}

void formatRadius(PostVar *var, double t, const PostDefinition *post) {
  TabFormatReal(var, t, 1, post->MOTION.NumOfDecimalPlaces, 1, post->GENERAL.OutputPlusSign);
}

// Follows the rule of setOffset: a radius within the tolerance of the last one is not made pending
// while arcs are modal.
void setRadius(double t, const PostDefinition *post) {
  PostVar *r = slot(PVS_NEXT_R);
  if (!r) return;
  const double tol = postRoundTolerance(post->MOTION.NumOfDecimalPlaces);
  if (std::fabs(t - r->realValue) > tol || post->CIRCLE.Modal == 0) {
    formatRadius(r, t, post);
    r->modalState = PV_PENDING;
  }
}

// Writes the macro of the arc's plane; a definition without one is warned, as the move is lost.
int writePlaneMacro(const PtrArray *macro, const char *what, const PostDefinition *post, PostVarTable *table,
                    SafeWriter *nc, FILE *listFile) {
  // A macro made up of empty lines counts as missing, just like a null one.
  bool any = false;
  for (int i = 0; macro && i < macro->count && !any; ++i) {
    const char *line = static_cast<const char *>(macro->data[i]);
    any = line && *line;
  }
  if (!any) {
    if (listFile) numtextPrint(listFile, "*** Warning: no %s block for this plane: the move is not posted\n", what);
    // The warning is counted even when there is no list file to print it to.
    raiseCounter(slot(PVS_TRANS_WARNING));
    return 0;
  }
  return postWriteMacro(macro, post, postNumberedEobKind(post), table, nc, listFile);
}

const PtrArray *planeMacro(const PtrArray *xy, const PtrArray *zx, const PtrArray *yz, const PostDefinition *post) {
  switch (post->CIRCLE.ActivePlane) {
    case 1: return zx;
    case 2: return yz;
    default: return xy;
  }
}

// Lead, length, revolutions and angle of a helix or spiral. The angle is the swept angle in
// radians times the rotary scale factor.
void setTurns(double lead, double length, int leadSlot, int lengthSlot, int revSlot, int angleSlot, const char *word,
              const PostDefinition *post, FILE *listFile) {
  const int n = post->MOTION.NumOfDecimalPlaces;
  // Lead and length both take the units factor and the X axis factor with its sign.
  const double q = realOf(PVS_SCALE_FOR_UNITS) * post->MOTION.ScaleFactorX;
  if (PostVar *v = slot(leadSlot)) postFormatMotion(v, bsRoundDigits(lead * q, n), post);
  if (PostVar *v = slot(lengthSlot)) postFormatMotion(v, bsRoundDigits(length * q, n), post);
  // Uses the unscaled values, since a common factor cancels out. Length 30 with lead 10 gives 3
  // turns, and an angle of 6 pi = 18.85 radians before the rotary scale factor.
  double turns = length / lead;
  // The quotient is replaced before use: a lead of 0 gives infinity or NaN, which must not reach
  // the formatted output.
  if (std::fabs(lead) <= 1e-14 || !std::isfinite(turns)) {
    turns = 0.0;
    if (listFile) numtextPrint(listFile, "*** Warning: %s lead is 0: no revolutions written\n", word);
    raiseCounter(slot(PVS_TRANS_WARNING));
  }
  if (PostVar *v = slot(revSlot)) postFormatMotion(v, turns, post);
  const PostGeneralMotion &g = post->GENERALMOTION;
  if (PostVar *v = slot(angleSlot))
    postFormatMotion(v, bsRoundDigits(turns * 2.0 * std::numbers::pi * g.ScaleFactor, g.NumOfDecimalPlaces), post);
}

}  // namespace

int postCircle(int moveFlags, const PostClsCircle *circle, PostDefinition *post) {
  if (!circle || !post) return 1;
  PostCircle &ci = post->CIRCLE;
  const PostMotion &m = post->MOTION;
  const int n = m.NumOfDecimalPlaces;
  if (PostVar *plane = slot(PVS_CIR_PLANE)) {
    // The circle's i, j, k is the normal of its plane. The first non-zero component decides,
    // tested in the order i, j: (0, 1, 0) gives 1, the ZX plane, and (0, 0, -1) gives 0, the XY
    // plane.
    const int p = circle->i != 0.0 ? 2 : circle->j != 0.0 ? 1 : 0;
    TabSetText(plane, p == 2 ? ci.YZPlaneCode : p == 1 ? ci.ZXPlaneCode : ci.XYPlaneCode);
    ci.ActivePlane = p;
  }
  const double scale = realOf(PVS_SCALE_FOR_UNITS);
  const double c[3] = {circle->x, circle->y, circle->z};
  const double factor[3] = {m.ScaleFactorX, m.ScaleFactorY, m.ScaleFactorZ};
  // The absolute slots still hold the position before the arc. This call must therefore precede
  // the one that stores the arc's end, and postArcStart can return the start afterwards.
  g_arcStart = Point3{realOf(kAbs[0]), realOf(kAbs[1]), realOf(kAbs[2])};
  for (int a = 0; a < 3; ++a) {
    double v = scale * c[a] * factor[a];
    // The tool offset is added after scaling, so the Z factor does not apply to it, and before
    // rounding.
    if (a == 2) v += realOf(PVS_TOOL_ZOFFSET);
    v = bsRoundDigits(v, n);
    if (PostVar *centre = slot(kCentre[a])) postFormatMotion(centre, v, post);
    // Receives the rounded centre, so the offset agrees with the centre value as written.
    setOffset(a, v, post);
  }
  // The sign of the normal gives the direction: a positive sum is counter-clockwise, seen against
  // the normal's axis.
  const double sum = circle->i + circle->j + circle->k;
  // Helix and spiral moves need the radius for their own variables, so they get it even when the
  // format asks for no R.
  if (slot(PVS_NEXT_R) && (ci.Format == 0 || ci.Format == 2 || moveFlags != 0)) {
    // A radius is a length: the units factor and the X factor's sign, never its magnitude.
    double t = bsRoundDigits(scale * circle->radius * (m.ScaleFactorX < 0.0 ? -1.0 : 1.0), n);
    // With signed radii a clockwise arc turns the sign: radius 5 is written as -5. A negative X
    // factor has already turned it once, and the two cancel.
    if (ci.SignedRadius != 0 && sum < 0.0) t = -t;
    setRadius(t, post);
    if (moveFlags & kPostMoveHelix) formatRadius(slot(PVS_HELIX_RADIUS), t, post);
    if (moveFlags & kPostMoveSpiral) {
      // The start radius of a spiral is the distance from the centre to the start position, both
      // read back from the slots. The record's own radius serves as the end radius.
      double d2 = 0.0;
      for (int a = 0; a < 3; ++a) {
        const double d = realOf(kCentre[a]) - realOf(kAbs[a]);
        d2 += d * d;
      }
      formatRadius(slot(PVS_SPIRAL_START_RADIUS), std::sqrt(d2), post);
      formatRadius(slot(PVS_SPIRAL_END_RADIUS), t, post);
    }
  }
  if (PostVar *gcode = slot(PVS_G_CODE)) {
    const bool ccw = sum > 0.0;
    if (moveFlags & kPostMoveHelix) {
      TabSetText(gcode, ccw ? "[HELIX_CCW_ARC]" : "[HELIX_CW_ARC]");
    } else if (moveFlags & kPostMoveSpiral) {
      TabSetText(gcode, ccw ? "[SPIRAL_CCW_ARC]" : "[SPIRAL_CW_ARC]");
    } else {
      TabSetText(gcode, ccw ? "[CCW_ARC]" : "[CW_ARC]");
    }
  }
  return 1;
}

// Expects postCircle to have set the plane and radius; this adds lead, depth, revolutions and
// angle. Null input is ignored and still returns 1.
int postHelix(const PostClsHelix *helix, const PostDefinition *post, FILE *listFile) {
  if (!helix || !post) return 1;
  setTurns(helix->lead, helix->depth, PVS_HELIX_LEAD, PVS_HELIX_TOTAL_DEPTH, PVS_HELIX_NUM_REV, PVS_HELIX_ANGLE,
           "HELIX", post, listFile);
  return 1;
}

int postSpiral(const PostClsSpiral *spiral, const PostDefinition *post, FILE *listFile) {
  if (!spiral || !post) return 1;
  setTurns(spiral->first, spiral->second, PVS_SPIRAL_LEAD, PVS_SPIRAL_TOTAL_LENGTH, PVS_SPIRAL_NUM_REV,
           PVS_SPIRAL_ANGLE, "SPIRAL", post, listFile);
  return 1;
}

// Relies on the active plane left by postCircle and returns the result of the macro writer, or 0
// when the plane has no block.
int postWriteArc(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (!post) return 0;
  const PostCircle &c = post->CIRCLE;
  return writePlaneMacro(planeMacro(c.BlockXY, c.BlockZX, c.BlockYZ, post), "arc", post, table, nc, listFile);
}

int postWriteHelix(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (!post) return 0;
  const PostHelixSpiral &h = post->HELIXSPIRAL;
  return writePlaneMacro(planeMacro(h.BlockXYHelix, h.BlockZXHelix, h.BlockYZHelix, post), "helix", post, table, nc,
                         listFile);
}

int postWriteSpiral(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile) {
  if (!post) return 0;
  const PostHelixSpiral &h = post->HELIXSPIRAL;
  return writePlaneMacro(planeMacro(h.BlockXYSpiral, h.BlockZXSpiral, h.BlockYZSpiral, post), "spiral", post, table,
                         nc, listFile);
}

// Gives the start saved by the last postCircle, which stays available after the absolute slots
// have moved on to the end.
void postArcStart(Point3 *start) {
  if (start) *start = g_arcStart;
}

// Sets the variables for one piece of an arc. Centre, end and radius are taken as output values,
// with units and axis factors already applied, so nothing is scaled here.
void postSetArcPiece(int clockwise, const Point3 *centre, const Point3 *end, double radius,
                     const PostDefinition *post) {
  if (!centre || !end || !post) return;
  const int n = post->MOTION.NumOfDecimalPlaces;
  for (int a = 0; a < 3; ++a) {
    const double v = component(*centre, a);
    if (PostVar *c = slot(kCentre[a])) postFormatMotion(c, v, post);
    // Must run before the loop that stores the end: the offset is measured from the absolute
    // slots, which still hold the start of this piece.
    setOffset(a, v, post);
  }
  const PostCircle &ci = post->CIRCLE;
  if ((ci.Format == 0 || ci.Format == 2) && slot(PVS_NEXT_R)) {
    double t = bsRoundDigits(radius, n);
    if (ci.SignedRadius != 0 && clockwise) t = -t;
    setRadius(t, post);
  }
  if (PostVar *gcode = slot(PVS_G_CODE)) TabSetText(gcode, clockwise ? "[CW_ARC]" : "[CCW_ARC]");
  const bool incremental = post->GENERAL.Mode == 1;
  for (int a = 0; a < 3; ++a) {
    PostVar *next = slot(kNext[a]);
    PostVar *abs = slot(kAbs[a]);
    if (!next || !abs) continue;
    // Saves the previous position before next is overwritten below.
    TabCopyVar(slot(kCurr[a]), next);
    const double v = bsRoundDigits(component(*end, a), n) + 0.0;  // no "-0." from a rounded -1e-15
    // In incremental mode the move is measured from the old absolute value, so abs may be updated
    // only afterwards: from 10 to 12.5 writes 2.5.
    const double w = incremental ? v - abs->realValue : v;
    next->modalState = PV_PENDING;
    postFormatMotion(next, w, post);
    postFormatMotion(abs, v, post);
    // Copied last, so the non-modal variable carries the formatted value and its pending state.
    TabCopyVar(slot(kNonModal[a]), next);
  }
}

// Splits the arc at multiples of the limit angle and returns the sum of what the block writes
// return. Angles are measured from the start in the direction of travel, in a frame built on the
// start radius and the plane's normal.
int postWriteLimitedArc(double limitDegrees, int clockwise, const Point3 *centre, const Point3 *start,
                        const Point3 *end, const PostDefinition *post, PostVarTable *table, SafeWriter *nc,
                        FILE *listFile) {
  if (!centre || !start || !end || !post) return 0;
  const int plane = post->CIRCLE.ActivePlane;
  const int normalAxis = plane == 1 ? 1 : plane == 2 ? 0 : 2;  // the axis across the plane
  // Flipping the normal for a clockwise arc makes the swept angle positive in either direction, so
  // the code below needs no second case.
  Point3 z = {0.0, 0.0, 0.0};
  (normalAxis == 0 ? z.x : normalAxis == 1 ? z.y : z.z) = clockwise ? -1.0 : 1.0;
  // The radius vector in the plane; the coordinate across it goes evenly from start to end.
  auto inPlane = [&](const Point3 &p) {
    Point3 d = {p.x - centre->x, p.y - centre->y, p.z - centre->z};
    (normalAxis == 0 ? d.x : normalAxis == 1 ? d.y : d.z) = 0.0;
    return d;
  };
  const Point3 sx = inPlane(*start);
  Matrix3 frame;
  // No frame exists when, for example, the start lies on the centre; the arc is then written in
  // one block from the variables as they stand.
  if (bsFrameFromXZ(&sx, &z, &frame) != ST_OK) return postWriteArc(post, table, nc, listFile);
  const Point3 ex = inPlane(*end);
  const auto &f = frame.m;
  // Rows 0 and 1 of the frame point along the start radius and a quarter turn ahead of it. An end
  // a quarter turn ahead gives pi / 2; one behind gives -pi / 2, which becomes 3 pi / 2 below.
  double phi = std::atan2(f[1][0] * ex.x + f[1][1] * ex.y + f[1][2] * ex.z,
                          f[0][0] * ex.x + f[0][1] * ex.y + f[0][2] * ex.z);
  if (phi < 0.0) phi += 2.0 * std::numbers::pi;
  const int n = post->MOTION.NumOfDecimalPlaces;
  const double tol = postRoundTolerance(n);
  const bool closed = std::fabs(start->x - end->x) <= tol && std::fabs(start->y - end->y) <= tol &&
                      std::fabs(start->z - end->z) <= tol;
  // Rounding may leave the angle near 0 or near a full turn, so equal ends are set to the full
  // turn explicitly.
  if (closed) phi = 2.0 * std::numbers::pi;  // start = end: a full turn
  if (!(phi > 1e-14)) return 0;

  // Reset the end to the start.
  const bool incremental = post->GENERAL.Mode == 1;
  // The slots may already hold the arc's end. The first piece measures its offsets and increments
  // from them, so they have to go back to the start.
  for (int a = 0; a < 3; ++a) {
    postFormatMotion(slot(kNext[a]), incremental ? 0.0 : component(*start, a), post);
    postFormatMotion(slot(kAbs[a]), component(*start, a), post);
  }

  const double limit = limitDegrees * 0.017453292519943295;
  double sigma = phi;
  // Limits below 30 degrees are raised to 30, and a limit above 330 leaves the arc whole. An arc
  // of 200 degrees with limit 90 ends its pieces at 90, 180 and 200.
  if (phi > limit && limitDegrees <= 330.0) sigma = std::max(limit, 30.0 * 0.017453292519943295);
  // With a limit of 360 a closed arc would keep sigma = phi; half a turn gives two blocks with
  // distinct ends.
  if (closed && sigma >= phi) sigma = std::numbers::pi;  // a full turn is never one block
  const double radius = std::sqrt(sx.x * sx.x + sx.y * sx.y + sx.z * sx.z);
  const double across0 = component(*start, normalAxis), across1 = component(*end, normalAxis);
  // A last piece shorter than one unit of the last written place would come out as an arc
  // block from a point to itself: it is merged into the piece before.
  const double unit = std::pow(10.0, -double(n));
  int written = 0;
  // The loop writes the pieces before the last. With radius 10 and 3 places, a rest of 0.00005
  // radians is 0.0005 long, below the unit of 0.001, so the loop stops and the final piece runs on
  // to the end.
  for (int k = 1; k * sigma < phi && radius * (phi - k * sigma) >= unit; ++k) {
    // Each angle is a multiple of sigma, not a running sum, so rounding errors do not build up
    // from piece to piece.
    const double t = k * sigma;
    const double cs = radius * std::cos(t), sn = radius * std::sin(t);
    Point3 p = {centre->x + cs * f[0][0] + sn * f[1][0], centre->y + cs * f[0][1] + sn * f[1][1],
                centre->z + cs * f[0][2] + sn * f[1][2]};
    (normalAxis == 0 ? p.x : normalAxis == 1 ? p.y : p.z) = across0 + (across1 - across0) * (t / phi);
    postSetArcPiece(clockwise, centre, &p, radius, post);
    written += postWriteArc(post, table, nc, listFile);
  }
  // The last piece takes the given end itself, not a computed point, so the arc closes on the
  // programmed position.
  postSetArcPiece(clockwise, centre, end, radius, post);
  return written + postWriteArc(post, table, nc, listFile);
}
