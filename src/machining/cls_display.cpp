/*
 * Walks a ring of cutter-location records from point to point, either drawing each move through
 * the display calls or adding up the time it takes. The whole-list and partial drawings share one
 * walk, which remembers the previous point, the feed kind in force and an arc record waiting for
 * its end point. Drawing by level first asks clsNextZLevel for the stretch of records and then
 * draws that stretch. Since the tail links back to the head, each walk has to test for the head
 * itself to end.
 */
#include "machining/cls_display.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/cls_record.h"
#include "machining/mop.h"

namespace {

// Spindle speeds of this size or smaller, in either direction, count as a stopped spindle.
constexpr double kRpmZero = 1e-6;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kInchesPerMillimetre = 0.03937007874015748;
// Transfers run at three times the transfer feed.
constexpr double kTransferFactor = 3.0;
// Chordal tolerance of the table-rotation symbol, and the most chords it gets.
constexpr double kTableSymbolTolerance = 0.001;
constexpr double kMaxSymbolChords = 100000.0;

using clsrecord::headOf;
using clsrecord::isPoint;
using clsrecord::pointOf;
using clsrecord::isColorRecord;
using clsrecord::feedKindSetBy;

// The matrix is read row by row: each group of three numbers is one axis of the list frame in
// world coordinates.
PlaneFrame frameOf(const ClsList *list) {
  const double *m = list->matrix;
  return PlaneFrame{Point3{list->origin[0], list->origin[1], list->origin[2]}, Point3{m[0], m[1], m[2]},
                    Point3{m[3], m[4], m[5]}, Point3{m[6], m[7], m[8]}};
}

// A null frame means the point is already in world coordinates and comes back unchanged.
Point3 toWorld(const PlaneFrame *f, const Point3 &p) {
  if (!f) return p;
  return Point3{f->origin.x + p.x * f->xAxis.x + p.y * f->yAxis.x + p.z * f->zAxis.x,
                f->origin.y + p.x * f->xAxis.y + p.y * f->yAxis.y + p.z * f->zAxis.y,
                f->origin.z + p.x * f->xAxis.z + p.y * f->yAxis.z + p.z * f->zAxis.z};
}

void setColor(const uint8_t (&rgb)[3]) { displaySetColorRGB(rgb[0], rgb[1], rgb[2]); }

using PointArray = std::unique_ptr<ElemArray, void (*)(ElemArray *)>;
// The holder starts empty and frees its array on every way out of the caller, so one array can
// serve all arcs of a walk.
PointArray noPoints() {
  return PointArray(nullptr, [](ElemArray *a) { arrayFree(a); });
}

// Draws the arc from start to end (list frame) as its display polyline.
int drawArc(const PlaneFrame &frame, const ClsRecord *arc, const Point3 &start, const Point3 &end, PointArray &work) {
  // Ownership is given up for the call because the callee may replace the pointer, and taken back
  // before the status is looked at, so that the early return does not leak.
  ElemArray *raw = work.release();
  const int status = clsArcToPoints(static_cast<const ClsCircle *>(arc->payload), &start, &end, nullptr, &raw);
  work.reset(raw);
  if (status != ST_OK) return status;
  const auto *p = static_cast<const Point3 *>(raw->data);
  // Each line joins two neighbouring points, so 101 points give 100 lines.
  for (int i = 1; i < raw->count; ++i) {
    const Point3 a = toWorld(&frame, p[i - 1]), b = toWorld(&frame, p[i]);
    displayDrawLine(&a, &b);
  }
  return ST_OK;
}

void drawCycles(const PlaneFrame *frame, const Point3 **lastHole, Point3 *pen, const ClsRecord **cursor, int glLines,
                const ClsRecord *end);

// One walk for the whole-list drawing (full) and the partial drawings.
struct DrawWalk {
  const ToolpathColors *colors;
  const ClsList *list;
  bool full;        // clsDraw: helix/spiral skips, table symbols; else cycles of turning too
  // Kind in force at the first record. The walk sets no colour for it; a caller that wants that
  // colour sets it beforehand.
  int feedKind;
};

// Draws from `from` through `last`, or to the tail when `last` is null or not met. An arc record
// holds no end points of its own here: it waits in pendingArc until the next point, and the point
// before it serves as the start.
int drawWalk(const DrawWalk &w, const ClsRecord *from, const ClsRecord *last) {
  ClsRecord *head = headOf(w.list);
  if (!head || !from) return ST_OK;
  const PlaneFrame frame = frameOf(w.list);
  PointArray work = noPoints();
  int feedKind = w.feedKind;
  bool havePrevious = false;
  Point3 previous{};
  const ClsRecord *pendingArc = nullptr;
  for (const ClsRecord *r = from;; r = r->next) {
    // Decided before the record is handled, so the last record is still drawn. Branches that move
    // r forward must work it out again.
    bool stop = r == last || r->next == head;
    if (isPoint(r)) {
      const Point3 p = pointOf(r);
      if (pendingArc) {
        // An arc with no point before it has no start, so it is dropped, but the colour it set is
        // still replaced below.
        if (havePrevious) {
          const int status = drawArc(frame, pendingArc, previous, p, work);
          if (status != ST_OK) return status;
        }
        if (w.full) {
          clsSetFeedColor(w.colors, feedKind);
        } else {
          setColor(w.colors->cutColor);
        }
        pendingArc = nullptr;
      } else if (havePrevious) {
        const Point3 a = toWorld(&frame, previous), b = toWorld(&frame, p);
        displayDrawLine(&a, &b);
      }
      previous = p;
      havePrevious = true;
    } else if (r->type == CLS_CIRCLE) {
      pendingArc = r;
      setColor(w.colors->arcColor);
    } else if (w.full && (r->type == CLS_HELIX || r->type == CLS_SPIRAL)) {
      if (stop) break;
      // r has moved on by one, so the end test must be repeated for the new record; otherwise the
      // walk could step past `last` or round the ring.
      r = r->next;  // the record after it is not drawn
      stop = r == last || r->next == head;
    } else if (r->type == CLS_CYCLE || (!w.full && r->type == CLS_TURN_CYCLE)) {
      const Point3 *lastHole = nullptr;
      const ClsRecord *cursor = r;
      // The cycle moves `previous` along as its pen, so the next move starts at the clearance
      // point of the last hole. Passing head keeps the cycle from running over the tail into the
      // start of the list.
      drawCycles(&frame, &lastHole, &previous, &cursor, 1, head);
      havePrevious = havePrevious || lastHole != nullptr;
      // The walk goes on after the cycle, unless the range ended inside it.
      for (const ClsRecord *c = r; c != cursor; c = c->next) {
        // Looks for `last` among the records the cycle consumed, leaving out the cursor record,
        // which is tested separately below.
        if (c == last) stop = true;
      }
      r = cursor;
      stop = stop || r == last || r->next == head;
    } else if (w.full && r->type == CLS_ROTABL) {
      setColor(w.colors->cutColor);
      const int status = clsDrawRotaryTable(r);
      if (status != ST_OK) return status;
      clsSetFeedColor(w.colors, feedKind);
    } else {
      // -1 means the record does not change the feed kind.
      const int kind = feedKindSetBy(r);
      if (kind != -1) {
        feedKind = kind;
        clsSetFeedColor(w.colors, feedKind);
      }
    }
    if (stop) break;
  }
  return ST_OK;
}

// The feeds of the machining time, each times the per-revolution factor.
struct TimeFeeds {
  double cut = 0, engage = 0, transfer = 0, retract = 0, approach = 0, plunge = 0, depart = 0;
  // Kinds without a feed of their own run at the cut feed.
  double forKind(int kind) const {
    switch (kind) {
      case FEED_ENGAGE: return engage;
      case FEED_TRANSFER: return transfer;
      case FEED_RETRACT: return retract;
      case FEED_APPROACH: return approach;
      case FEED_PLUNGE: return plunge;
      case FEED_DEPART: return depart;
      default: return cut;
    }
  }
};

// Minutes for a length at a feed; a feed that is not above zero (or not finite) gives none.
double minutesFor(double length, double feed) {
  // Written as a negated comparison so that NaN is caught too. A length of 250 at a feed of 500
  // gives 0.5 minutes.
  if (!(feed > 0.0) || !std::isfinite(feed)) return 0.0;
  return length / feed;
}

double lengthOf(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

}  // namespace

void clsSetFeedColor(const ToolpathColors *colors, int feedKind) {
  if (!colors) return;
  switch (feedKind) {
    case FEED_CUT: setColor(colors->cutColor); break;
    case FEED_ENGAGE: setColor(colors->engageColor); break;
    case FEED_TRANSFER: setColor(colors->transferColor); break;
    case FEED_RETRACT: setColor(colors->retractColor); break;
    case FEED_APPROACH: setColor(colors->approachColor); break;
    case FEED_PLUNGE: setColor(colors->plungeColor); break;
    case FEED_DEPART: setColor(colors->departColor); break;
    default: break;
  }
}

int clsDraw(const ToolpathColors *colors, const ClsList *list) {
  if (!list) return ST_OK;
  if (!colors) return STATUS_ERR(ST_BAD_ARGS);
  double previousWidth = 0.0;
  if (colors->lineWidth != 0) previousWidth = displaySetLineWidth(displayLineWidthFromInt(colors->lineWidth));
  const int status = drawWalk(DrawWalk{colors, list, true, FEED_CUT}, headOf(list), nullptr);
  // The earlier width is put back even when the walk failed, which is why the status is held until
  // after this.
  if (colors->lineWidth != 0) displaySetLineWidth(previousWidth);
  return status;
}

int clsDrawUpToRecord(const ToolpathColors *colors, const ClsList *list, const ClsRecord *last) {
  if (!list) return ST_OK;
  if (!colors) return STATUS_ERR(ST_BAD_ARGS);
  return drawWalk(DrawWalk{colors, list, false, FEED_CUT}, headOf(list), last);
}

int clsDrawRange(const ToolpathColors *colors, const ClsList *list, const ClsRecord *start, int feedKind,
                 const ClsRecord *end) {
  if (!list) return ST_OK;
  if (!colors) return STATUS_ERR(ST_BAD_ARGS);
  // The walk only sets a colour when it meets a record that changes it, so the starting colour has
  // to be set here.
  clsSetFeedColor(colors, feedKind);
  return drawWalk(DrawWalk{colors, list, false, feedKind}, start, end);
}

int clsDrawOperation(const Mop *op, const MachineDef *machine, const ToolpathColors *colors, const ClsList *list,
                     int *level, double *levelZ) {
  if (levelZ) *levelZ = -DBL_MAX;
  if (!level || *level == -1) {
    clsDraw(colors, list);
    return ST_OK;
  }
  ClsRecord *cursor = nullptr, *zRecord = nullptr;
  int feedKind = FEED_CUT, count = 0;
  double z = 0.0;
  // zRecord, feedKind and cursor carry the position from one call to the next and must not be
  // reset inside the loop. After a call, zRecord and cursor bound the level just found.
  while (clsNextZLevel(op ? op->type : 0, machine, list, nullptr, &zRecord, &feedKind, &cursor, &z)) {
    if (z == -DBL_MAX) continue;
    // Only levels with a cutting Z are counted, from 0. If the levels give no Z, 10 and 5, then
    // *level = 1 draws the third one and reports 5.
    if (count++ == *level) {
      clsDrawRange(colors, list, zRecord, feedKind, cursor);
      if (levelZ) *levelZ = z;
      return ST_OK;
    }
  }
  clsDraw(colors, list);
  *level = -1;
  return ST_OK;
}

// Skips the same levels as clsDrawOperation, so an index into the values appended here is the
// level number to pass there. The array is not emptied first, and values appended before a failure
// stay in it.
int clsCollectPositions(const Mop *op, const MachineDef *machine, const ClsList *list, ElemArray *levelZs) {
  if (!levelZs) return STATUS_ERR(ST_BAD_ARGS);
  ClsRecord *cursor = nullptr, *zRecord = nullptr;
  int feedKind = FEED_CUT;
  double z = 0.0;
  while (clsNextZLevel(op ? op->type : 0, machine, list, nullptr, &zRecord, &feedKind, &cursor, &z)) {
    if (z == -DBL_MAX) continue;
    const int status = arrayAppendElem(&z, levelZs);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

namespace {

// The walk of clsDrawCycles; it also ends before `end` (the list's head) when that is given.
void drawCycles(const PlaneFrame *frame, const Point3 **lastHole, Point3 *pen, const ClsRecord **cursor, int glLines,
                const ClsRecord *end) {
  if (!pen || !cursor || !*cursor) return;
  const ClsRecord *cycleRecord = *cursor;
  if (cycleRecord->type != CLS_CYCLE && cycleRecord->type != CLS_TURN_CYCLE) return;
  // A turning cycle begins with the same block as a drilling cycle.
  const auto *cycle = static_cast<const ClsCycle *>(cycleRecord->payload);
  const int transferIndex = clsGetMotionColor(FEED_TRANSFER), cutIndex = clsGetMotionColor(FEED_CUT);
  auto line = [&](int colorIndex, const Point3 &a, const Point3 &b) {
    const Point3 wa = toWorld(frame, a), wb = toWorld(frame, b);
    if (glLines) {
      displayDrawColoredLine(colorIndex, &wa, &wb);
    } else {
      displayFeedbackLineColored(colorIndex, &wa, &wb);
    }
  };
  const ClsRecord *r = cycleRecord;
  for (;;) {
    const ClsRecord *next = r->next;
    // r is left on the last record visited, and that becomes the caller's cursor. A null `end`
    // never matches in a ring, so then only coming back to the cycle record ends the walk.
    if (next == cycleRecord || next == r || next == end) break;  // the list ended
    r = next;
    if (r->type == CLS_POST_WORD) {
      const auto *word = static_cast<const ClsPostWord *>(r->payload);
      if (std::strcmp(word->major, "CYCLE") == 0 && std::strcmp(word->minor, "OFF") == 0) break;
    }
    if (r->type != CLS_GOTO) continue;
    const Point3 hole = pointOf(r);
    // The pen crosses at its present height, then drops to the clearance height. With pen Z 50,
    // hole Z 0, clearance 3 and depth 10 it crosses at 50, drops to 3, cuts to -10 and returns to
    // 3, so the next hole is approached at 3. *lastHole points into the record itself and lives
    // only as long as that record.
    const Point3 above{hole.x, hole.y, pen->z}, clear{hole.x, hole.y, hole.z + cycle->clearance};
    const Point3 bottom{hole.x, hole.y, hole.z - cycle->depth};
    line(transferIndex, *pen, above);
    line(transferIndex, above, clear);
    line(cutIndex, clear, bottom);
    line(cutIndex, bottom, clear);
    *pen = clear;
    // A Point3 has the layout of a point record's first three fields.
    if (lastHole) *lastHole = reinterpret_cast<const Point3 *>(r->payload);
  }
  *cursor = r;
}

}  // namespace

void clsDrawCycles(const PlaneFrame *frame, const Point3 **lastHole, Point3 *pen, const ClsRecord **cursor,
                   int glLines) {
  drawCycles(frame, lastHole, pen, cursor, glLines, nullptr);
}

int clsDrawRotaryTable(const ClsRecord *rotaryRecord) {
  if (!rotaryRecord || rotaryRecord->type != CLS_ROTABL) return STATUS_ERR(ST_BAD_ARGS);
  const auto *t = static_cast<const ClsRotabl *>(rotaryRecord->payload);
  double angle = t->angle * std::numbers::pi / 180.0;
  if (t->clockwise) angle = -angle;
  // Axis 0 is X; every other value is taken as Y.
  const Point3 axis = t->axis == 0 ? Point3{1, 0, 0} : Point3{0, 1, 0};
  const Point3 centre{t->centre[0], t->centre[1], t->centre[2]};
  const Point3 arm{-centre.x, -centre.y, -centre.z};  // the world origin seen from the centre
  const double along = arm.x * axis.x + arm.y * axis.y + arm.z * axis.z;
  // Distance of the world origin from the rotation axis, found by taking the part along the axis
  // out of the arm. Centre (10, 3, 4) about X gives sqrt(125 - 100) = 5. The lower bound of 0
  // keeps a rounding error from reaching the square root as a negative number.
  const double radius = std::sqrt(std::fmax(0.0, arm.x * arm.x + arm.y * arm.y + arm.z * arm.z - along * along));
  // An origin this close to the axis sweeps no visible arc. The test also keeps the acos argument
  // below between 0 and 1.
  if (!(radius > kTableSymbolTolerance) || !std::isfinite(angle) || angle == 0.0) return ST_OK;
  // A chord spanning this angle strays from the arc by exactly the tolerance. At radius 5 the step
  // is about 0.04 radians, so a 90 degree turn takes 40 chords. For a huge radius the step can
  // round to 0, and the cap then bounds the infinite quotient.
  const double step = 2.0 * std::acos(1.0 - kTableSymbolTolerance / radius);
  const double chords = std::fmin(kMaxSymbolChords, std::fmax(1.0, std::ceil(std::fabs(angle) / step)));
  Point3 previous{0, 0, 0};
  for (int i = 1; i <= int(chords); ++i) {
    Point3 turned{};
    // Each point is turned from the original arm, so rounding does not build up and the last one
    // lands on the full angle.
    bsRotatePoint(&arm, &axis, angle * i / chords, &turned);
    const Point3 p{centre.x + turned.x, centre.y + turned.y, centre.z + turned.z};
    displayDrawLine(&previous, &p);
    previous = p;
  }
  return ST_OK;
}

int clsComputeMachiningTime(int metric, const MopFeeds *feeds, const ClsList *list, double *minutes) {
  // Cleared before the checks and written again only at the end, so a failed call leaves 0 and not
  // a partial sum.
  if (minutes) *minutes = 0.0;
  if (!list || !minutes) return STATUS_ERR(ST_BAD_ARGS);
  double factor = 1.0;
  TimeFeeds f;
  if (feeds) {
    // Turns feed per revolution into feed per minute: 0.2 at 1000 rpm gives 200. The sign of the
    // speed is ignored, and a stopped spindle leaves the feeds unscaled.
    if (feeds->feedPerRevolution) factor = std::fabs(feeds->spindleSpeed) > kRpmZero ? std::fabs(feeds->spindleSpeed) : 1.0;
    f.cut = feeds->cutFeed * factor, f.engage = feeds->engageFeed * factor;
    f.transfer = feeds->transferFeed * kTransferFactor * factor, f.retract = feeds->retractFeed * factor;
    f.approach = feeds->approachFeed * factor, f.plunge = feeds->plungeFeed * factor;
    f.depart = feeds->departFeed * factor;
  }
  double feed = f.cut;
  bool metricFeed = metric != 0;   // unit of the last FEDRAT; the document's until one names it
  double sum = 0.0;
  ClsRecord *head = headOf(list);
  if (!head) return ST_OK;
  PointArray work = noPoints();
  bool havePrevious = false;
  Point3 previous{};
  const ClsRecord *pendingArc = nullptr;
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_FEDRAT) {
      const auto *fr = static_cast<const ClsFedrat *>(r->payload);
      const char *unit = fr->unitWord;
      // The comparison is bounded by the field's size, so it does not read past a word that fills
      // the field. Any other word keeps the unit last named.
      if (std::strncmp(unit, "IPM", sizeof fr->unitWord) == 0) metricFeed = false;
      if (std::strncmp(unit, "MMPM", sizeof fr->unitWord) == 0) metricFeed = true;
      feed = fr->feed * factor;
      // Converts only when the feed's unit differs from the document's: 10 IPM becomes 254 in a
      // metric document, and 254 MMPM becomes 10 in an inch one.
      if (metricFeed != (metric != 0)) feed *= metric ? kMillimetresPerInch : kInchesPerMillimetre;
    } else if (r->type == CLS_CIRCLE) {
      pendingArc = r;
    } else if (isPoint(r)) {
      const Point3 p = pointOf(r);
      if (pendingArc) {
        if (havePrevious) {
          ElemArray *raw = work.release();
          const int status =
              clsArcToPoints(static_cast<const ClsCircle *>(pendingArc->payload), &previous, &p, nullptr, &raw);
          work.reset(raw);
          if (status != ST_OK) return status;
          const auto *q = static_cast<const Point3 *>(raw->data);
          double length = 0.0;
          // The arc's length is taken as the sum of its chords.
          for (int i = 1; i < raw->count; ++i) length += lengthOf(q[i - 1], q[i]);
          sum += minutesFor(length, feed);
        }
        pendingArc = nullptr;
      } else if (havePrevious) {
        sum += minutesFor(lengthOf(previous, p), feed);
      }
      previous = p;
      havePrevious = true;
    } else {
      const int kind = feedKindSetBy(r);
      // The latest record wins: a feed-kind record replaces the feed of an earlier FEDRAT, and the
      // reverse. Without `feeds` every kind has feed 0, so moves after such a record add no time
      // until the next FEDRAT.
      if (kind != -1) feed = f.forKind(kind);
    }
    r = r->next;
  } while (r != head);
  *minutes = sum;
  return ST_OK;
}
