#pragma once
// Keeps controls attached to the edges of their parent or of other controls while the parent
// changes size. Windowless: a window binding reads the rectangles and moves the controls.

#include <cstddef>
#include <cstdint>
#include <vector>

struct AttachRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const AttachRect &) const = default;
};

enum AttachKind : int32_t {
  AttachNone = 0,
  AttachParentNear = 1,
  AttachOtherFacing = 2,
  AttachParentFar = 3,
  AttachOtherSame = 4,
  AttachParentFraction = 5,
  AttachOtherFraction = 6,
};

enum AttachKey : int32_t {
  LayEnd = 0,
  TopKind = 1, LeftKind, RightKind, BottomKind,
  TopOffset = 5, LeftOffset, RightOffset, BottomOffset,
  TopFraction = 9, LeftFraction, RightFraction, BottomFraction,
  TopRef = 13, LeftRef, RightRef, BottomRef,
};

inline constexpr int32_t kAttachNotGiven = 0x7FFFFFFF;

// Edges in the order top, left, right, bottom.
struct LayoutItem {
  int32_t id = 0;
  int32_t kind[4] = {0, 0, 0, 0};
  int32_t given[4] = {kAttachNotGiven, kAttachNotGiven, kAttachNotGiven, kAttachNotGiven};
  int32_t offset[4] = {0, 0, 0, 0};
  int32_t fraction[4] = {0, 0, 0, 0};
  int32_t refId[4] = {0, 0, 0, 0};
  int32_t ref[4] = {-1, -1, -1, -1};  // item indices, set by Resolve
  AttachRect newRect;
  AttachRect rect;
  int32_t width = 0, height = 0;
  int32_t flags = 0;
};

class CAttachLayout {
 public:
  virtual ~CAttachLayout() = default;

  // Key/value pairs up to the first key LayEnd. 1, or 0 when a key is unknown or a reference is
  // missing (the item is removed).
  template <class... A>
  int Attach(int32_t id, A... keyValues) {
    const int32_t all[] = {static_cast<int32_t>(keyValues)..., 0};
    int count = 0;
    while (2 * count + 1 < int(sizeof all / sizeof all[0]) && all[2 * count] != LayEnd) ++count;
    if (count == 0) return 1;
    return AttachPairs(id, all, count);
  }
  virtual int AttachPairs(int32_t id, const int32_t *pairs, int count);
  int SetItemRect(int32_t id, const AttachRect &rect);
  int GetItemRect(int32_t id, AttachRect *out) const;
  int RemoveItem(int32_t id);
  // Measures the offsets not given and checks that every edge can be computed. 1, or 0.
  virtual int Resolve();
  // Computes the rectangles for a parent of that size. 1, or 0 when not resolved or unsolvable.
  virtual int Layout(int32_t width, int32_t height);

  // The parent's client size that Resolve measures against.
  void SetLayoutSize(int32_t width, int32_t height) {
    layoutWidth_ = width;
    layoutHeight_ = height;
  }
  bool ready() const { return ready_; }
  int count() const { return int(items_.size()); }
  const std::vector<LayoutItem> &items() const { return items_; }

 protected:
  int Find(int32_t id) const;
  LayoutItem &FindOrAdd(int32_t id);
  int Compute(int32_t w, int32_t h);

  bool ready_ = false;
  std::vector<LayoutItem> items_;
  int32_t fractionBaseX_ = 100, fractionBaseY_ = 100;
  int32_t layoutWidth_ = 0, layoutHeight_ = 0;
};
