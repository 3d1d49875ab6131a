/*
 * Checks the rectangle a child sheet gets inside its frame, with and without room for a group box
 * caption.
 */
#include "app/ChildPropertyPage.h"

#include <gtest/gtest.h>

namespace {

TEST(ChildPropertyPage, SheetCoversItsFrameInsetAndClearsAGroupBoxCaption) {
  struct Case {
    wxRect frame;
    bool groupBox;
    wxRect sheet;
  };
  // The inset is 2 on each side, so 200x100 becomes 196x96; a caption takes 5 more from the top,
  // giving y 27 and height 91.
  const Case cases[] = {
      {{10, 20, 200, 100}, false, {12, 22, 196, 96}},
      {{10, 20, 200, 100}, true, {12, 27, 196, 91}},
      {{0, 0, 3, 3}, false, {2, 2, 0, 0}},   // too small: an empty sheet, never a negative size
      {{0, 0, 6, 6}, true, {2, 7, 2, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.x << "," << c.frame.y << " " << c.frame.width << "x" << c.frame.height
                                    << (c.groupBox ? " group" : ""));
    EXPECT_EQ(ChildSheetRect(c.frame, c.groupBox), c.sheet);
  }
}

}  // namespace
