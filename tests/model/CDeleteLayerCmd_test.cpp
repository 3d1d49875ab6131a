// Delete Layer: objects trashed per layer with the operations' question, layers taken out from
// the last to the first (never layer 0, never one that keeps used objects), and undo and redo
// putting layers and objects back where they were.

#include <gtest/gtest.h>

#include "model/CDeleteLayerCmd.h"
#include "command_fixture.h"

namespace {

using namespace modeltest;

const uint8_t kGrey[3] = {90, 90, 90};

struct LayerFixture : CommandDocument {
  // Layers as a part file gives them: made from attributes (no index number) and merged in.
  void addReadLayers(std::initializer_list<const char *> names) {
    LayerVector read;
    for (const char *name : names) read.push_back(std::make_unique<CLayer>(name, false, true, kGrey, 0, true, false));
    // A fatal assertion leaves only this helper, so a failed merge marks the test as failed while
    // the caller carries on with the layers it has.
    ASSERT_EQ(layers.Merge(false, &read), 0);
  }
  // The layer is given by position, where 0 is the layer a new document starts with. The first
  // name passed to addReadLayers is therefore layer 1.
  MCurve *lineOn(int layer, double y) {
    MCurve *curve = addLine(0, y, 1, y);
    curve->m_pLayer = layers.GetAt(layer);
    return curve;
  }
  // Marks the curve as machined by an operation.
  void use(MCurve *curve) { host.operations.push_back({curve->GetTrace()}); }
  std::vector<std::string> layerNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < layers.GetCount(); ++i) names.push_back(layers.GetAt(i)->GetName());
    return names;
  }
  // A deleted object moves to the trash instead of being destroyed, which is why the tests may
  // still read its state through the old pointer.
  bool live(const MObject *object) const { return object->m_listState != MODEL_LIST_TRASH; }
};

TEST(DeleteLayer, UsedObjectsKeepTheirLayerWhenTheAnswerIsNo) {
  const struct {
    int answer;
    bool layerRemoved;
    bool usedKept;
  } cases[] = {{MODEL_ANSWER_NO, false, true}, {MODEL_ANSWER_YES, true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    LayerFixture f;
    f.addReadLayers({"Walls"});
    MCurve *used = f.lineOn(1, 0);
    MCurve *free = f.lineOn(1, 1);
    f.use(used);
    f.host.answers = {c.answer};
    CLayerList::OnDeleteLayer(&f.context, 1, 1);
    EXPECT_EQ(f.host.questions(), 1);
    EXPECT_FALSE(f.live(free));
    EXPECT_EQ(f.live(used), c.usedKept);
    // Default and Walls make two layers. With Yes both curves go and Walls follows them, leaving
    // 1; with No the used curve keeps Walls, leaving 2.
    EXPECT_EQ(f.layers.GetCount(), c.layerRemoved ? 1 : 2);
    // The one operation holds just the trace of the used curve, so its list is empty exactly when
    // that curve was deleted.
    EXPECT_EQ(f.host.operations[0].empty(), !c.usedKept) << "a deleted curve leaves the operations";
    EXPECT_TRUE(f.history.IsUndoAvailable()) << "the deleted objects can come back";
    expectInvariant(f.db);
    EXPECT_TRUE(f.history.Undo());
    EXPECT_TRUE(f.live(free));
    EXPECT_TRUE(f.live(used));
    EXPECT_EQ(f.layers.GetCount(), 2);
  }
}

TEST(DeleteLayer, ARangeWithLayerZeroKeepsItAndAsksOncePerLayer) {
  LayerFixture f;
  f.addReadLayers({"A", "B"});
  MCurve *onZero = f.lineOn(0, 0);
  MCurve *onA = f.lineOn(1, 1);
  MCurve *onB = f.lineOn(2, 2);
  f.use(onA);
  f.use(onB);
  f.host.answers = {MODEL_ANSWER_YES, MODEL_ANSWER_YES};
  // The range is inclusive: 0 to 2 covers Default, A and B. Only A and B hold a used curve, so
  // there are two questions, and the unused curve on layer 0 goes without one.
  CLayerList::OnDeleteLayer(&f.context, 0, 2);
  EXPECT_EQ(f.host.questions(), 2);
  EXPECT_EQ(f.layerNames(), std::vector<std::string>{"Default"});
  for (const MObject *o : {static_cast<MObject *>(onZero), static_cast<MObject *>(onA), static_cast<MObject *>(onB)}) {
    EXPECT_FALSE(f.live(o));
  }
  EXPECT_EQ(f.db.GetCurveCount(), 0);
  expectInvariant(f.db);
}

TEST(DeleteLayer, UndoPutsLayersReadFromAFileBackAtTheirPositionsThenRedoTakesThemOut) {
  LayerFixture f;
  f.addReadLayers({"A", "B", "C"});
  ASSERT_EQ(f.layers.GetAt(1)->m_index, -1) << "read layers carry no index number";
  MCurve *onA = f.lineOn(1, 1);
  MCurve *onB = f.lineOn(2, 2);
  MCurve *onC = f.lineOn(3, 3);
  // These pointers are kept to show that undo brings back the same layer objects: the curves must
  // refer to them again, not to copies with equal names.
  CLayer *a = f.layers.GetAt(1);
  CLayer *b = f.layers.GetAt(2);
  // Removing positions 1 and 2 moves C from 3 to 1, so undo has to insert A and B in front of it.
  CLayerList::OnDeleteLayer(&f.context, 1, 2);
  EXPECT_EQ(f.layerNames(), (std::vector<std::string>{"Default", "C"}));
  EXPECT_FALSE(f.live(onA));
  EXPECT_FALSE(f.live(onB));
  EXPECT_TRUE(f.live(onC));
  EXPECT_EQ(f.host.questions(), 0);

  ASSERT_TRUE(f.history.Undo());
  EXPECT_EQ(f.layerNames(), (std::vector<std::string>{"Default", "A", "B", "C"}));
  EXPECT_TRUE(f.live(onA));
  EXPECT_TRUE(f.live(onB));
  EXPECT_EQ(onA->m_pLayer, a);
  EXPECT_EQ(onB->m_pLayer, b);
  EXPECT_EQ(f.db.CountObjectsOnLayer(a), 1);
  expectInvariant(f.db);

  ASSERT_TRUE(f.history.Redo());
  EXPECT_EQ(f.layerNames(), (std::vector<std::string>{"Default", "C"}));
  EXPECT_FALSE(f.live(onA));
  EXPECT_FALSE(f.live(onB));
  ASSERT_TRUE(f.history.Undo());
  EXPECT_EQ(f.layerNames(), (std::vector<std::string>{"Default", "A", "B", "C"}));
  expectInvariant(f.db);
}

TEST(DeleteLayer, EmptyLayersGoAndRecallDoesNotRepeatTheCommand) {
  LayerFixture f;
  f.addReadLayers({"A", "B"});
  CLayerList::OnDeleteLayer(&f.context, 2, 2);
  EXPECT_EQ(f.layerNames(), (std::vector<std::string>{"Default", "A"}));
  // The size check must be fatal, since back() on an empty vector is undefined.
  ASSERT_EQ(f.history.GetDone().size(), 1u);
  auto *done = dynamic_cast<CInteractiveCommand *>(f.history.GetDone().back());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->Clone(), nullptr);
  // Only layer 0 in the range, with nothing on it: nothing to keep.
  CLayerList::OnDeleteLayer(&f.context, 0, 0);
  // The count is still 1 from the first deletion, so a command that removed nothing left no undo
  // step.
  EXPECT_EQ(f.history.GetDone().size(), 1u);
  EXPECT_EQ(f.layers.GetCount(), 2);
}

}  // namespace
