/*
 * Exercises how an undo record files objects by mask bit and how an undo step keeps its records.
 * AddObject puts an object in at most one of three lists, sets its undo state and gives it a new
 * stamp; MarkUndone and MarkRedone later change states and stamps but leave the lists as they are.
 * The objects are locals, and list entries are compared with their addresses. A step starts empty
 * and gives its records back in the order they were added.
 */
#include "model/CUndoRecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(UndoRecord, MaskChoosesListAndRole) {
  struct Case {
    const char *name;
    int mask;
    int list; // 0 none, 1 added, 2 deleted, 3 changed
    int undoState;
  } cases[] = {
      {"added", UNDO_MASK_ADDED, 1, MODEL_UNDO_ADDED},
      {"plane after", UNDO_MASK_PLANE_AFTER, 1, MODEL_UNDO_ADDED},
      {"deleted", UNDO_MASK_DELETED, 2, MODEL_UNDO_DELETED},
      {"plane before", UNDO_MASK_PLANE_BEFORE, 2, MODEL_UNDO_DELETED},
      {"changed", UNDO_MASK_CHANGED, 3, MODEL_UNDO_CHANGED},
      {"added wins over deleted", UNDO_MASK_ADDED | UNDO_MASK_DELETED, 1, MODEL_UNDO_ADDED},
      {"deleted wins over changed", UNDO_MASK_DELETED | UNDO_MASK_CHANGED, 2, MODEL_UNDO_DELETED},
      {"no known bit", 0x40 | 0x08, 0, 0},
      {"nothing", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CUndoRecord record;
    MObject object;
    // Recorded objects are expected to get a stamp of 0 or more, so -7 tells an untouched object
    // apart.
    object.m_stamp = -7;
    record.AddObject(&object, c.mask);
    const ObjectList *lists[] = {&record.m_added, &record.m_deleted, &record.m_changed};
    // The table counts lists from 1 and the loop from 0: list 2 wants one entry at i 1 and none at
    // 0 and 2, while list 0 matches no i, so the three lists must be empty.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(lists[i]->size(), c.list == i + 1 ? 1u : 0u) << "list " << i;
    EXPECT_EQ(object.m_undoState, c.undoState);
    if (c.list == 0)
      EXPECT_EQ(object.m_stamp, -7) << "an unrecorded object keeps its stamp";
    else
      EXPECT_GE(object.m_stamp, 0);
  }
}

TEST(UndoRecord, NewestObjectFirstAndFreshStamps) {
  CUndoRecord record;
  MObject first, second;
  record.AddObject(&first, UNDO_MASK_ADDED);
  record.AddObject(&second, UNDO_MASK_ADDED);
  ASSERT_EQ(record.m_added.size(), 2u);
  EXPECT_EQ(record.m_added[0], &second);
  EXPECT_EQ(record.m_added[1], &first);
  EXPECT_GT(second.m_stamp, first.m_stamp);
}

TEST(UndoRecord, UndoneAndRedoneSwapAddedAndDeletedRoles) {
  CUndoRecord record;
  MObject added, deleted, changed;
  record.AddObject(&added, UNDO_MASK_ADDED);
  record.AddObject(&deleted, UNDO_MASK_DELETED);
  record.AddObject(&changed, UNDO_MASK_CHANGED);

  // This object was recorded last, so its stamp is the highest of the three before the undo.
  int before = changed.m_stamp;
  record.MarkUndone();
  EXPECT_EQ(added.m_undoState, MODEL_UNDO_DELETED);
  EXPECT_EQ(deleted.m_undoState, MODEL_UNDO_ADDED);
  EXPECT_EQ(changed.m_undoState, MODEL_UNDO_CHANGED);
  EXPECT_GT(changed.m_stamp, before) << "an undo restamps every object";

  // Read after the undo, which has already raised this stamp; the redo must raise it once more.
  before = added.m_stamp;
  record.MarkRedone();
  EXPECT_EQ(added.m_undoState, MODEL_UNDO_ADDED);
  EXPECT_EQ(deleted.m_undoState, MODEL_UNDO_DELETED);
  EXPECT_EQ(changed.m_undoState, MODEL_UNDO_CHANGED);
  EXPECT_GT(added.m_stamp, before);
  // The lists themselves never move: the record keeps describing the change.
  EXPECT_EQ(record.m_added, ObjectList{&added});
  EXPECT_EQ(record.m_deleted, ObjectList{&deleted});
}

TEST(UndoStep, RecordsInCreationOrderAndNullOutside) {
  CUndoStep step;
  EXPECT_FALSE(step.IsUndoable());
  EXPECT_EQ(step.GetFirstRecord(), nullptr);
  EXPECT_EQ(step.GetLastRecord(), nullptr);
  EXPECT_EQ(step.GetRecord(0), nullptr);

  CUndoRecord *made = step.NewRecord();
  auto given = std::make_unique<CUndoRecord>();
  // The address must be taken before the move, after which the step owns the record.
  CUndoRecord *taken = given.get();
  step.AddRecord(std::move(given));
  // A null record is ignored: the count stays 2 and the last record is still the one added before.
  step.AddRecord(nullptr);

  EXPECT_EQ(step.GetRecordCount(), 2);
  EXPECT_EQ(step.GetFirstRecord(), made);
  EXPECT_EQ(step.GetLastRecord(), taken);
  EXPECT_EQ(step.GetRecord(1), taken);
  EXPECT_EQ(step.GetRecord(2), nullptr);
  EXPECT_EQ(step.GetRecord(-1), nullptr);
}

} // namespace
