#include "core/NlibInterface.h"

#include "core/cvgeom.h"
#include "core/ring.h"
#include "core/stack.h"
#include "core/status.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

int kernelCurveStandIn;  // its address stands for a kernel curve; nothing reads it

NurbsCurveNode *curveNode(void *curve, std::vector<NurbsCurveNode *> children = {}) {
  auto *node = static_cast<NurbsCurveNode *>(std::calloc(1, sizeof(NurbsCurveNode)));
  node->curve = curve;
  if (!children.empty()) {
    EXPECT_EQ(ringCreate(int(sizeof(void *)), &node->children), ST_OK);
    for (NurbsCurveNode *child : children) EXPECT_EQ(ringAppend(node->children, &child), ST_OK);
  }
  return node;
}

void addRecord(CurveSet *set, NurbsCurveNode *node) {
  if (!set->nurbsCurves) {
    ASSERT_EQ(ringCreate(int(sizeof(void *)), &set->nurbsCurves), ST_OK);
  }
  ASSERT_EQ(ringAppend(set->nurbsCurves, &node), ST_OK);
}

// Pushes a new heap block on the context's free list i.
void *pushBlock(stacks *context, int i) {
  void *block = std::calloc(1, 32);
  std::memcpy(block, &context->heads[i], sizeof(void *));
  context->heads[i] = block;
  return block;
}

std::vector<void *> blocksOf(void *head) {
  std::vector<void *> out;
  while (head) {
    out.push_back(head);
    std::memcpy(&head, head, sizeof head);
  }
  return out;
}

TEST(NlibInterfaceStroke, SetsWithoutKernelCurves) {
  EXPECT_EQ(NlibInterfaceStrokeCurves(0.01, nullptr), ST_BAD_ARGS);
  CurveSet *set = nullptr;
  ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
  EXPECT_EQ(NlibInterfaceStrokeCurves(0.01, set), ST_OK);
  // Records without a kernel curve anywhere in their tree give no trace; a null record is
  // skipped; the tolerance matters only once a curve is to be stroked.
  addRecord(set, curveNode(nullptr));
  addRecord(set, nullptr);
  addRecord(set, curveNode(nullptr, {curveNode(nullptr), curveNode(nullptr, {curveNode(nullptr)})}));
  for (double tolerance : {0.01, 0.0, std::nan("")}) {
    EXPECT_EQ(NlibInterfaceStrokeCurves(tolerance, set), ST_OK) << tolerance;
    EXPECT_EQ(cvgeomCountTraces(set), 0);
    EXPECT_FALSE(bsIsBoxSet(&set->box));
  }
  cvgeomFree(&set);
}

TEST(NlibInterfaceStroke, KernelCurvesAreRefusedWithoutChange) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double tolerance;
    int status;
  } cases[] = {{0.01, ST_FAILURE}, {0.0, ST_BAD_ARGS}, {-0.1, ST_BAD_ARGS}, {inf, ST_BAD_ARGS},
               {std::nan(""), ST_BAD_ARGS}};
  for (const auto &c : cases) {
    CurveSet *set = nullptr;
    ASSERT_EQ(cvgeomCreate(1, 0, &set), ST_OK);
    const int stamp = set->stamp;
    // A composite whose second piece holds a kernel curve: the first failure ends the run.
    addRecord(set, curveNode(nullptr));
    addRecord(set, curveNode(nullptr, {curveNode(nullptr), curveNode(&kernelCurveStandIn)}));
    addRecord(set, curveNode(&kernelCurveStandIn));
    EXPECT_EQ(NlibInterfaceStrokeCurves(c.tolerance, set), c.status) << c.tolerance;
    EXPECT_EQ(cvgeomCountTraces(set), 0);
    EXPECT_EQ(set->stamp, stamp);
    EXPECT_EQ(ringCount(set->nurbsCurves), 3);  // the records stay the set's
    cvgeomFree(&set);
  }
}

TEST(NlibInterfaceStacks, MergeAppendsAndEndReleasesAll) {
  stacks *source = nullptr, *target = nullptr;
  ASSERT_EQ(NlibInterfaceCreateStacks(&source), ST_OK);
  ASSERT_EQ(NlibInterfaceCreateStacks(&target), ST_OK);
  for (void *head : source->heads) EXPECT_EQ(head, nullptr);
  // List 0 on both sides, list 5 only in the source, the last list only in the target.
  void *t0 = pushBlock(target, 0);
  void *s0b = pushBlock(source, 0);
  void *s0a = pushBlock(source, 0);
  void *s5 = pushBlock(source, 5);
  void *tLast = pushBlock(target, NURBS_STACK_COUNT - 1);

  NlibInterfaceMergeStacks(source, source);  // onto itself: nothing
  EXPECT_EQ(blocksOf(source->heads[0]), (std::vector<void *>{s0a, s0b}));
  NlibInterfaceMergeStacks(source, target);
  for (void *head : source->heads) EXPECT_EQ(head, nullptr);
  EXPECT_EQ(blocksOf(target->heads[0]), (std::vector<void *>{t0, s0a, s0b}));
  EXPECT_EQ(blocksOf(target->heads[5]), (std::vector<void *>{s5}));
  EXPECT_EQ(blocksOf(target->heads[NURBS_STACK_COUNT - 1]), (std::vector<void *>{tLast}));

  // Ending frees every block (the leak checker would see any left) and leaves the record empty.
  NlibInterfaceEndStacks(target);
  for (void *head : target->heads) EXPECT_EQ(head, nullptr);
  NlibInterfaceEndStacks(source);
  std::free(source);
  std::free(target);
}

TEST(NlibInterfaceStacks, FreeCurveTreeDepthFirst) {
  // Three levels with several children each; the leak checker sees any node left behind.
  NurbsCurveNode *tree = curveNode(nullptr, {curveNode(&kernelCurveStandIn),
                                             curveNode(nullptr, {curveNode(nullptr), curveNode(nullptr)}),
                                             curveNode(nullptr, {curveNode(nullptr, {curveNode(nullptr)})})});
  NlibInterfaceFreeCurveTree(tree);
  // A node whose ring of children is empty.
  NurbsCurveNode *bare = curveNode(nullptr);
  ASSERT_EQ(ringCreate(int(sizeof(void *)), &bare->children), ST_OK);
  NlibInterfaceFreeCurveTree(bare);
  NlibInterfaceFreeCurveTree(nullptr);
}

}  // namespace
