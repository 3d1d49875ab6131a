/*
 * Turns each rectangle into a closed ring of points, gathers the rings in one list, then makes
 * nest records from that list and builds them into a tree.
 */
#pragma once
// Axis-parallel rectangles at z 0 built into a nesting tree (outer regions, holes, islands).

#include <gtest/gtest.h>

#include <vector>

#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace testsupport {

struct Rect {
  double x0, y0, x1, y1;
};

// Owns the rectangles' traces and their nesting tree.
struct RectNest {
  TraceList traces = nullptr;
  BsList nest = nullptr;
  explicit RectNest(const std::vector<Rect> &rects) {
    for (const Rect &q : rects) {
      Trace *t = nullptr;
      EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
      // The first corner is repeated to close the loop: {0, 0, 4, 2} gives (0,0), (4,0), (4,2),
      // (0,2), (0,0).
      const double xy[5][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}, {q.x0, q.y0}};
      for (const auto &p : xy) {
        TracePoint r{};
        r.x = p[0];
        r.y = p[1];
        EXPECT_EQ(ringAppend(t, &r), ST_OK);
      }
      TraceListNode *node = nullptr;
      EXPECT_EQ(traceListCreateNode(t, &node), ST_OK);
      EXPECT_EQ(bslistAppend(node, &traces), ST_OK);
    }
    EXPECT_EQ(tracenestCreateNodes(&traces, &nest), ST_OK);
    EXPECT_EQ(tracenestBuild(&nest), ST_OK);
  }
  ~RectNest() {
    traceFreeNestTree(&nest);
    traceFreeList(&traces);
  }
  // A copy would hold the same two pointers, and its destructor would free them a second time.
  RectNest(const RectNest &) = delete;
  RectNest &operator=(const RectNest &) = delete;
};

}  // namespace testsupport
