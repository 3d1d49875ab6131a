#pragma once
// An independent judge of milling toolpaths over a part given as triangles: every move of a
// cutter-location list is sampled along its length and the tool placed there is tested against
// the part. Balls by the exact distance from their centre to the triangles; other cutters by the
// drop oracle's highest touching tip. Shares no code with the drops or the pass output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "support/drop_oracle.h"
#include "support/proj_part.h"

namespace testsupport {

class PartJudge {
public:
  PartJudge(const std::vector<Triangle3> &triangles, const MillTool &tool)
      : triangles_(triangles), envelope_(CutterEnvelope::of(tool)), ball_(tool.kind == MTOOL_BALL),
        radius_(tool.radius) {
    reach_ = envelope_.reach();
    for (const Triangle3 &t : triangles_) {
      boxes_.push_back({std::min({t[0].x, t[1].x, t[2].x}), std::min({t[0].y, t[1].y, t[2].y}),
                        std::max({t[0].x, t[1].x, t[2].x}), std::max({t[0].y, t[1].y, t[2].y})});
      topZ_.push_back(std::max({t[0].z, t[1].z, t[2].z}));
    }
  }

  // How far the tool with its tip at p reaches into the part, when that is more than `allowance`
  // (0 otherwise). For a ball the depth below its radius of the nearest triangle; otherwise the
  // highest touching tip above p.z. The tip is the tool's lowest point, so triangles that stay
  // below p.z + allowance cannot reach further and are passed over.
  double depth(const Point3 &p, double allowance = 0) const {
    double worst = 0;
    if (ball_) {
      const Point3 centre{p.x, p.y, p.z + radius_};
      for (size_t i = 0; i < triangles_.size(); ++i) {
        if (!near(i, p) || topZ_[i] <= p.z + allowance) continue;
        const Triangle3 &t = triangles_[i];
        worst = std::max(worst, radius_ - pointTriangleDistance(centre, t[0], t[1], t[2]));
      }
      return worst;
    }
    const double tip = highestTip(p, p.z + allowance, p.z + allowance + 1e-12);
    return tip == kNoTip ? 0.0 : std::max(0.0, tip - p.z);
  }

  // The gap between the tool at p and the part when it is at most `limit` (infinite otherwise):
  // for a ball the distance of the nearest triangle beyond its radius; otherwise p.z above the
  // highest touching tip.
  double gap(const Point3 &p, double limit) const {
    if (ball_) {
      double best = std::numeric_limits<double>::infinity();
      const Point3 centre{p.x, p.y, p.z + radius_};
      for (size_t i = 0; i < triangles_.size(); ++i) {
        if (!near(i, p) || topZ_[i] < p.z - limit) continue;
        const Triangle3 &t = triangles_[i];
        best = std::min(best, pointTriangleDistance(centre, t[0], t[1], t[2]) - radius_);
      }
      return best;
    }
    const double tip = highestTip(p, p.z - limit, p.z - limit);
    return tip == kNoTip ? std::numeric_limits<double>::infinity() : p.z - tip;
  }

  // The highest touching tip over the triangles that can reach above `floor`. The tip over a
  // triangle is at most its top less the tool's height at the triangle's nearest XY distance
  // from the axis, exactly that for a horizontal triangle; the others go to the oracle, highest
  // bound first, until no bound beats the best tip found.
  // Stops early once a tip reaches `enough`.
  double highestTip(const Point3 &p, double floor, double enough = std::numeric_limits<double>::infinity()) const {
    std::vector<std::pair<double, size_t>> bounds;
    for (size_t i = 0; i < triangles_.size(); ++i) {
      if (!near(i, p) || topZ_[i] < floor) continue;
      const double d = xyDistance(p, triangles_[i]);
      if (d > reach_) continue;
      const double bound = topZ_[i] - envelope_.height(d);
      if (bound >= floor) bounds.push_back({bound, i});
    }
    std::sort(bounds.begin(), bounds.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    double best = kNoTip;
    for (const auto &[bound, i] : bounds) {
      if (bound <= best || best >= enough) break;
      const Triangle3 &tr = triangles_[i];
      if (tr[0].z == tr[1].z && tr[1].z == tr[2].z) {
        best = std::max(best, bound);
        continue;
      }
      const Point3 t[3] = {tr[0], tr[1], tr[2]};
      best = std::max(best, triangleTip(envelope_, p.x, p.y, t, 24));
    }
    return best;
  }

private:
  // XY distance from the axis through p to the triangle (0 inside it).
  static double xyDistance(const Point3 &p, const Triangle3 &t) {
    auto cross = [](const Point3 &a, const Point3 &b, const Point3 &q) {
      return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    };
    const double c0 = cross(t[0], t[1], p), c1 = cross(t[1], t[2], p), c2 = cross(t[2], t[0], p);
    if ((c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0)) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
      const Point3 &a = t[k], &b = t[(k + 1) % 3];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double f = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(p.x - a.x - f * dx, p.y - a.y - f * dy));
    }
    return best;
  }
  bool near(size_t i, const Point3 &p) const {
    const auto &b = boxes_[i];
    return p.x >= b[0] - reach_ && p.x <= b[2] + reach_ && p.y >= b[1] - reach_ && p.y <= b[3] + reach_;
  }
  std::vector<Triangle3> triangles_;
  std::vector<std::array<double, 4>> boxes_;
  std::vector<double> topZ_;
  CutterEnvelope envelope_;
  bool ball_;
  double radius_;
  double reach_ = 0;
};

// The point records of a list with the motion type in force at each.
struct PathMove {
  int motion;
  Point3 p;
};

inline std::vector<PathMove> pathMoves(const ClsList *list) {
  std::vector<PathMove> out;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return out;
  int motion = 0;
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_MOTION) motion = r->motion;
    if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      out.push_back({motion, Point3{g->x, g->y, g->z}});
    }
    r = r->next;
  } while (r != head);
  return out;
}

// Every move sampled at most `spacing` apart: no sample reaches into the part by more than
// `allowance`. Returns the deepest reach found (for messages).
inline double expectNoGouge(const PartJudge &judge, const std::vector<PathMove> &moves, double spacing,
                            double allowance) {
  double worst = 0;
  int reported = 0;
  for (size_t i = 0; i + 1 < moves.size(); ++i) {
    const Point3 a = moves[i].p, b = moves[i + 1].p;
    const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    const int n = std::max(1, int(std::ceil(length / spacing)));
    for (int k = (i == 0 ? 0 : 1); k <= n; ++k) {
      const double f = double(k) / n;
      const Point3 q{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
      const double d = judge.depth(q, allowance);
      worst = std::max(worst, d);
      if (d > allowance && reported++ < 5)
        ADD_FAILURE() << "move " << i << " (motion " << moves[i + 1].motion << ") reaches " << d << " into the part at "
                      << q.x << " " << q.y << " " << q.z;
    }
  }
  return worst;
}

}  // namespace testsupport
