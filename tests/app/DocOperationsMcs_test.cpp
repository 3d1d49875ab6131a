// The operation manager reaches the document's "MCS" entry: Set MCS starts from its frame, and a
// frame written back lands in the entry.
#include <gtest/gtest.h>

#include <cstring>

#include "app/DocOperations.h"
#include "app/keltDoc1.h"
#include "model/CCsys.h"

namespace {

TEST(DocOperationsMcs, TheMcsEntryIsReadAndWritten) {
  CKeltDoc doc;
  DocOperations *ops = doc.OperationDocument();
  CCsysList *list = doc.CoordinateSystems();
  ASSERT_NE(ops, nullptr);
  ASSERT_NE(list, nullptr);
  const int mcs = list->GetMcsIndex();
  ASSERT_EQ(list->GetName(mcs), "MCS");
  const double frame[12] = {1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};
  list->SetFrame(mcs, frame);
  const PlaneFrame read = ops->McsFrame();
  EXPECT_EQ(read.origin.x, 1);
  EXPECT_EQ(read.origin.z, 3);
  EXPECT_EQ(read.xAxis.y, 1);
  EXPECT_EQ(read.yAxis.x, -1);
  EXPECT_EQ(read.zAxis.z, 1);

  PlaneFrame moved = read;
  moved.origin = {0, 0, 42.5};
  ops->SetMcsFrame(moved);
  const double *f = list->GetFrame(mcs);
  ASSERT_NE(f, nullptr);
  const double expected[12] = {0, 0, 42.5, 0, 1, 0, -1, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(f, expected, sizeof expected), 0);
  // The world entry is left alone.
  const double *world = list->GetFrame(mcs + 1);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world[2], 0);
}

}  // namespace
