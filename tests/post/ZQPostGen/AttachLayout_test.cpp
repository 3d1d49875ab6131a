#include "post/ZQPostGen/AttachLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

AttachRect rectOf(const CAttachLayout &layout, int id) {
  AttachRect r;
  EXPECT_EQ(layout.GetItemRect(id, &r), 1) << id;
  return r;
}

// A dialog of 400 x 300 with a reference control 1 and controls attached in every kind.
struct Dialog {
  CAttachLayout layout;
  std::vector<int> ids;
  Dialog() {
    layout.SetLayoutSize(400, 300);
    put(1, {20, 10, 120, 40});
    layout.Attach(1, LeftKind, AttachParentNear, TopKind, AttachParentNear, RightKind, AttachParentFraction,
                  RightFraction, 50, BottomKind, AttachParentNear, LayEnd);
    put(2, {130, 12, 390, 42});
    layout.Attach(2, LeftKind, AttachOtherFacing, LeftRef, 1, RightKind, AttachParentNear, TopKind,
                  AttachOtherSame, TopRef, 1, BottomKind, AttachNone, LayEnd);
    put(3, {25, 50, 115, 280});
    layout.Attach(3, LeftKind, AttachOtherSame, LeftRef, 1, RightKind, AttachOtherSame, RightRef, 1, TopKind,
                  AttachOtherFacing, TopRef, 1, BottomKind, AttachParentNear, LayEnd);
    put(4, {300, 250, 380, 290});
    layout.Attach(4, LeftKind, AttachParentFar, RightKind, AttachParentFar, TopKind, AttachParentFar,
                  BottomKind, AttachParentFar, LayEnd);
    put(5, {130, 60, 200, 100});
    layout.Attach(5, LeftKind, AttachOtherFraction, LeftRef, 2, LeftFraction, 10, RightKind, AttachNone,
                  TopKind, AttachParentFraction, TopFraction, 20, BottomKind, AttachOtherFacing, BottomRef, 4,
                  LayEnd);
    put(6, {210, 110, 260, 130});  // never attached: keeps its place
    put(7, {130, 150, 330, 200});
    layout.Attach(7, RightKind, AttachOtherFraction, RightRef, 2, RightFraction, 75, BottomKind,
                  AttachOtherSame, BottomRef, 3, TopKind, AttachNone, LeftKind, AttachOtherFacing, LeftRef, 3,
                  LayEnd);
  }
  void put(int id, AttachRect r) {
    layout.SetItemRect(id, r);
    ids.push_back(id);
  }
};

TEST(AttachLayout, LayoutAtTheMeasuredSizeReproducesEveryRectangle) {
  Dialog d;
  std::vector<AttachRect> before;
  for (int id : d.ids) before.push_back(rectOf(d.layout, id));
  ASSERT_EQ(d.layout.Resolve(), 1);
  ASSERT_EQ(d.layout.Layout(400, 300), 1);
  for (size_t n = 0; n < d.ids.size(); ++n) EXPECT_EQ(rectOf(d.layout, d.ids[n]), before[n]) << d.ids[n];
  // Grown and back: the same rectangles again.
  ASSERT_EQ(d.layout.Layout(913, 577), 1);
  ASSERT_EQ(d.layout.Layout(400, 300), 1);
  for (size_t n = 0; n < d.ids.size(); ++n) EXPECT_EQ(rectOf(d.layout, d.ids[n]), before[n]) << d.ids[n];
}

TEST(AttachLayout, EdgesFollowWhatTheyAreAttachedTo) {
  Dialog d;
  ASSERT_EQ(d.layout.Resolve(), 1);
  ASSERT_EQ(d.layout.Layout(600, 500), 1);  // +200 wide, +200 high
  const AttachRect r1 = rectOf(d.layout, 1), r2 = rectOf(d.layout, 2), r3 = rectOf(d.layout, 3),
                   r4 = rectOf(d.layout, 4), r5 = rectOf(d.layout, 5), r6 = rectOf(d.layout, 6),
                   r7 = rectOf(d.layout, 7);
  // Parent-near edges keep their margins; the half-way right edge moves by half the growth.
  EXPECT_EQ(r1.left, 20);
  EXPECT_EQ(r1.top, 10);
  EXPECT_EQ(r1.right, 220);
  EXPECT_EQ(r1.bottom, 240);
  // Facing the reference's right edge with the 10-pixel gap; right margin 10 kept; height kept.
  EXPECT_EQ(r2.left, r1.right + 10);
  EXPECT_EQ(r2.right, 600 - 10);
  EXPECT_EQ(r2.top, r1.top + 2);
  EXPECT_EQ(r2.bottom - r2.top, 30);
  // Same edges as the reference, below it with the same gap, bottom margin kept.
  EXPECT_EQ(r3.left, r1.left + 5);
  EXPECT_EQ(r3.right, r1.right - 5);
  EXPECT_EQ(r3.top, r1.bottom + 10);
  EXPECT_EQ(r3.bottom, 500 - 20);
  // Far edges: top and left keep their distance to the parent's bottom and right, right and bottom
  // their distance to the parent's left and top.
  EXPECT_EQ(r4.left, 600 - 100);
  EXPECT_EQ(r4.right, 380);
  EXPECT_EQ(r4.top, 500 - 50);
  EXPECT_EQ(r4.bottom, 290);
  // Fractions: of the parent's height, and of the reference's width.
  EXPECT_EQ(r5.top, 500 * 20 / 100 + (60 - 300 * 20 / 100));
  EXPECT_EQ(r5.left, (r2.right - r2.left) * 10 / 100 + (130 - 260 * 10 / 100));
  EXPECT_EQ(r5.right - r5.left, 70);
  EXPECT_EQ(r5.bottom, r4.top - 150);
  EXPECT_EQ(r6, (AttachRect{210, 110, 260, 130}));
  EXPECT_EQ(r7.left, r3.right + 15);
  EXPECT_EQ(r7.right, (r2.right - r2.left) * 75 / 100 + (330 - 260 * 75 / 100));
  EXPECT_EQ(r7.bottom, r3.bottom - 80);
  EXPECT_EQ(r7.bottom - r7.top, 50);
}

TEST(AttachLayout, GivenOffsetsAreKept) {
  CAttachLayout layout;
  layout.SetLayoutSize(200, 100);
  layout.SetItemRect(1, {50, 50, 60, 60});
  ASSERT_EQ(layout.Attach(1, LeftKind, AttachParentNear, LeftOffset, 7, RightKind, AttachParentNear, RightOffset,
                          3, TopKind, AttachParentNear, TopOffset, 4, BottomKind, AttachParentFar, BottomOffset, 9,
                          LayEnd),
            1);
  ASSERT_EQ(layout.Resolve(), 1);
  EXPECT_EQ(rectOf(layout, 1), (AttachRect{7, 4, 197, 9}));
}

TEST(AttachLayout, RefusedAttachmentsAndCycles) {
  CAttachLayout layout;
  layout.SetLayoutSize(100, 100);
  layout.SetItemRect(1, {0, 0, 10, 10});
  // Unknown key, or a reference kind without its reference: the item goes.
  EXPECT_EQ(layout.Attach(1, 17, 1, LayEnd), 0);
  EXPECT_EQ(layout.GetItemRect(1, nullptr), 0);
  EXPECT_EQ(layout.Attach(2, LeftKind, AttachOtherSame, LayEnd), 0);
  EXPECT_EQ(layout.count(), 0);
  // No pair: nothing changes.
  EXPECT_EQ(layout.Attach(3, LayEnd), 1);
  EXPECT_EQ(layout.count(), 0);
  EXPECT_EQ(layout.RemoveItem(99), 1);

  // A reference without an item.
  layout.SetItemRect(1, {0, 0, 10, 10});
  ASSERT_EQ(layout.Attach(1, LeftKind, AttachOtherSame, LeftRef, 5, LayEnd), 1);
  EXPECT_EQ(layout.Resolve(), 0);
  EXPECT_EQ(layout.Layout(50, 50), 0);

  // Two controls whose edges wait for each other.
  layout.SetItemRect(5, {20, 0, 30, 10});
  ASSERT_EQ(layout.Attach(5, LeftKind, AttachOtherFacing, LeftRef, 1, RightKind, AttachNone, LayEnd), 1);
  ASSERT_EQ(layout.Attach(1, RightKind, AttachOtherFacing, RightRef, 5, LeftKind, AttachNone, LayEnd), 1);
  EXPECT_EQ(layout.Resolve(), 0);
  EXPECT_FALSE(layout.ready());
  EXPECT_EQ(layout.Layout(300, 300), 0);
  EXPECT_EQ(rectOf(layout, 1), (AttachRect{0, 0, 10, 10}));
  EXPECT_EQ(rectOf(layout, 5), (AttachRect{20, 0, 30, 10}));
  // Removing the loop lets it resolve.
  layout.RemoveItem(5);
  layout.SetItemRect(5, {20, 0, 30, 10});
  EXPECT_EQ(layout.Resolve(), 1);
}

TEST(AttachLayout, LaterPairsOverrideAndReattachKeepsKinds) {
  CAttachLayout layout;
  layout.SetLayoutSize(100, 100);
  layout.SetItemRect(1, {10, 10, 20, 20});
  ASSERT_EQ(layout.Attach(1, RightKind, AttachParentFar, RightKind, AttachParentNear, LayEnd), 1);
  ASSERT_EQ(layout.Attach(1, LeftKind, AttachParentNear, LayEnd), 1);
  ASSERT_EQ(layout.Resolve(), 1);
  ASSERT_EQ(layout.Layout(150, 100), 1);
  EXPECT_EQ(rectOf(layout, 1), (AttachRect{10, 10, 70, 20}));
}

}  // namespace
