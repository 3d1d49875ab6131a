// The manager's command routing: each id reaches its handler, the update handlers answer for
// the ids the manager takes, and other ids are left to the next target.

#include <gtest/gtest.h>

#include <vector>

#include "managers/mopman.h"
#include "mop_fakes.h"

namespace {

// OnCommand's answer only says whether the id belongs to the manager, so true alone does not prove
// that the right handler ran. The evidence is what each handler leaves in the fake document and
// sheets: pocketing with no regions still returns true but posts MOP_MSG_NO_REGIONS.
TEST(MopCommandRouting, IdsReachTheirHandlers) {
  {
    mopfakes::Bench b;
    EXPECT_TRUE(b.man->OnCommand(CMD_POCKETING_25));
    EXPECT_EQ(b.doc.messages, std::vector<int>{MOP_MSG_NO_REGIONS}) << "the handler ran its checks";
    EXPECT_TRUE(b.man->OnCommand(CMD_25_AXIS_METHODS));
    EXPECT_TRUE(b.man->OnCommand(CMD_4TH_AXIS_METHODS));
    EXPECT_EQ(b.sheets.menus, (std::vector<int>{MOP_MENU_25_AXIS, MOP_MENU_4TH_AXIS}));
    EXPECT_TRUE(b.man->OnCommand(CMD_SETUP_TURNING_MACHINE));
    EXPECT_EQ(b.sheets.setups.size(), 1u);
    EXPECT_TRUE(b.man->OnCommand(CMD_SET_MCS));
    EXPECT_EQ(b.sheets.coordSheets.size(), 1u);
    EXPECT_TRUE(b.man->OnCommand(CMD_MACHINING_METHODS));
    EXPECT_TRUE(b.man->OnCommand(CMD_METHODS_SPARE));
  }
  {
    // A fresh bench is used, so exactly one modal sheet in the record can only come from this
    // command.
    mopfakes::Bench b;
    b.sheets.button = MOP_SHEET_CANCEL;
    EXPECT_TRUE(b.man->OnCommand(CMD_ROTATE_TABLE));
    ASSERT_EQ(b.sheets.modals.size(), 1u);
    EXPECT_EQ(b.sheets.modals[0].command, CMD_ROTATE_TABLE);
  }
  mopfakes::Bench b;
  EXPECT_FALSE(b.man->OnCommand(32774)) << "not the manager's";
  bool enabled = true;
  EXPECT_FALSE(b.man->OnUpdate(32774, &enabled));
}

TEST(MopCommandRouting, UpdateHandlers) {
  struct Case {
    int command;
    bool busy;
    int geometry;
    bool enabled;
  };
  // The rows show three kinds of rule: pocketing needs an idle document and some geometry,
  // CMD_SET_MCS needs only an idle one, and CMD_EDIT_OPERATION_INFO stays enabled even while busy
  // and without geometry.
  const Case cases[] = {
      {CMD_POCKETING_25, false, 1, true},         {CMD_POCKETING_25, false, 0, false},
      {CMD_POCKETING_25, true, 1, false},         {CMD_FOURTH_AXIS_ENGRAVING, false, 0, false},
      {CMD_25_AXIS_METHODS, false, 0, false},     {CMD_4TH_AXIS_METHODS, false, 1, true},
      {CMD_SET_MCS, false, 0, true},              {CMD_SET_MCS, true, 0, false},
      {CMD_SET_TURNING_MACHINE_ZERO, true, 1, false}, {CMD_EDIT_OPERATION_INFO, true, 0, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.command << " busy " << k.busy << " geometry " << k.geometry);
    mopfakes::Bench b;
    b.doc.busy = k.busy;
    b.doc.geometryCount = k.geometry;
    // Starting from the opposite of the expected value makes a handler that never writes the flag
    // fail.
    bool enabled = !k.enabled;
    EXPECT_TRUE(b.man->OnUpdate(k.command, &enabled));
    EXPECT_EQ(enabled, k.enabled);
  }
}

}  // namespace
