#include "simulation/CutSim_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/bs.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "simulation/CutSim.h"
#include "simulation/GBUFF.h"
#include "simulation/sim.h"

namespace {

// XY displacement above this moves; a z change above this climbs or plunges.
constexpr double kMovingXY = 1e-14;
constexpr double kMovingZ = 1e-6;
// A cell more than this above the tool surface is lowered; within it the tool only touches.
constexpr double kLowerGap = 1e-6;
// The rim rules of the round shapes: below this the root's argument gives no curved surface.
constexpr double kRimArgument = 1e-6;
// A frame's tool axis is vertical when x and y are within this of zero and |z| reaches kAxisZ.
constexpr double kAxisXY = 1e-14;
constexpr double kAxisZ = 0.99999999999999;
// Bisection steps for the bull-nose's lowest point along an inclined move: 2^-60 of the interval.
constexpr int kBisections = 60;
constexpr double kNone = std::numeric_limits<double>::infinity();

// The bull-nose's curved part has a surface while e stays below this.
double bullRimE(const CutSimSweepTool &t) {
  const double arg = t.cornerRadius * t.cornerRadius - kRimArgument;
  return arg > 0 ? std::sqrt(arg) * (1 - 1e-12) : 0.0;
}

// Height of the inner shape at distance d (inside its region), or kNone.
double innerHeight(const CutSimSweepTool &t, double d) {
  switch (t.shape) {
    case SWEEP_SHAPE_FLAT:
      return d <= t.radius ? 0.0 : kNone;
    case SWEEP_SHAPE_BALL: {
      if (d > t.radius) return kNone;
      const double arg = t.radius * t.radius - d * d;
      return arg <= kRimArgument ? t.radius : t.radius - std::sqrt(arg);
    }
    case SWEEP_SHAPE_BULL_NOSE: {
      const double core = t.radius - t.cornerRadius;
      if (d < core) return 0.0;
      const double e = d - core, arg = t.cornerRadius * t.cornerRadius - e * e;
      return arg > kRimArgument ? t.cornerRadius - std::sqrt(arg) : kNone;
    }
    case SWEEP_SHAPE_CONE:
      return d <= t.radius ? t.coneFactor * d : kNone;
    default:
      return kNone;
  }
}

double flankHeight(const CutSimSweepTool &t, double d) {
  if (!t.tapered || d < t.radius || d > t.topRadius) return kNone;
  return t.taperStart + (d - t.radius) / t.taperGrowth;
}

// One cell against the move, in the move's own terms: tip heights z(tau) = zFoot + m tau along
// the path, tau in [lo, hi] measured from the cell's foot point on the path, the cell at
// distance a from the path's line. The lowest tool surface over the cell, or kNone.
struct CellQuery {
  double a2;      // a^2
  double lo, hi;  // tau range of the move
  double m;       // dz per unit XY length
};

// Lowest m tau + k sqrt(a^2 + tau^2) + c over [lo, hi] (a convex function of tau).
double coneMin(const CellQuery &q, double k, double c, double lo, double hi) {
  double tau;
  if (std::fabs(q.m) >= k) {
    tau = q.m > 0 ? lo : hi;
  } else {
    tau = -q.m * std::sqrt(q.a2) / std::sqrt(k * k - q.m * q.m);
    tau = std::clamp(tau, lo, hi);
  }
  return q.m * tau + k * std::sqrt(q.a2 + tau * tau) + c;
}

// Lowest tool surface of the inner shape along [lo, hi] (already within its region).
double innerMin(const CutSimSweepTool &t, const CellQuery &q, double lo, double hi) {
  switch (t.shape) {
    case SWEEP_SHAPE_FLAT:
      return std::min(q.m * lo, q.m * hi);
    case SWEEP_SHAPE_BALL: {
      // The sphere swept along a line of slope m: lowest where tau = -m W / sqrt(1 + m^2).
      const double w2 = t.radius * t.radius - q.a2;
      double tau = -q.m * std::sqrt(std::max(w2, 0.0)) / std::sqrt(1 + q.m * q.m);
      tau = std::clamp(tau, lo, hi);
      const double arg = w2 - tau * tau;
      return q.m * tau + (arg <= kRimArgument ? t.radius : t.radius - std::sqrt(arg));
    }
    case SWEEP_SHAPE_CONE:
      return coneMin(q, t.coneFactor, 0.0, lo, hi);
    case SWEEP_SHAPE_BULL_NOSE: {
      // Convex along the path: bisect on the slope of m tau + f(d(tau)).
      const double core = t.radius - t.cornerRadius;
      auto slope = [&](double tau) {
        const double d = std::sqrt(q.a2 + tau * tau);
        if (d <= core || d <= 0) return q.m;
        const double e = d - core;
        const double root = std::sqrt(std::max(t.cornerRadius * t.cornerRadius - e * e, 1e-300));
        return q.m + e / root * tau / d;
      };
      double tau;
      if (lo == hi || slope(lo) >= 0) {
        tau = lo;
      } else if (slope(hi) <= 0) {
        tau = hi;
      } else {
        double a = lo, b = hi;
        for (int k = 0; k < kBisections && b - a > 0; ++k) {
          const double mid = 0.5 * (a + b);
          (slope(mid) < 0 ? a : b) = mid;
        }
        tau = 0.5 * (a + b);
      }
      return q.m * tau + innerHeight(t, std::sqrt(q.a2 + tau * tau));
    }
    default:
      return kNone;
  }
}

// Radius out to which the inner shape has a surface.
double innerReach(const CutSimSweepTool &t) {
  if (t.shape == SWEEP_SHAPE_BULL_NOSE) return t.radius - t.cornerRadius + bullRimE(t);
  return t.radius;
}

double outerReach(const CutSimSweepTool &t) {
  return (t.tapered ? std::max(t.topRadius, innerReach(t)) : innerReach(t)) * (1 + 1e-9);
}

// Reaches are taken this much wider, relative to their size, so that a cell centre exactly on
// the rim is not lost to rounding.
constexpr double kRimSlack = 1 + 1e-9;

// The lowest tool surface (above the tip at the foot point) over the cell along the move.
double lowestSurface(const CutSimSweepTool &t, const CellQuery &q) {
  double best = kNone;
  // The bull-nose's rim is inside its reach already (no surface where the root's argument is small).
  const double r1 = innerReach(t) * (t.shape == SWEEP_SHAPE_BULL_NOSE ? 1.0 : kRimSlack);
  if (q.a2 <= r1 * r1) {
    const double w = std::sqrt(r1 * r1 - q.a2);
    const double lo = std::max(q.lo, -w), hi = std::min(q.hi, w);
    if (lo <= hi) best = innerMin(t, q, lo, hi);
  }
  const double r2 = t.topRadius * kRimSlack;
  if (t.tapered && q.a2 <= r2 * r2) {
    // The flank, a cone shifted by its start, on either side of the inner region.
    const double w2 = std::sqrt(r2 * r2 - q.a2);
    const double w1 = t.radius * t.radius > q.a2 ? std::sqrt(t.radius * t.radius - q.a2) : 0.0;
    const double k = 1.0 / t.taperGrowth, c = t.taperStart - t.radius * k;
    const double sides[2][2] = {{-w2, -w1}, {w1, w2}};
    for (const auto &p : sides) {
      const double lo = std::max(q.lo, p[0]), hi = std::min(q.hi, p[1]);
      if (lo <= hi) best = std::min(best, coneMin(q, k, c, lo, hi));
    }
  }
  return best;
}

// The y range of the cells on the column x within `reach` of the segment P-Q in XY.
bool columnSpan(double x, const Point3 &p, const Point3 &q, double ux, double uy, double length, double reach,
                double *yLo, double *yHi) {
  double lo = kNone, hi = -kNone;
  for (const Point3 *c : {&p, &q}) {
    const double dx = x - c->x;
    if (dx * dx <= reach * reach) {
      const double w = std::sqrt(reach * reach - dx * dx);
      lo = std::min(lo, c->y - w);
      hi = std::max(hi, c->y + w);
    }
  }
  if (length > 0) {
    // The band: 0 <= (X - P).u <= length and |(X - P).v| <= reach, v = (-uy, ux), X = (x, y).
    double bandLo = -kNone, bandHi = kNone;
    bool empty = false;
    auto limit = [&](double alpha, double beta, double from, double to) {
      // from <= alpha + beta y <= to
      if (std::fabs(beta) < 1e-300) {
        if (alpha < from || alpha > to) empty = true;
        return;
      }
      double y0 = (from - alpha) / beta, y1 = (to - alpha) / beta;
      if (y0 > y1) std::swap(y0, y1);
      bandLo = std::max(bandLo, y0);
      bandHi = std::min(bandHi, y1);
    };
    const double ox = x - p.x;
    limit(ox * ux - p.y * uy, uy, 0.0, length);
    limit(-ox * uy - p.y * ux, ux, -reach, reach);
    if (!empty && bandLo <= bandHi) {
      lo = std::min(lo, bandLo);
      hi = std::max(hi, bandHi);
    }
  }
  if (!(lo <= hi)) return false;
  *yLo = lo;
  *yHi = hi;
  return true;
}

// Cell indexes at or above / at or below a position in cells, kept within what an int64 holds.
constexpr double kIndexLimit = 4e18;
int64_t cellAtOrAbove(double v) { return int64_t(std::clamp(std::ceil(v), -1.0, kIndexLimit)); }
int64_t cellAtOrBelow(double v) { return int64_t(std::clamp(std::floor(v), -1.0, kIndexLimit)); }

bool usableGrid(const GBuff *g) {
  return g && g->heights && g->countX > 0 && g->countY > 0 && int64_t(g->countX) * g->countY <= g->cellCapacity &&
         std::isfinite(g->stepX) && g->stepX > 0 && std::isfinite(g->stepY) && g->stepY > 0 &&
         std::isfinite(g->minX) && std::isfinite(g->minY);
}

void lowerCell(GBuff *g, int64_t k, double surface, int32_t mark, CutSimSweepStats *stats) {
  const double h = g->heights[k];
  const double gap = h - surface;
  if (gap > kLowerGap) {
    g->heights[k] = static_cast<float>(surface);
    if (stats) {
      ++stats->cellsLowered;
      stats->totalDepth += gap;
      stats->maxDepth = std::max(stats->maxDepth, gap);
    }
  } else if (!(std::fabs(gap) <= kLowerGap)) {
    return;
  }
  if (g->cellFlags) g->cellFlags[k] = (g->cellFlags[k] & ~GBUFF_CUT_MARK_MASK) | mark;
}

struct ModuleState {
  CutSimSweepTool tool{};
  bool hasTool = false;
  int feedKind = FEED_CUT;
  CutSimSweepStats stats{};
};

ModuleState &moduleState() {
  static ModuleState state;
  return state;
}

}  // namespace

int CutSimSweepToolOf(const ToolRef *ref, CutSimSweepTool *out) {
  if (!out) return 0;
  *out = CutSimSweepTool{};
  if (!ref || !ref->tool) return 0;
  CutSimSweepTool t{};
  if (ref->kind == TOOL_KIND_MILL) {
    const auto *m = static_cast<const MillTool *>(ref->tool);
    t.radius = m->radius;
    t.cornerRadius = m->cornerRadius;
    switch (m->kind) {
      case MTOOL_FLAT: t.shape = SWEEP_SHAPE_FLAT; break;
      case MTOOL_BALL: t.shape = SWEEP_SHAPE_BALL; break;
      case MTOOL_CORNER_RADIUS: t.shape = SWEEP_SHAPE_BULL_NOSE; break;
      case MTOOL_TAPER_FLAT:
      case MTOOL_TAPER_BALL:
      case MTOOL_TAPER_CORNER_RADIUS:
        t.shape = m->kind == MTOOL_TAPER_FLAT   ? SWEEP_SHAPE_FLAT
                  : m->kind == MTOOL_TAPER_BALL ? SWEEP_SHAPE_BALL
                                                : SWEEP_SHAPE_BULL_NOSE;
        // The tip shape reaches out to where the flank starts.
        if (m->cornerJoinRadius > 0) t.radius = m->cornerJoinRadius;
        // Without growth the flank has no surface.
        t.tapered = std::isfinite(m->taperTan) && m->taperTan > 0 && m->topRadius > t.radius ? 1 : 0;
        t.taperStart = m->cornerJoinHeight;
        t.taperGrowth = m->taperTan;
        t.topRadius = m->topRadius;
        break;
      default: return 0;
    }
  } else if (ref->kind == TOOL_KIND_DRILL) {
    const auto *d = static_cast<const DrillTool *>(ref->tool);
    t.radius = d->radius;
    if (d->kind == DTOOL_DRILL) {
      // The point's cone rises by tan of half the point's complement per unit distance; a point
      // angle outside (0, 180] degrees leaves a flat end.
      t.shape = SWEEP_SHAPE_CONE;
      const double half = (180.0 - d->tipAngle) / 2.0 * std::numbers::pi / 180.0;
      t.coneFactor = d->tipAngle > 0 && d->tipAngle <= 180 ? std::tan(half) : 0.0;
    } else if (d->kind == DTOOL_TAP || d->kind == DTOOL_BORE || d->kind == DTOOL_REVERSE_BORE) {
      t.shape = SWEEP_SHAPE_FLAT;
    } else {
      return 0;
    }
  } else {
    return 0;   // turning tools do not cut the grid
  }
  const bool finite = std::isfinite(t.radius) && t.radius > 0 && std::isfinite(t.cornerRadius) &&
                      std::isfinite(t.coneFactor) && std::isfinite(t.taperStart) && std::isfinite(t.topRadius);
  if (!finite) return 0;
  *out = t;
  return 1;
}

int CutSimSweepToolHeight(const CutSimSweepTool *tool, double d, double *height) {
  if (!tool || !height) return 0;
  const double h = std::min(innerHeight(*tool, d), flankHeight(*tool, d));
  if (h == kNone) return 0;
  *height = h;
  return 1;
}

int CutSimSweepSegmentWith(GBuff *grid, const CutSimSweepTool *tool, int feedKind, const Point3 *start,
                           const Point3 *end, CutSimSweepStats *stats) {
  if (!tool || tool->shape == SWEEP_SHAPE_NONE || !start || !end || !usableGrid(grid)) return 0;
  Point3 p = *start, q = *end;
  if (!std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z)) return 0;
  if (std::min(p.z, q.z) > grid->maxZ) return 0;   // in the air
  const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  const double length = std::hypot(dx, dy);
  const bool moves = length > kMovingXY, climbs = std::fabs(dz) > kMovingZ;
  if (!moves && !climbs) return 0;
  CellQuery base{};
  double ux = 1, uy = 0, zFoot0 = 0;
  if (!moves) {
    p = q;   // a vertical move: the tool at its end
  } else {
    ux = dx / length, uy = dy / length;
    base.m = climbs ? dz / length : 0.0;
    if (!climbs) p.z = q.z = 0.5 * (p.z + q.z);
  }
  zFoot0 = p.z;
  const double segment = moves ? length : 0.0;
  const double reach = outerReach(*tool);
  const int32_t mark = feedKind == FEED_TRANSFER ? GBUFF_CUT_MARK_TRANSFER : GBUFF_CUT_MARK_FEED;
  // A hair wider than the reach, so that rounding never drops a cell on the rim.
  const double span = reach * (1 + 1e-12) + 1e-12;
  const double xLo = std::min(p.x, p.x + ux * segment) - span, xHi = std::max(p.x, p.x + ux * segment) + span;
  const int64_t i0 = std::max<int64_t>(0, cellAtOrAbove((xLo - grid->minX) / grid->stepX));
  const int64_t i1 = std::min<int64_t>(grid->countX - 1, cellAtOrBelow((xHi - grid->minX) / grid->stepX));
  const Point3 qq{p.x + ux * segment, p.y + uy * segment, q.z};
  // Column by column over the capsule; `rise` gives the lowest surface over a cell from its
  // offsets along and across the path.
  auto sweep = [&](auto rise) {
    for (int64_t i = i0; i <= i1; ++i) {
      const double x = grid->minX + double(i) * grid->stepX;
      double yLo = 0, yHi = 0;
      if (!columnSpan(x, p, qq, ux, uy, segment, span, &yLo, &yHi)) continue;
      const int64_t j0 = std::max<int64_t>(0, cellAtOrAbove((yLo - grid->minY) / grid->stepY));
      const int64_t j1 = std::min<int64_t>(grid->countY - 1, cellAtOrBelow((yHi - grid->minY) / grid->stepY));
      if (j0 > j1) continue;
      if (stats) stats->cellsEvaluated += j1 - j0 + 1;
      const double ox = x - p.x;
      const double y0 = grid->minY - p.y;
      const int64_t column = i * grid->countY;
      for (int64_t j = j0; j <= j1; ++j) {
        const double oy = y0 + double(j) * grid->stepY;
        const double along = ox * ux + oy * uy;
        const double across = oy * ux - ox * uy;
        // Without a surface the rise is infinite and the test below fails.
        const double surface = zFoot0 + base.m * along + rise(along, across);
        if (double(grid->heights[column + j]) - surface >= -kLowerGap)
          lowerCell(grid, column + j, surface, mark, stats);
      }
    }
  };
  if (tool->shape == SWEEP_SHAPE_BALL && !tool->tapered) {
    // The common ball end mill, in closed form.
    const double radius = tool->radius, reach2 = (radius * kRimSlack) * (radius * kRimSlack);
    const double m = base.m, lean = 1.0 / std::sqrt(1 + m * m);
    if (m == 0) {
      sweep([=](double along, double across) {
        const double tau = std::clamp(along, 0.0, segment) - along;
        const double d2 = across * across + tau * tau;
        const double arg = std::max(radius * radius - d2, 0.0);
        const double r = arg <= kRimArgument ? radius : radius - std::sqrt(arg);
        return d2 > reach2 ? kNone : r;
      });
    } else {
      sweep([=](double along, double across) {
        const double a2 = across * across;
        const double w2 = reach2 - a2;
        const double w = std::sqrt(std::max(w2, 0.0));
        const double lo = std::max(-along, -w), hi = std::min(segment - along, w);
        const double tau = std::min(std::max(-m * w * lean, lo), hi);
        const double arg = std::max(radius * radius - a2 - tau * tau, 0.0);
        const double r = m * tau + (arg <= kRimArgument ? radius : radius - std::sqrt(arg));
        return w2 >= 0 && lo <= hi ? r : kNone;
      });
    }
  } else {
    sweep([&](double along, double across) {
      CellQuery cell = base;
      cell.a2 = across * across;
      cell.lo = -along;
      cell.hi = segment - along;
      return lowestSurface(*tool, cell);
    });
  }
  return 1;
}

int CutSimSweepMove(SimStepper *stepper) {
  if (!stepper || !stepper->currentOperation || !stepper->currentOperation->data || !stepper->cls) return 0;
  const Mop *op = *static_cast<Mop **>(stepper->currentOperation->data);
  if (!op || !op->tool) return 0;
  CutSimModel *model = stepper->model;
  if (!model || model->kind != CUTSIM_GRID || !model->grid) return 0;
  const ClsList *cls = stepper->cls;
  const double *m = cls->matrix;
  // The tool axis is the frame's third row: tilted and fourth-axis moves, and a tool coming from
  // below, are not cut.
  if (!(std::fabs(m[6]) <= kAxisXY && std::fabs(m[7]) <= kAxisXY && m[8] >= kAxisZ)) return 0;
  ModuleState &state = moduleState();
  state.hasTool = CutSimSweepToolOf(op->tool, &state.tool) != 0;
  state.feedKind = stepper->feedKind;
  // From the list's frame into the grid's: origin + M^T p.
  auto world = [cls, m](const Point3 &p) {
    return Point3{cls->origin[0] + m[0] * p.x + m[3] * p.y + m[6] * p.z,
                  cls->origin[1] + m[1] * p.x + m[4] * p.y + m[7] * p.z,
                  cls->origin[2] + m[2] * p.x + m[5] * p.y + m[8] * p.z};
  };
  const Point3 from = world(stepper->previousPoint), to = world(stepper->currentPoint);
  return CutSimSweepSegment(model->grid, &from, &to);
}

int CutSimSweepSegment(GBuff *grid, const Point3 *start, const Point3 *end) {
  ModuleState &state = moduleState();
  if (!state.hasTool) return 0;
  return CutSimSweepSegmentWith(grid, &state.tool, state.feedKind, start, end, &state.stats);
}

void CutSimResetSweep() { moduleState() = ModuleState{}; }

CutSimSweepStats CutSimSweepGetStats() { return moduleState().stats; }
