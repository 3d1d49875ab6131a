// Hole pocketing of a round hole of diameter 10 with a tool of diameter 2: the helix descends by
// its pitch per turn, every level's floor is swept out to the wall and never beyond it, and the
// helices and spirals are framed for the post-processor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/status.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/Path2.h"
#include "milling/path.h"
#include "support/cls_build.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/trace_build.h"
#include "trace/trace_arc.h"

namespace {

using testsupport::setField;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 1.0;
constexpr double kHoleRadius = 5.0;
const Point3 kCentre{5, 5, 0};

double fromCentre(const Point3 &p) { return std::hypot(p.x - kCentre.x, p.y - kCentre.y); }

// The cutting moves with arcs (a CIRCLE record before the end point) sampled every 1/32 turn; the
// circles of HELIX and SPIRAL framing describe the framed pass, not one move.
std::vector<testsupport::PathMove> sampledCuts(const ClsList *list) {
  std::vector<testsupport::PathMove> out;
  auto *head = static_cast<const ClsRecord *>(list->records);
  if (!head) return out;
  int motion = 0;
  const ClsCircle *arc = nullptr;
  bool framed = false;
  Point3 last{};
  const ClsRecord *r = head;
  do {
    if (r->type == CLS_MOTION) motion = r->motion;
    if (r->type == CLS_POST_WORD) {
      const auto *w = static_cast<const ClsPostWord *>(r->payload);
      if (!std::strcmp(w->major, "HELIX") || !std::strcmp(w->major, "SPIRAL")) framed = !std::strcmp(w->minor, "START");
    }
    if (r->type == CLS_CIRCLE && !framed) arc = static_cast<const ClsCircle *>(r->payload);
    if (r->type == CLS_GOTO) {
      const auto *g = static_cast<const ClsGoto *>(r->payload);
      const Point3 p{g->x, g->y, g->z};
      if (arc && motion == MOTION_CUT) {
        const double cx = arc->centre[0], cy = arc->centre[1];
        const double a0 = std::atan2(last.y - cy, last.x - cx), a1 = std::atan2(p.y - cy, p.x - cx);
        double sweep = a1 - a0;
        if (arc->axis[2] > 0) while (sweep <= 1e-9) sweep += 2 * kPi;
        if (arc->axis[2] < 0) while (sweep >= -1e-9) sweep -= 2 * kPi;
        const int n = std::max(2, int(std::fabs(sweep) / (2 * kPi) * 32));
        for (int i = 1; i < n; ++i) {
          const double a = a0 + sweep * i / n;
          out.push_back({motion, Point3{cx + arc->radius * std::cos(a), cy + arc->radius * std::sin(a), p.z}});
        }
      }
      if (motion == MOTION_CUT) out.push_back({motion, p});
      arc = nullptr;
      last = p;
    }
    r = r->next;
  } while (r != head);
  return out;
}

// Heights at which many cuts lie: the levels.
std::set<long> flatLevels(const std::vector<testsupport::PathMove> &cuts) {
  std::map<long, int> count;
  for (const auto &m : cuts) ++count[std::lround(m.p.z * 1000)];
  std::set<long> out;
  for (const auto &[z, n] : count)
    if (n >= 10) out.insert(z);
  return out;
}

struct HoleJob {
  testsupport::MillToolPtr tool = testsupport::standardMillTool(2 * kRadius, 0.0);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  testsupport::OwnedCls list;
  TraceList holes = nullptr;

  HoleJob() {
    setField(&cut, 8, 0.01);
    setField(&cut, 16, 0.01);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, 1.0);           // stepover
    setField(&cut, 300, int32_t(0));   // by the number of levels
    setField(&cut, 320, int32_t(2));
    setField(&cut, 792, 4.0);          // depth
    setField(&cut, 800, 2 * kHoleRadius);
    setField(&engRet, 152, 1.0);       // approach distance
    setField(&engRet, 192, int32_t(1));
    setField(&engRet, 208, 0.5);       // pitch
    setField(&engRet, 216, 2.0);       // helix diameter
    clearance.mode = 3;
    clearance.absolute = 5;
    Trace *circle = nullptr;
    const Point3 x{1, 0, 0}, n{0, 0, 1};
    EXPECT_EQ(traceCreateCircle(&kCentre, kHoleRadius, &x, &n, &circle), ST_OK);
    EXPECT_EQ(traceListAppendTrace(circle, &holes), ST_OK);
  }
  ~HoleJob() { traceFreeList(&holes); }
  int run() {
    return Path2HolePocketing(nullptr, nullptr, nullptr, tool.get(), &cut, &engRet, &clearance, holes, list.list);
  }
  std::vector<testsupport::PathMove> cuts() const {
    std::vector<testsupport::PathMove> out;
    for (const auto &m : testsupport::pathMoves(list.list))
      if (m.motion == MOTION_CUT) out.push_back(m);
    return out;
  }
  // The records of the framing: post words, HELIX and SPIRAL values.
  std::vector<std::string> framing() const {
    std::vector<std::string> out;
    auto *head = static_cast<const ClsRecord *>(list.list->records);
    const ClsRecord *r = head;
    if (r) do {
        char text[96];
        if (r->type == CLS_POST_WORD) {
          const auto *w = static_cast<const ClsPostWord *>(r->payload);
          out.push_back(std::string(w->major) + "/" + w->minor);
        } else if (r->type == CLS_HELIX) {
          const auto *h = static_cast<const ClsHelix *>(r->payload);
          std::snprintf(text, sizeof text, "helix %.3f %.3f", h->helixA, h->helixB);
          out.push_back(text);
        } else if (r->type == CLS_SPIRAL) {
          const auto *s = static_cast<const ClsSpiral *>(r->payload);
          std::snprintf(text, sizeof text, "spiral %.3f %.3f", s->spiralA, s->spiralB);
          out.push_back(text);
        }
        r = r->next;
      } while (r != head);
    return out;
  }
};

// The largest distance from a point of the floor at z (no nearer the centre than `inner`) to the
// cuts at that height.
double largestGap(const std::vector<testsupport::PathMove> &moves, double z, double inner) {
  std::vector<std::pair<Point3, Point3>> segments;
  for (size_t i = 0; i + 1 < moves.size(); ++i)
    if (std::fabs(moves[i].p.z - z) < 1e-6 && std::fabs(moves[i + 1].p.z - z) < 1e-6)
      segments.push_back({moves[i].p, moves[i + 1].p});
  double worst = 0;
  for (double x = 0; x <= 10; x += 0.2)
    for (double y = 0; y <= 10; y += 0.2) {
      const Point3 p{x, y, z};
      if (fromCentre(p) > kHoleRadius || fromCentre(p) < inner) continue;
      double best = 1e9;
      for (const auto &[a, b] : segments) {
        const double ux = b.x - a.x, uy = b.y - a.y, l2 = ux * ux + uy * uy;
        const double t = std::clamp(l2 > 0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy) / l2 : 0.0, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * ux - p.x, a.y + t * uy - p.y));
      }
      worst = std::max(worst, best);
    }
  return worst;
}

TEST(Path2HolePocketing, LevelsSweptToTheWallWithoutPassingIt) {
  const struct {
    const char *name;
    int stepdownType, count;
    double distance;
    std::vector<double> levels;
  } cases[] = {
      {"two levels", 0, 2, 0, {-2, -4}},
      {"by a distance of 1.5: three levels reach the bottom", 1, 0, 1.5, {-4.0 / 3, -8.0 / 3, -4}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HoleJob job;
    setField(&job.cut, 300, int32_t(c.stepdownType));
    setField(&job.cut, 320, int32_t(c.count));
    setField(&job.cut, 304, c.distance);
    ASSERT_EQ(job.run(), ST_OK);
    const auto cuts = sampledCuts(job.list.list);
    ASSERT_GT(cuts.size(), 50u);
    for (const auto &m : cuts) {
      EXPECT_LE(fromCentre(m.p), kHoleRadius - kRadius + 0.01) << m.p.x << " " << m.p.y << " " << m.p.z;
      EXPECT_LE(m.p.z, 1.0 + 1e-9);
      EXPECT_GE(m.p.z, -4.0 - 1e-9);
    }
    std::set<long> expected;
    for (const double z : c.levels) expected.insert(std::lround(z * 1000));
    EXPECT_EQ(flatLevels(cuts), expected);
    for (const double z : c.levels) {
      // Above the bottom the helix's last turn, not the floor passes, cuts round the centre (at
      // most a pitch high); at the bottom the tool returns to the centre.
      EXPECT_LE(largestGap(cuts, z, z > -4 + 1e-9 ? 1.0 : 0.0), kRadius + 0.02) << "level " << z;
      // The circle at the wall.
      double widest = 0;
      for (const auto &m : cuts)
        if (std::fabs(m.p.z - z) < 1e-6) widest = std::max(widest, fromCentre(m.p));
      EXPECT_NEAR(widest, kHoleRadius - kRadius, 0.01) << "level " << z;
    }
  }
}

// The first helix runs from the approach height (1 above the top) down to the first level by 0.5
// a turn on its diameter; each level is framed as helix, then spiral.
TEST(Path2HolePocketing, HelixPitchAndFraming) {
  HoleJob job;
  ASSERT_EQ(job.run(), ST_OK);
  const std::vector<std::string> words = job.framing();
  const std::vector<std::string> expected{"HELIX/START", "helix 0.500 3.000", "HELIX/END",  "SPIRAL/START",
                                          "spiral 1.000 3.000", "SPIRAL/END", "HELIX/START", "helix 0.500 2.000",
                                          "HELIX/END", "SPIRAL/START", "spiral 1.000 3.000", "SPIRAL/END"};
  std::vector<std::string> framing;
  for (const auto &w : words)
    if (w.rfind("HELIX", 0) == 0 || w.rfind("SPIRAL", 0) == 0 || w.rfind("helix", 0) == 0 || w.rfind("spiral", 0) == 0)
      framing.push_back(w);
  EXPECT_EQ(framing, expected);
  // The first helix: on the helix circle, down by the pitch per turn.
  const auto cuts = job.cuts();
  double turned = 0, dropped = 0;
  size_t i = 0;
  while (i < cuts.size() && std::fabs(fromCentre(cuts[i].p) - 1.0) > 0.01) ++i;
  ASSERT_LT(i, cuts.size());
  for (; i + 1 < cuts.size() && cuts[i + 1].p.z < cuts[i].p.z - 1e-9; ++i) {
    EXPECT_NEAR(fromCentre(cuts[i + 1].p), 1.0, 0.01);
    const double a0 = std::atan2(cuts[i].p.y - 5, cuts[i].p.x - 5), a1 = std::atan2(cuts[i + 1].p.y - 5, cuts[i + 1].p.x - 5);
    turned += std::fabs(std::remainder(a1 - a0, 2 * kPi));
    dropped += cuts[i].p.z - cuts[i + 1].p.z;
  }
  EXPECT_NEAR(dropped, 3.0, 0.01);
  EXPECT_NEAR(turned / (2 * kPi) * 0.5, 3.0, 0.05);

  HoleJob rounded;
  setField(&rounded.cut, 380, int32_t(1));
  ASSERT_EQ(rounded.run(), ST_OK);
  for (const auto &w : rounded.framing()) EXPECT_TRUE(w.rfind("HELIX", 0) && w.rfind("SPIRAL", 0)) << w;
  EXPECT_EQ(rounded.cuts().size(), cuts.size());
}

// A helix as wide as the clearing diameter: one level, no spiral, the circle at the wall.
TEST(Path2HolePocketing, HelixAsWideAsTheHoleMakesOneLevel) {
  HoleJob job;
  setField(&job.engRet, 216, 2 * (kHoleRadius - kRadius));
  ASSERT_EQ(job.run(), ST_OK);
  const auto cuts = sampledCuts(job.list.list);
  for (const auto &m : cuts) EXPECT_LE(fromCentre(m.p), kHoleRadius - kRadius + 0.01);
  EXPECT_EQ(flatLevels(cuts), std::set<long>{-4000});
  for (const auto &w : job.framing()) EXPECT_NE(w, "SPIRAL/START");
}

TEST(Path2HolePocketing, RefusesBadParameters) {
  const struct {
    const char *name;
    size_t offset;
    bool engRet, isInt;
    double value;
    int status;
  } cases[] = {
      {"no levels", 320, false, true, 0, ST_BAD_ARGS},
      {"a negative level count", 320, false, true, -2, ST_BAD_ARGS},
      {"a negative depth", 792, false, false, -4, PATH2_ST_BAD_DEPTH},
      {"no depth", 792, false, false, 0, PATH2_ST_BAD_DEPTH},
      {"a tool as wide as the hole", 800, false, false, 2, PATH2_ST_TOOL_TOO_LARGE},
      {"no stepover", 72, false, false, 0, PATH_ST_BAD_STEPOVER},
      {"no pitch", 208, true, false, 0, PATH2_ST_BAD_HELIX},
      {"no tolerance", 8, false, false, 0, ST_BAD_TOLERANCE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HoleJob job;
    if (c.name == std::string("no tolerance")) setField(&job.cut, 16, 0.0);
    void *block = c.engRet ? static_cast<void *>(&job.engRet) : static_cast<void *>(&job.cut);
    if (c.isInt)
      setField(static_cast<unsigned char *>(block), c.offset, int32_t(c.value));
    else
      setField(static_cast<unsigned char *>(block), c.offset, c.value);
    job.list.motion(MOTION_CUT).at(1, 1, 1);
    EXPECT_EQ(job.run(), c.status);
    EXPECT_TRUE(testsupport::pathMoves(job.list.list).empty());
  }
  // By a distance or a percent of 0.
  for (const int type : {1, 2}) {
    HoleJob job;
    setField(&job.cut, 300, int32_t(type));
    EXPECT_EQ(job.run(), ST_BAD_ARGS) << "step-down type " << type;
  }
}

}  // namespace
