#include "post/ZQPostGen/VarListModel.h"

#include <gtest/gtest.h>

namespace {

TEST(VarList, AddUndoAndUndoAll) {
  VarEditBuffer edit;
  edit.SetText("G01 ");
  VarListModel list;
  list.InsertSelected("[NEXT_X]");  // no target: nothing happens
  list.Undo();
  list.UndoAll();
  EXPECT_EQ(edit.text(), "G01 ");

  list.SetTarget(&edit);
  list.InsertSelected("[NEXT_X]");
  EXPECT_EQ(edit.text(), "G01 [NEXT_X]");
  edit.SetSelection(0, 3);
  list.InsertSelected("[G_CODE]");
  EXPECT_EQ(edit.text(), "[G_CODE] [NEXT_X]");
  EXPECT_EQ(edit.caret(), 8u);
  // Undo toggles the last insertion.
  list.Undo();
  EXPECT_EQ(edit.text(), "G01 [NEXT_X]");
  list.Undo();
  EXPECT_EQ(edit.text(), "[G_CODE] [NEXT_X]");
  // Undo All goes back to the text of the moment the edit became the target, and forth again.
  list.UndoAll();
  EXPECT_EQ(edit.text(), "G01 ");
  list.UndoAll();
  EXPECT_EQ(edit.text(), "[G_CODE] [NEXT_X]");
  // Naming the same target again keeps its starting text.
  list.SetTarget(&edit);
  list.UndoAll();
  EXPECT_EQ(edit.text(), "G01 ");
}

TEST(VarList, NewTargetTakesItsOwnStartingText) {
  VarEditBuffer a, b;
  a.SetText("A");
  b.SetText("B");
  VarListModel list;
  list.SetTarget(&a);
  list.InsertSelected("[X]");
  list.SetTarget(&b);
  list.InsertSelected("[Y]");
  list.UndoAll();
  EXPECT_EQ(a.text(), "A[X]");
  EXPECT_EQ(b.text(), "B");
}

}  // namespace
