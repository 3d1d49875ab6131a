#pragma once
// Lathe drivers' lists stepped into a kit model in tests: the drivers' plane in the lathe's world,
// turning operations over a driver job, and the stock's section read back as (radius, axis) loops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "support/kit_bridge.h"
#include "support/turn_driver.h"

namespace testsupport {

// The drivers' plane (x along the axis, y the radius) in the lathe's world (z the axis, x the
// radius): list x -> world z, list y -> world x, list z -> world y.
inline constexpr double kTurningFrame[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};

using SectionLoops = std::vector<std::vector<std::pair<double, double>>>;

// The loops of a section list in (x, z) points: the radius (signed, both sides of the axis) and
// the axis. Loops of fewer than three points are dropped.
inline SectionLoops loopsOf(TraceList list) {
  SectionLoops loops;
  for (auto *n = static_cast<TraceListNode *>(list); n; n = n->next == list ? nullptr : n->next) {
    std::vector<std::pair<double, double>> loop;
    const auto *first = static_cast<RingNode *>(n->trace->used);
    for (const RingNode *r = first; r; r = r->next == first ? nullptr : r->next) {
      const auto *p = static_cast<const TracePoint *>(r->data);
      loop.push_back({p->x, p->z});
    }
    if (loop.size() > 2) loops.push_back(loop);
  }
  return loops;
}

// The section of the kit's stock in the XZ plane.
inline SectionLoops sectionOf(const KitModel *kit) {
  TraceList list = nullptr;
  const Point3 origin{0, 0, 0}, normal{0, 1, 0};
  EXPECT_EQ(MWInterfaceSliceProfile(&origin, &normal, kit, &list), ST_OK);
  SectionLoops loops = loopsOf(list);
  traceFreeList(&list);
  return loops;
}

// The largest radius at which the line z = const crosses the loops' edges; -1 when none does.
inline double outerRadiusAt(const SectionLoops &loops, double z) {
  double best = -1;
  for (const auto &loop : loops)
    for (size_t i = 0; i < loop.size(); ++i) {
      const auto &a = loop[i], &b = loop[(i + 1) % loop.size()];
      if ((a.second - z) * (b.second - z) > 0 || a.second == b.second) continue;
      const double t = (z - a.second) / (b.second - a.second);
      best = std::max(best, a.first + t * (b.first - a.first));
    }
  return best;
}

// A turning operation of the job's list, put into the lathe's world; the reference owns the tool.
inline Mop *operationOf(int type, TurnTool *tool, DriverJob &job, ToolRef **ref) {
  std::memcpy(job.cls->matrix, kTurningFrame, sizeof kTurningFrame);
  *ref = turnRef(tool);
  return turnOp(type, *ref, job.cut, job.cls);
}

}  // namespace testsupport
