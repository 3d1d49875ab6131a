// Table rotation: the one rotary-table record, its refusals, and the caller's busy state.

#include <gtest/gtest.h>

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/path.h"
#include "support/cls_build.h"

namespace {

TEST(PathRotateTable, WritesOneAbsoluteRecordAndKeepsTheCallersBusyState) {
  ClsList *list = nullptr;
  ASSERT_EQ(clsCreate(&list), ST_OK);
  RotateTableParams params{};
  params.direction = 1;
  params.angle = 37.5;
  const Point3 centre{1, 2, 3};
  // An outer busy section is opened first, so that a surplus EndBusy inside the call would show as
  // a count of 0.
  BeginBusy();
  EXPECT_EQ(pathRotateTable(1, &centre, &params, list), ST_OK);
  EXPECT_EQ(IsBusy(), 1);   // the caller's busy section is not ended here
  EndBusy();
  const auto records = testsupport::clsRecords(list);
  ASSERT_EQ(records.size(), 1u);
  // Must stop the test on a mismatch, since the payload cast below relies on this record type.
  ASSERT_EQ(records[0]->type, CLS_ROTABL);
  const auto *t = static_cast<const ClsRotabl *>(records[0]->payload);
  // The first argument comes back as the axis and direction 1 as clockwise.
  EXPECT_EQ(t->axis, 1);
  EXPECT_EQ(t->absolute, 1);
  EXPECT_EQ(t->clockwise, 1);
  EXPECT_EQ(t->angle, 37.5);
  EXPECT_EQ(t->centre[0], 1.0);
  EXPECT_EQ(t->centre[1], 2.0);
  EXPECT_EQ(t->centre[2], 3.0);

  EXPECT_EQ(pathRotateTable(0, &centre, nullptr, list), ST_BAD_ARGS);
  EXPECT_EQ(pathRotateTable(0, &centre, &params, nullptr), ST_BAD_ARGS);
  // Checked after the caller's section was closed, so a refusal that left its own section open
  // would show here.
  EXPECT_EQ(IsBusy(), 0);
  clsFree(&list);
}

}  // namespace
