/*
 * Turns a height grid into triangles, for the shaded display or as STL text. Both outputs share
 * walkBlocks, which covers the range in blocks of two by two cells, uses fewer triangles where
 * GbuffTri_FlyIsFlat allows, and passes them to a callback that can stop the walk. The grid is
 * only read, except by GbuffTri_FlySetDecimation, which stores the decimation values and a
 * triangle budget.
 */
#include "simulation/GbuffTri_Fly.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "core/bs.h"
#include "core/status.h"
#include "host/host.h"
#include "simulation/GBUFF.h"
#include "trace/TraceUncut.h"

namespace {

// The simulation display's own decimation, by which the triangle budget is counted.
constexpr int64_t kSimulationDisplayDecimation = 1;
// Heights within this of the base count as base in the drawing.
constexpr double kDrawBaseGap = 1e-6;
// A marked corner must lie this far below the unmarked ones to colour the triangle.
constexpr double kColourDrop = 0.001;
// The STL text is handed to the writer in chunks of about this size.
constexpr size_t kStlChunk = size_t(1) << 20;

// A grid point copied out with its cell flags, which are 0 when the grid has no flag array.
struct Vertex {
  Point3 p;
  int32_t flags;
};

Vertex vertexAt(const GBuff *g, int64_t i, int64_t j) {
  const int64_t k = j + i * g->countY;
  // Adding 0.0 turns a negative zero into zero.
  return {{g->minX + double(i) * g->stepX + 0.0, g->minY + double(j) * g->stepY + 0.0, double(g->heights[k]) + 0.0},
          g->cellFlags ? g->cellFlags[k] : 0};
}

// Orders the corners so that the triangle's normal points up (counter-clockwise seen from above).
void orderUp(const Vertex *&a, const Vertex *&b, const Vertex *&c) {
  // Twice the signed area in XY. For (0,0), (0,1), (1,0) it is -1, so the last two corners trade
  // places.
  const double cross = (b->p.x - a->p.x) * (c->p.y - a->p.y) - (b->p.y - a->p.y) * (c->p.x - a->p.x);
  if (cross < 0) std::swap(b, c);
}

// Walks the blocks of the range and hands each triangle (corners ordered up) to `emit`; stops
// when it returns false.
template <class Emit>
void walkBlocks(const GBuff *g, int firstX, int lastX, int firstY, int lastY, Emit emit) {
  // A block needs two whole cells each way: indices 0 to 6 give centre columns 1, 3 and 5, while 0
  // to 5 give only 1 and 3 and leave the last strip out.
  const int64_t x0 = std::max(firstX, 0), x1 = std::min<int64_t>(lastX, int64_t(g->countX) - 1);
  const int64_t y0 = std::max(firstY, 0), y1 = std::min<int64_t>(lastY, int64_t(g->countY) - 1);
  for (int64_t a = x0 + 1; a < x1; a += 2) {
    for (int64_t c = y0; c + 1 < y1; c += 2) {
      const Vertex NW = vertexAt(g, a - 1, c + 2), N = vertexAt(g, a, c + 2), NE = vertexAt(g, a + 1, c + 2);
      const Vertex W = vertexAt(g, a - 1, c + 1), M = vertexAt(g, a, c + 1), E = vertexAt(g, a + 1, c + 1);
      const Vertex SW = vertexAt(g, a - 1, c), S = vertexAt(g, a, c), SE = vertexAt(g, a + 1, c);
      auto flat = [g](const Vertex &p, const Vertex &q, const Vertex &r) {
        return GbuffTri_FlyIsFlat(g, float(p.p.z), float(q.p.z), float(r.p.z)) != 0;
      };
      auto tri = [&emit](const Vertex &p, const Vertex &q, const Vertex &r) {
        const Vertex *pa = &p, *pb = &q, *pc = &r;
        orderUp(pa, pb, pc);
        return emit(*pa, *pb, *pc);
      };
      bool go = true;
      // The full eight triangles around M. The && chain stops at the first refusal, so emit is not
      // called again after it returns false.
      auto fan = [&] {
        go = tri(NW, M, N) && tri(NW, M, W) && tri(N, E, NE) && tri(N, E, M) && tri(W, S, M) && tri(W, S, SW) &&
             tri(M, SE, E) && tri(M, SE, S);
      };
      // With all four sides flat, a flat diagonal through M lets two triangles replace eight. A
      // bump at M alone fails both diagonal tests and gets the full fan.
      if (flat(NW, N, NE) && flat(NE, E, SE) && flat(SW, S, SE) && flat(NW, W, SW)) {
        if (flat(NW, M, SE))
          go = tri(NW, SE, NE) && tri(NW, SE, SW);
        else if (flat(SW, M, NE))
          go = tri(SW, NE, NW) && tri(SW, NE, SE);
        else
          fan();
      } else if (flat(W, M, E)) {
        // The flat middle row splits the block into an upper and a lower half, and each is
        // simplified by its own outer side: two triangles when that is flat, four when not.
        if (flat(NW, N, NE))
          go = tri(NW, E, NE) && tri(NW, E, W);
        else
          go = tri(NW, M, N) && tri(NW, M, W) && tri(N, E, NE) && tri(N, E, M);
        if (go) {
          if (flat(SW, S, SE))
            go = tri(W, SE, E) && tri(W, SE, SW);
          else
            go = tri(W, S, M) && tri(W, S, SW) && tri(M, SE, E) && tri(M, SE, S);
        }
      } else {
        // The middle column is never tested, so a block that is straight only along N, M, S comes
        // here too.
        fan();
      }
      if (!go) return;
    }
  }
}

int cutMarkOf(int32_t flags) {
  const int32_t mark = flags & GBUFF_CUT_MARK_MASK;
  return mark == GBUFF_CUT_MARK_FEED ? 1 : mark == GBUFF_CUT_MARK_TRANSFER ? 2 : 0;
}

// printf's "%e" (six digits after the point) in the C locale, whatever the process locale.
void appendNumber(std::string &out, double v) {
  // Six decimals need at most 14 characters, sign and three-digit exponent included, so the
  // conversion cannot run out of room.
  char buf[40];
  const auto result = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
  out.append(buf, result.ptr);
}

void appendTriple(std::string &out, const char *prefix, const Point3 &p) {
  out += prefix;
  appendNumber(out, p.x);
  out += ' ';
  appendNumber(out, p.y);
  out += ' ';
  appendNumber(out, p.z);
  out += '\n';
}

}  // namespace

// Zero selects the defaults 1 and 3. The budget does not depend on a or b: it is eight triangles
// for each two by two block, so 101 by 51 points give 50 * 25 * 8 = 10000.
int GbuffTri_FlySetDecimation(GBuff *grid, int a, int b) {
  if (!grid) return STATUS_ERR(ST_BAD_ARGS);
  grid->decimation = a == 0 ? 1 : a;
  grid->decimation2 = b == 0 ? 3 : b;
  const int64_t d = 2 * kSimulationDisplayDecimation;
  const int64_t budget = ((int64_t(grid->countX) - 1) / d) * ((int64_t(grid->countY) - 1) / d) * 8;
  grid->triangleBudget = int32_t(std::clamp<int64_t>(budget, 0, INT_MAX));
  return ST_OK;
}

// Tests the second difference with b as the middle height, so an even slope counts as flat. At
// tolerance 0.5 the limit is 0.05: heights 1, 2, 3.02 differ by 0.02 and pass. At tolerance 0
// nothing is flat, not even a level row.
int GbuffTri_FlyIsFlat(const GBuff *grid, float a, float b, float d) {
  const double second = (double(b) - double(a)) - (double(d) - double(b));
  return std::fabs(second) < 0.1 * grid->tolerance ? 1 : 0;
}

// A single transfer mark decides the colour at once, whatever the heights. For feed marks, three
// suffice; with two, one of them must lie below the free corner; a lone one must lie below both
// others. Example: a lone mark at 4.998 beside 5 and 5 gives 1, beside 5 and 4.9985 it gives 0.
int GbuffTri_FlySelectColor(const int32_t flags[3], const double heights[3]) {
  int marks[3], marked = 0;
  for (int k = 0; k < 3; ++k) {
    marks[k] = cutMarkOf(flags[k]);
    if (marks[k] == 2) return 2;
    marked += marks[k] != 0;
  }
  if (marked == 3) return 1;
  if (marked == 2) {
    const int free = marks[0] ? (marks[1] ? 2 : 1) : 0;
    for (int k = 0; k < 3; ++k)
      if (k != free && heights[k] < heights[free] - kColourDrop) return 1;
    return 0;
  }
  if (marked == 1) {
    const int m = marks[0] ? 0 : marks[1] ? 1 : 2;
    for (int k = 0; k < 3; ++k)
      if (k != m && !(heights[m] < heights[k] - kColourDrop)) return 0;
    return 1;
  }
  return 0;
}

void GbuffTri_FlyDraw(const GBuff *grid, int firstX, int lastX, int firstY, int lastY) {
  if (!grid || !grid->heights) return;
  const double base = grid->baseZ;
  walkBlocks(grid, firstX, lastX, firstY, lastY, [base](const Vertex &a, const Vertex &b, const Vertex &c) {
    const Vertex *v[3] = {&a, &b, &c};
    if (a.p.z < base + kDrawBaseGap && b.p.z < base + kDrawBaseGap && c.p.z < base + kDrawBaseGap) return true;
    const bool allAbove = a.p.z >= base + kDrawBaseGap && b.p.z >= base + kDrawBaseGap && c.p.z >= base + kDrawBaseGap;
    Point3 p[3];
    int32_t flags[3];
    double heights[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = v[k]->p;
      flags[k] = v[k]->flags;
      // Taken before the corner is raised to the base, so the colour is chosen from the true
      // heights.
      heights[k] = v[k]->p.z;
      if (p[k].z < base) p[k].z = base;
    }
    displaySelectGridColor(GbuffTri_FlySelectColor(flags, heights));
    displayDrawShadedTriangle(&p[0], &p[1], &p[2]);
    // The swapped corner order turns the face over. A triangle with some corners at the base gets
    // its top but no bottom.
    if (allAbove) {
      // The bottom under it, facing down.
      for (Point3 &q : p) q.z = base;
      displaySelectGridColor(0);
      displayDrawShadedTriangle(&p[0], &p[2], &p[1]);
    }
    return true;
  });
}

int GbuffTri_FlyWriteStl(SafeWriter *file, const GBuff *grid, int firstX, int lastX, int firstY, int lastY) {
  if (!file || !grid || !grid->heights) return STATUS_ERR(ST_BAD_ARGS);
  std::string text = "SOLID\n";
  // The margin holds the facet that carries the text past the chunk size, so the buffer need not
  // grow.
  text.reserve(kStlChunk + 4096);
  int status = ST_OK;
  const double base = grid->baseZ;
  walkBlocks(grid, firstX, lastX, firstY, lastY, [&](const Vertex &a, const Vertex &b, const Vertex &c) {
    if (a.p.z <= base && b.p.z <= base && c.p.z <= base) return true;
    Point3 n;
    // A triangle without a usable normal is left out and the walk goes on.
    if (!TraceUncutTriangleNormal(&a.p, &b.p, &c.p, &n)) return true;
    appendTriple(text, "  FACET NORMAL ", Point3{n.x + 0.0, n.y + 0.0, n.z + 0.0});
    text += "    OUTER LOOP\n";
    appendTriple(text, "      VERTEX   ", a.p);
    appendTriple(text, "      VERTEX   ", b.p);
    appendTriple(text, "      VERTEX   ", c.p);
    text += "    ENDLOOP\n  ENDFACET\n";
    // Flushed only after a complete facet. A failed write ends the walk through the return below.
    if (text.size() >= kStlChunk) {
      status = binWriteBytes(file, text.data(), text.size());
      text.clear();
    }
    return status == ST_OK;
  });
  // After a failed write the closing line is not attempted. The file stays open for the caller.
  if (status != ST_OK) return status;
  text += "ENDSOLID\n";
  return binWriteBytes(file, text.data(), text.size());
}
