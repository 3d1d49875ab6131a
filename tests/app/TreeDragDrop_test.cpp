// The browser trees' plain model: selection with Ctrl, Shift, pending select and the keys; the
// drop rules; moving, copying and deleting by dragging.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/TreeDragDrop.h"

namespace {

// A tree that records the derived class's calls:
//   A (expanded): a1 a2 a3 a4 (a2 holds x, y; collapsed)
//   B (collapsed): b1
struct Fixture : TreeDragDropModel {
  // Item ids by label. Looking up an unknown label with [] yields 0, the id for no item. Old ids
  // stay here after a move or delete, so tests can ask whether they still exist.
  std::map<std::string, int> h;
  std::vector<std::string> calls;
  bool allowDelete = true;
  Fixture() {
    h["A"] = Insert(0, TREE_INSERT_LAST, "A", 0, 0);
    for (const char *n : {"a1", "a2", "a3", "a4"}) h[n] = Insert(h["A"], TREE_INSERT_LAST, n, 0, 0);
    h["x"] = Insert(h["a2"], TREE_INSERT_LAST, "x", 0, 0);
    h["y"] = Insert(h["a2"], TREE_INSERT_LAST, "y", 0, 0);
    h["B"] = Insert(0, TREE_INSERT_LAST, "B", 0, 0);
    h["b1"] = Insert(h["B"], TREE_INSERT_LAST, "b1", 0, 0);
    // Only A opens, leaving A, a1, a2, a3, a4, B as the visible rows. The arrow key steps below
    // count on this.
    Expand(h["A"]);
  }
  // An after of 0 means first under the parent and is logged as a dash. Label(dragged) must still
  // work here, so the call has to come while the old item exists.
  void OnMoveItem(int dragged, int after) override {
    calls.push_back("move " + Label(dragged) + " behind " + (after ? Label(after) : std::string("-")));
  }
  void OnCopyItem(int dragged, int after, int made) override {
    calls.push_back("copy " + Label(dragged) + " behind " + (after ? Label(after) : std::string("-")) + " as " +
                    Label(made));
  }
  bool OnDeleteItem(int item) override {
    calls.push_back("delete " + Label(item));
    return allowDelete;
  }
  std::string Selected() const {
    std::string s;
    for (int i = GetFirstSelectedItem(); i; i = GetNextSelectedItem(i)) s += (s.empty() ? "" : " ") + Label(i);
    return s;
  }
  std::string Labels(int parent) const {
    std::string s;
    for (int c : Children(parent)) s += (s.empty() ? "" : " ") + Label(c);
    return s;
  }
  // Steps: "click a1", "ctrl a3", "shift a4", "press a1" (down on a selected item), "release",
  // "drag" (a move beyond the drag distance), "down", "up", "shift-down", "shift-up".
  void Run(const std::vector<std::string> &steps) {
    for (const std::string &step : steps) {
      // "click a1" splits at index 5 into the verb click and h["a1"]; "down" has no blank, so the
      // whole step is the verb and the item is 0.
      const auto space = step.find(' ');
      const std::string verb = step.substr(0, space);
      const int item = space == std::string::npos ? 0 : h[step.substr(space + 1)];
      // A press is a click without the release, which leaves the model between LeftDown and
      // LeftUp. The fifth and sixth arguments are Shift and Ctrl.
      if (verb == "click" || verb == "press") LeftDown(item, true, false, false, false, false, 10, 10);
      if (verb == "click") LeftUp(false, false);
      if (verb == "ctrl") {
        LeftDown(item, true, false, false, false, true, 10, 10);
        LeftUp(false, true);
      }
      if (verb == "shift") {
        LeftDown(item, true, false, false, true, false, 10, 10);
        LeftUp(true, false);
      }
      if (verb == "release") LeftUp(false, false);
      if (verb == "drag") {
        // Presses happen at (10, 10), so x = 30 is 20 away, well over the limit of 4. BeginDrag
        // may still refuse the item, so tests look at Dragging() afterwards.
        const int dragged = MouseMove(30, 10, 4, 4);
        if (dragged) BeginDrag(dragged);
      }
      if (verb == "down") Key(TREE_KEY_DOWN, false);
      if (verb == "up") Key(TREE_KEY_UP, false);
      if (verb == "shift-down") Key(TREE_KEY_DOWN, true);
      if (verb == "shift-up") Key(TREE_KEY_UP, true);
    }
  }
};

TEST(TreeDragDrop, SelectionTable) {
  struct Case {
    const char *name;
    std::vector<std::string> steps;
    const char *selected;
    const char *caret;
  };
  // Caret and selection move separately. Ctrl on a selected item deselects it without taking the
  // caret, which stays on a4 in the third row. Shift rebuilds the range from the anchor: a2 to a4,
  // then a1, leaves a1 a2. Shift-up back over the range moves only the caret, so a3 stays
  // selected.
  const Case cases[] = {
      {"click selects one", {"click a1", "click a3"}, "a3", "a3"},
      {"ctrl adds", {"click a1", "ctrl a3"}, "a1 a3", "a3"},
      {"ctrl toggles only that item off", {"click a1", "ctrl a3", "ctrl a4", "ctrl a3"}, "a1 a4", "a4"},
      {"shift from the anchor", {"click a1", "shift a3"}, "a1 a2 a3", "a3"},
      {"shift upwards", {"click a4", "shift a2"}, "a2 a3 a4", "a2"},
      {"shift keeps the first anchor", {"click a2", "shift a4", "shift a1"}, "a1 a2", "a1"},
      {"press on a selected item waits", {"click a1", "ctrl a3", "press a1"}, "a1 a3", "a3"},
      {"release applies the pending click", {"click a1", "ctrl a3", "press a1", "release"}, "a1", "a1"},
      {"a drag instead keeps the selection", {"click a1", "ctrl a3", "press a1", "drag", "release"}, "a1 a3", "a3"},
      {"down moves one", {"click a1", "down"}, "a2", "a2"},
      {"down skips the children of a collapsed item", {"click a2", "down"}, "a3", "a3"},
      {"down leaves one selected", {"click a1", "ctrl a3", "down"}, "a4", "a4"},
      {"up into the parent", {"click a1", "up"}, "A", "A"},
      {"up at the top is dropped", {"click A", "up"}, "A", "A"},
      {"shift-down extends from the anchor", {"click a1", "shift-down", "shift-down"}, "a1 a2 a3", "a3"},
      {"shift-up over selected items keeps them", {"click a1", "shift-down", "shift-down", "shift-up"}, "a1 a2 a3",
       "a2"},
      {"shift-up past the anchor", {"click a3", "shift-up", "shift-up"}, "a1 a2 a3", "a1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture t;
    t.Run(c.steps);
    EXPECT_EQ(t.Selected(), c.selected);
    EXPECT_EQ(t.Label(t.Caret()), c.caret);
  }
}

TEST(TreeDragDrop, CountsOnlyVisibleItemsAndEditsTheCaretLabel) {
  Fixture t;
  t.Run({"click a1"});
  t.SetSelected(t.h["b1"], true);   // inside the collapsed B
  EXPECT_EQ(t.GetSelectedCount(), 1);
  EXPECT_EQ(t.Selected(), "a1");

  t.Run({"ctrl a3"});
  // A press on the caret's label without keys starts editing with only that item selected.
  EXPECT_EQ(t.LeftDown(t.h["a3"], true, true, true, false, false, 5, 5), TREE_CLICK_EDIT_LABEL);
  EXPECT_EQ(t.Selected(), "a3");
  // Not on the caret, or with Ctrl: no editing.
  EXPECT_EQ(t.LeftDown(t.h["a1"], true, true, true, false, false, 5, 5), TREE_CLICK_APPLIED);
  // The press before this one selected a1. With Ctrl on a selected item the toggle waits for the
  // button release, hence pending.
  EXPECT_EQ(t.LeftDown(t.h["a1"], true, true, true, false, true, 5, 5), TREE_CLICK_PENDING);
  // Off the items the control handles the press and nothing is pending.
  EXPECT_EQ(t.LeftDown(0, false, false, true, false, false, 5, 5), TREE_CLICK_NONE);
  EXPECT_FALSE(t.PendingSelect());
}

TEST(TreeDragDrop, CollapsingDeselectsOnlyTheItemsBelow) {
  Fixture t;
  t.Expand(t.h["a2"]);
  t.Run({"click a1", "ctrl x", "ctrl y", "ctrl a3"});
  t.Collapse(t.h["a2"]);
  EXPECT_EQ(t.Selected(), "a1 a3");
  // Selected() skips hidden items, so a2 is opened again to show that x and y were really
  // deselected and not just out of sight.
  t.Expand(t.h["a2"]);
  EXPECT_EQ(t.Selected(), "a1 a3");
  t.Collapse(t.h["A"]);
  t.Expand(t.h["A"]);
  EXPECT_EQ(t.Selected(), "");
}

TEST(TreeDragDrop, NotifiesOnceAClickIsComplete) {
  Fixture t;
  std::vector<std::pair<std::string, std::string>> seen;
  t.onSelectionChanged = [&](int oldItem, int newItem) {
    seen.emplace_back(oldItem ? t.Label(oldItem) : "-", t.Label(newItem));
  };
  // Five steps give four calls: the press on the already selected a3 stays silent, and its release
  // reports a3 to a3 although the item is the same.
  t.Run({"click a1", "shift a3", "press a3", "release", "down"});
  const std::vector<std::pair<std::string, std::string>> want = {
      {"-", "a1"}, {"a1", "a3"}, {"a3", "a3"}, {"a3", "a4"}};
  EXPECT_EQ(seen, want);
}

TEST(TreeDragDrop, DropRules) {
  struct Case {
    const char *dragged, *target;
    bool can;
  };
  // A target is accepted if it is the dragged item's parent or another child of that parent. Equal
  // depth is not enough: a1 and b1 are both at depth 1, but under A and B.
  const Case cases[] = {
      {"a2", "a2", false},  // onto itself
      {"A", "x", false},    // onto a descendant
      {"A", "a1", false},
      {"a1", "a3", true},   // a sibling
      {"a3", "a1", true},
      {"a1", "A", true},    // its parent
      {"a1", "B", false},   // one level up, not the parent
      {"a1", "b1", false},  // same depth, other parent
      {"x", "a1", false},   // two levels apart
      {"x", "y", true},
  };
  Fixture t;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
    EXPECT_EQ(t.CanDrop(t.h[c.dragged], t.h[c.target]), c.can);
  }
  EXPECT_FALSE(t.CanDrop(0, t.h["a1"]));
  EXPECT_FALSE(t.CanDrop(t.h["a1"], 0));
}

TEST(TreeDragDrop, DragMovesBehindTheTargetOrFirstUnderTheParent) {
  struct Case {
    const char *dragged, *target;
    const char *order;
    const char *call;
  };
  // The item lands directly behind a sibling, or first when dropped on its parent. Taking a1 out
  // leaves a2 a3 a4; behind a3 that gives a2 a3 a1 a4. The last row is a refused drop.
  const Case cases[] = {
      {"a1", "a3", "a2 a3 a1 a4", "move a1 behind a3"},
      {"a4", "a1", "a1 a4 a2 a3", "move a4 behind a1"},
      {"a3", "A", "a3 a1 a2 a4", "move a3 behind -"},
      {"a2", "a4", "a1 a3 a4 a2", "move a2 behind a4"},
      {"a1", "a1", "a1 a2 a3 a4", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
    Fixture t;
    t.Run({std::string("click ") + c.dragged});
    ASSERT_TRUE(t.BeginDrag(t.h[c.dragged]));
    t.SetDropTarget(t.h[c.target]);
    const int made = t.EndDragInside();
    EXPECT_EQ(t.Labels(t.h["A"]), c.order);
    EXPECT_EQ(t.calls.empty() ? "" : t.calls[0], c.call);
    // An empty call marks the refused drop. Otherwise the move made a new item and removed the old
    // one, so only the returned id is valid afterwards.
    if (*c.call) {
      EXPECT_EQ(t.Caret(), made);
      EXPECT_FALSE(t.Exists(t.h[c.dragged]));
    }
    EXPECT_FALSE(t.Dragging());
  }
}

TEST(TreeDragDrop, MovedSubtreeKeepsItsChildrenAndCopyLeavesTheOriginal) {
  Fixture t;
  t.Run({"click a2"});
  ASSERT_TRUE(t.BeginDrag(t.h["a2"]));
  t.SetDropTarget(t.h["a4"]);
  // Passing false copies instead of moving; the children come along under the new item, which
  // starts collapsed.
  const int made = t.Drop(false);
  EXPECT_EQ(t.Labels(t.h["A"]), "a1 a2 a3 a4 a2");
  EXPECT_EQ(t.Labels(made), "x y");
  EXPECT_FALSE(t.IsExpanded(made));
  // One call covers the whole subtree; x and y are not reported on their own.
  ASSERT_EQ(t.calls.size(), 1u);
  EXPECT_EQ(t.calls[0], "copy a2 behind a4 as a2");
}

TEST(TreeDragDrop, OnlyOneSelectedItemOfDepthOneIsDragged) {
  Fixture t;
  t.Run({"click a1", "ctrl a3", "press a1", "drag"});
  EXPECT_FALSE(t.Dragging());   // two selected
  t.Run({"click A"});
  EXPECT_FALSE(t.BeginDrag(t.h["A"]));   // depth 0
  t.Run({"click a1", "press a1", "drag"});
  EXPECT_TRUE(t.Dragging());
  EXPECT_EQ(t.DraggedItem(), t.h["a1"]);
}

TEST(TreeDragDrop, DropOutsideAsksBeforeDeleting) {
  struct Case {
    bool yes, allow;
    const char *order;
    const char *calls;
  };
  // A no to the question never reaches OnDeleteItem. A yes does, but the item goes only if that
  // call returns true, as the third row shows.
  const Case cases[] = {
      {false, true, "a1 a2 a3 a4", ""},
      {true, true, "a1 a3 a4", "delete a2"},
      {true, false, "a1 a2 a3 a4", "delete a2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.calls);
    Fixture t;
    t.allowDelete = c.allow;
    t.Run({"click a2"});
    ASSERT_TRUE(t.BeginDrag(t.h["a2"]));
    int asked = 0;
    t.EndDragOutside([&] {
      ++asked;
      return c.yes;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(t.Labels(t.h["A"]), c.order);
    EXPECT_EQ(t.calls.empty() ? "" : t.calls[0], c.calls);
    EXPECT_FALSE(t.Dragging());
  }
}

TEST(TreeDragDrop, DeletedItemsAreForgotten) {
  Fixture t;
  t.Run({"click a2", "ctrl a3"});
  t.Delete(t.h["a3"]);
  // The Ctrl click had made a3 the caret; deleting it resets the caret to 0 instead of leaving a
  // dead id.
  EXPECT_EQ(t.Caret(), 0);
  t.Delete(t.h["a2"]);
  EXPECT_FALSE(t.Exists(t.h["x"]));
  EXPECT_EQ(t.Anchor(), 0);
  EXPECT_EQ(t.Labels(t.h["A"]), "a1 a4");
  EXPECT_EQ(t.Insert(t.h["a2"], TREE_INSERT_LAST, "z", 0, 0), 0);
  EXPECT_EQ(t.Insert(t.h["A"], t.h["b1"], "z", 0, 0), 0);   // not a child of A
  // The fixture starts with 9 items; a3, a2, x and y are gone and the two refused inserts added
  // nothing: 9 - 4 = 5.
  EXPECT_EQ(t.Count(), 5);
}

}  // namespace
