/*
 * Runs one pass builder over each region of a nest tree. The tree functions wrap their builder in
 * a small visitor and hand it to a shared recursive walk, which supplies the node and its nesting
 * depth and ends at the first status other than ST_OK. Islands are not visited as regions; the
 * offset, pocket and facing builders get them through node->children. Offset passes go to the
 * caller's list, pocket passes to the node's subTree and line patterns to its groups, and nothing
 * already built is rolled back on failure.
 */
#include "milling/tahcutpat.h"

#include <cmath>

#include "core/status.h"
#include "milling/vcut.h"
#include "trace/TraceFacing.h"
#include "trace/TraceOffset_passes.h"
#include "trace/TracePocketing.h"
#include "trace/trace.h"
#include "trace/tracenest.h"

namespace {

// Calls visit(node, depth) for every node of the list, then walks the children list of each child
// that has children of its own (depth + 1), depth first, before the next node.
template <typename Visit>
int walkTree(BsList tree, int depth, Visit &visit) {
  // The list is circular and `tree` is its entry node, so both loops below run until they meet
  // their first node again. The links are read after visit returns, so a visitor must leave the
  // node, its next and its children in place.
  auto *head = static_cast<TraceNest *>(tree);
  if (!head) return ST_OK;
  TraceNest *node = head;
  do {
    int status = visit(node, depth);
    if (status != ST_OK) return status;
    if (auto *first = static_cast<TraceNest *>(node->children)) {
      TraceNest *child = first;
      do {
        // With region A holding island B, which holds region C, A is visited at depth 0, B is only
        // looked through, and C is visited at depth 1.
        if (child->children) {
          status = walkTree(child->children, depth + 1, visit);
          if (status != ST_OK) return status;
        }
        child = child->next;
      } while (child != first);
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

// NaN and infinity are refused along with small steps; exactly 1e-6 still passes.
bool stepUsable(double stepover) { return std::isfinite(stepover) && stepover >= 1e-6; }

// Start corner and connection by side and cut direction; false when the side is not 0 or 1.
bool mapSide(int side, int cutDirection, int *startCorner, int *oneWay) {
  // On false both outputs stay untouched. The callers rely on this: they preset the start corner
  // to the side and ignore the result.
  if (side != 0 && side != 1) return false;
  // Side 1 with direction 2 gives corner 3 and oneWay 0; with direction 0 or below it gives corner
  // 2 and oneWay 1.
  if (cutDirection <= 0) {
    *startCorner = side == 0 ? 0 : 2;
    *oneWay = 1;
  } else {
    *startCorner = side == 0 ? 1 : 3;
    *oneWay = cutDirection == 1 ? 1 : 0;
  }
  return true;
}

// The node's groups freed and replaced by its parallel-line pattern.
int patternNode(int oneWay, int startCorner, int boundaryPasses, int cutDirection, double angle, double stepover,
                double further, TraceNest *node) {
  // The old groups go before the new pattern is built, so a failing builder leaves the node
  // without its previous pattern.
  traceFreeNestList(&node->groups);
  BsList groups = nullptr;
  const int status = vcutParallelPattern(oneWay, startCorner, boundaryPasses, cutDirection, angle, stepover, further,
                                         node, nullptr, &groups);
  if (status != ST_OK) return status;
  if (groups) bslistAppendList(groups, &node->groups);
  return ST_OK;
}

}  // namespace

int tahcutpatOffsetPassesTree(int firstLevel, double levelZ, double tolerance, double unused, double simplifyTol,
                              double allowance, const double *extra, const MillTool *tool, BsList tree,
                              double *used, TraceList *out) {
  auto visit = [&](TraceNest *node, int depth) {
    // Depth is 0 only in the top list. `used` and `out` are the same for each call, so the regions
    // of the whole tree share them.
    return TraceOffsetPocketPasses(depth == 0 ? firstLevel : 0, levelZ, tolerance, unused, simplifyTol, allowance,
                                   depth == 0 ? extra : nullptr, tool, node, node->children, used, out);
  };
  return walkTree(tree, 0, visit);
}

int tahcutpatPocketPassesTree(int reverse, int rest, double restDistance, int islandPasses, int orientType,
                              double stepover, double tolerance, const double *simplifyLimit,
                              const double *cornerRadius, BsList tree) {
  // An unusable stepover counts as nothing to do, not as an error: the subTree lists stay as they
  // were.
  if (!stepUsable(stepover)) return ST_OK;
  auto visit = [&](TraceNest *node, int) {
    return TracePocketingBuildPasses(reverse, rest, restDistance, islandPasses, orientType, stepover, tolerance,
                                     simplifyLimit, cornerRadius, node, node->children, &node->subTree);
  };
  return walkTree(tree, 0, visit);
}

int tahcutpatFacePasses(int a, int b, int c, int d, int e, int f, double stepover, double h, const double *p,
                        const double *m, BsList tree) {
  (void)d;
  if (!stepUsable(stepover)) return ST_OK;
  auto visit = [&](TraceNest *node, int) {
    // Value initialisation zeroes whatever is not assigned below. Only region and islands differ
    // from node to node.
    FacingParams params{};
    params.tool = nullptr;
    params.linkFlag = e;
    params.orderFlag = a;
    params.cleanupFlag = b;
    params.cleanupDistance = c;
    params.direction = f;
    params.stepOver = stepover;
    params.offsetTolerance = h;
    params.simplifyParams = p;
    params.roundParams = m;
    params.region = node;
    params.islands = node->children;
    params.uncutOut = nullptr;
    return TraceFacingBuildPasses(params);
  };
  return walkTree(tree, 0, visit);
}

int tahcutpatCutPatternTree(int oneWay, int startCorner, int unused3, int unused4, int boundaryPasses,
                            int cutDirection, double angle, double stepover, double further, int unused10,
                            int unused11, BsList tree) {
  (void)unused3, (void)unused4, (void)unused10, (void)unused11;
  auto visit = [&](TraceNest *node, int) {
    return patternNode(oneWay, startCorner, boundaryPasses, cutDirection, angle, stepover, further, node);
  };
  return walkTree(tree, 0, visit);
}

int tahcutpatCutPattern(int oneWay, int side, int unused3, int unused4, int boundaryPasses, int cutDirection,
                        double angle, double stepover, double further, int unused10, int unused11, BsList tree) {
  // A side of 5 would go on as corner 5 with the caller's oneWay; for sides 0 and 1 both values
  // are overwritten.
  int startCorner = side;
  mapSide(side, cutDirection, &startCorner, &oneWay);
  return tahcutpatCutPatternTree(oneWay, startCorner, unused3, unused4, boundaryPasses, cutDirection, angle, stepover,
                                 further, unused10, unused11, tree);
}

int tahcutpatCutPatternNode(int unused1, int unused2, int boundaryPasses, int side, int cutDirection, double angle,
                            double stepover, double further, int unused9, int unused10, TraceNest *node) {
  (void)unused1, (void)unused2, (void)unused9, (void)unused10;
  if (!node) return ST_OK;
  // No oneWay comes from the caller here, so 1 is the preset that remains when the side is not
  // mapped.
  int startCorner = side, oneWay = 1;
  mapSide(side, cutDirection, &startCorner, &oneWay);
  return patternNode(oneWay, startCorner, boundaryPasses, cutDirection, angle, stepover, further, node);
}

int tahcutpatAddRampsTree(double topZ, int zigzag, double legLength, double angle, double height, BsList tree) {
  auto visit = [&](TraceNest *node, int) { return tahcutpatAddRamps(topZ, zigzag, legLength, angle, height, node); };
  return walkTree(tree, 0, visit);
}
