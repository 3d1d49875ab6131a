/*
 * Checks the path of a menu command from its id to the object that handles it. A filter first
 * decides whether a running computation or a pick swallows the id, and ids are translated to the
 * range wx accepts and back. A target list then offers the event to its members in order until one
 * of them handles it. Model objects without any wx base join that list through an adapter, which
 * is tried here with small fake targets. The busy state is global to the process, so a test that
 * calls BeginBusy ends with EndBusy.
 */
#include "app/CommandRouting.h"
#include "app/ModelCommandTarget.h"
#include "model/CommandTable.h"

#include "host/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/event.h>

namespace {

struct Sounds {
  // The lambdas made in filter() capture this, so the Sounds object must outlive the filter and
  // stay where it is.
  int bells = 0, dings = 0;
  CommandFilter filter() {
    CommandFilter f;
    f.bell = [this] { ++bells; };
    f.ding = [this] { ++dings; };
    return f;
  }
};

TEST(CommandRouting, TheBusyListHasItsTwentyFiveIds) {
  const int busyList[] = {32774, 32775, 32790, 32777, 32778, 32779, 32776, 32844, 32842, 32849, 32786, 32787, 32846,
                          32789, 32878, 33010, 32814, 32874, 32872, 33001, 32815, 32926, 61464, 33151, 33164};
  int passing = 0;
  // Counting over the whole 16-bit range catches an extra id that got into the list; the loop
  // below catches a missing one. Together they fix the set exactly.
  for (int id = 0; id < 65536; ++id) passing += IsBusyListCommand(id);
  EXPECT_EQ(passing, 25);
  for (int id : busyList) {
    EXPECT_EQ(IsBusyListCommand(id), 1) << id;
    // For example 32774 | 0x10000 is 98310, which must be judged as 32774 again.
    EXPECT_EQ(IsBusyListCommand(id | 0x10000), 1) << "low 16 bits count: " << id;
  }
  EXPECT_EQ(IsBusyListCommand(ID_ESC), 0);
}

TEST(CommandRouting, BusyFilter) {
  Sounds sounds;
  const CommandFilter filter = sounds.filter();
  struct Case {
    int id;
    bool update;
    int swallowed;
  };
  // Not busy, everything passes.
  for (int id : {int(ID_ZOOM_IN), 32800, int(ID_ESC), int(ID_FILE_OPEN)}) EXPECT_EQ(filter.BusySwallows(id, false), 0) << id;
  BeginBusy();
  const Case cases[] = {
      {ID_ZOOM_IN, false, 0}, {ID_ZOOM_IN, true, 0}, {ID_STOP, false, 0},    {61464, true, 0},
      {32800, false, 1},      {32800, true, 1},      {ID_FILE_OPEN, false, 1}, {ID_ESC, true, 1},
      {ID_ESC | 0x10000, true, 1},
  };
  // Esc is swallowed here as an update event, even with bit 16 set, but passes below as a command.
  // The checks after this loop prove that update events neither abort nor beep.
  for (const Case &c : cases) EXPECT_EQ(filter.BusySwallows(c.id, c.update), c.swallowed) << c.id << " " << c.update;
  EXPECT_EQ(GetUserAbort(), 0);
  EXPECT_EQ(sounds.bells, 0);
  // Esc twice: one abort, one beep, and both go on to Esc's own handler.
  EXPECT_EQ(filter.BusySwallows(ID_ESC, false), 0);
  EXPECT_EQ(filter.BusySwallows(ID_ESC, false), 0);
  EXPECT_EQ(GetUserAbort(), 1);
  EXPECT_EQ(PollUserAbort(), 1);
  EXPECT_EQ(sounds.bells, 1);
  // The next computation beeps again.
  BeginBusy();
  // BeginBusy has cleared the earlier abort, so this Esc counts as a first one and the bell total
  // goes from 1 to 2.
  EXPECT_EQ(filter.BusySwallows(ID_ESC, false), 0);
  EXPECT_EQ(sounds.bells, 2);
  EndBusy();
}

TEST(CommandRouting, PickingFilter) {
  Sounds sounds;
  const CommandFilter filter = sounds.filter();
  // The first argument tells whether a pick is active; with 0 even Open passes, and without a
  // ding.
  EXPECT_EQ(filter.PickingSwallows(0, ID_FILE_OPEN), 0);
  EXPECT_EQ(sounds.dings, 0);
  EXPECT_EQ(filter.PickingSwallows(1, ID_FILE_OPEN), 1);   // Open sounds and opens nothing
  EXPECT_EQ(sounds.dings, 1);
  EXPECT_EQ(filter.PickingSwallows(1, ID_FIT_VIEW), 0);    // view commands go on
  EXPECT_EQ(filter.PickingSwallows(1, ID_ESC), 0);
  EXPECT_EQ(sounds.dings, 1);
}

TEST(CommandRouting, WindowIdsRoundTrip) {
  for (int id : {1187, int(ID_ZOOM_IN), int(ID_ESC), int(ID_STOP), int(ID_GETTING_STARTED), int(ID_FILE_OPEN),
                 int(ID_APP_ABOUT), 61464, 63999, 64768, 65534, 31235, 31236, 31244}) {
    // wx keeps menu ids within a signed 16-bit range, so ids such as 61464 have to be moved below
    // 0x7FFF. The way back must give the same id, or a handler would see a different command.
    const int wx = WxCommandId(id);
    EXPECT_GE(wx, 0) << id;
    EXPECT_LT(wx, 0x7FFF) << id;
    EXPECT_EQ(CommandIdOfWx(wx), id) << id;
  }
  // The moved ids that would land on the program's own band get none.
  EXPECT_EQ(WxCommandId(64012), -1);
}

// A target that records the commands it was offered and handles one id.
class RecordingTarget : public wxEvtHandler {
public:
  RecordingTarget(std::vector<std::string> *log, int name, int handles, int *destroyed)
      : log_(log), name_(name), destroyed_(destroyed) {
    // wx searches handlers added with Bind from the newest to the oldest, so the recorder bound
    // second runs first. It logs the name and skips, which lets this handler run afterwards if the
    // id matches.
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { log_->push_back("handled by " + std::to_string(name_)); }, handles);
    Bind(wxEVT_MENU, [this](wxCommandEvent &e) {
      log_->push_back(std::to_string(name_));
      e.Skip();
    });
  }
  ~RecordingTarget() override { ++*destroyed_; }

private:
  std::vector<std::string> *log_;
  int name_;
  int *destroyed_;
};

TEST(CommandRouting, TargetsPastTheFirstCapacityKeepTheirOrderAndAreOwned) {
  std::vector<std::string> log;
  int destroyed = 0;
  {
    // The inner scope destroys the list before the count of destroyed targets is read; log and
    // destroyed lie outside it because the targets write to them.
    CommandTargets targets;
    EXPECT_EQ(targets.Capacity(), 10);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(targets.Add(new RecordingTarget(&log, i, 100 + i, &destroyed)), 1);
    EXPECT_EQ(targets.Count(), 12);
    EXPECT_EQ(targets.Capacity(), 20);   // the eleventh doubled it

    wxCommandEvent last(wxEVT_MENU, 111);   // only the twelfth handles it
    EXPECT_EQ(targets.Dispatch(last), 1);
    // Target 11 writes two entries, its name and then "handled by 11", so the log holds 12 names
    // and one more line.
    ASSERT_EQ(log.size(), 12u + 1u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(log[std::size_t(i)], std::to_string(i));
    EXPECT_EQ(log.back(), "handled by 11");

    log.clear();
    wxCommandEvent nobody(wxEVT_MENU, 999);
    EXPECT_EQ(targets.Dispatch(nobody), 0);
    EXPECT_EQ(log.size(), 12u);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 12);
}

// A model command target: a table of two commands, one of them disabled by its rule.
class PlainTarget {
public:
  std::vector<int> ran;
  bool second = false;
  // The result says whether the id is in the table, which decides whether the event goes on to the
  // next target.
  bool OnCommand(int id) { return commandRun(*this, kTable, id); }
  bool OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kTable, id, enabled); }

private:
  void First() { ran.push_back(1); }
  void Second() { ran.push_back(2); }
  bool SecondEnabled() const { return second; }
  // A null rule means always enabled, as the update cases for 33189 show.
  static constexpr CommandEntry<PlainTarget> kTable[] = {
      {33189, &PlainTarget::First, nullptr},
      {57603, &PlainTarget::Second, &PlainTarget::SecondEnabled},
  };
};

TEST(CommandRouting, ModelTargetsAnswerTheirTableThroughTheAdapter) {
  PlainTarget plain;
  int destroyed = 0;
  std::vector<std::string> log;
  // Declared last so that it is destroyed first, while the log and the counter its targets point
  // to still exist.
  CommandTargets targets;
  targets.Add(new ModelCommandTarget<PlainTarget>(&plain));
  targets.Add(new RecordingTarget(&log, 1, 99, &destroyed));

  wxCommandEvent first(wxEVT_MENU, WxCommandId(33189));
  EXPECT_EQ(targets.Dispatch(first), 1);
  // The member second is still false here, yet the command runs: the enable rule shapes update
  // events only and does not block a dispatched command.
  wxCommandEvent second(wxEVT_MENU, WxCommandId(57603));
  EXPECT_EQ(targets.Dispatch(second), 1);
  EXPECT_EQ(plain.ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(log.empty()) << "handled commands go no further";

  wxCommandEvent other(wxEVT_MENU, WxCommandId(33190));
  EXPECT_EQ(targets.Dispatch(other), 0);
  EXPECT_EQ(log, std::vector<std::string>{"1"}) << "an id outside the table goes on";

  const struct {
    int id;
    bool secondEnabled;
    bool handled;
    bool enabled;
  } updates[] = {{33189, false, true, true}, {57603, false, true, false}, {57603, true, true, true},
                 {33190, false, false, true}};
  for (const auto &u : updates) {
    plain.second = u.secondEnabled;
    wxUpdateUIEvent update(WxCommandId(u.id));
    EXPECT_EQ(targets.Dispatch(update), u.handled ? 1 : 0) << u.id;
    // An unhandled update was never given a state, so its enabled flag means nothing.
    if (u.handled) {
      EXPECT_EQ(update.GetEnabled(), u.enabled) << u.id;
    }
  }
}

// A target that checks the button of its running command.
class CheckingTarget {
public:
  int running = 0;
  bool OnCommand(int id) { return id == 33123; }
  bool OnUpdate(int id, bool *enabled) const {
    *enabled = true;
    return id == 33123 || id == 33096;
  }
  // Having this method is what gives a target a check rule; PlainTarget lacks it and its items are
  // left unchecked.
  bool IsChecked(int id) const { return id == running; }
};

TEST(CommandRouting, TargetsWithACheckRuleCheckOnlyCheckableItems) {
  CheckingTarget checking;
  CommandTargets targets;
  targets.Add(new ModelCommandTarget<CheckingTarget>(&checking));
  checking.running = 33123;
  const struct {
    int id;
    bool checkable;
    bool setChecked;
    bool checked;
  } cases[] = {{33123, true, true, true}, {33096, true, true, false}, {33123, false, false, false}};
  for (const auto &c : cases) {
    wxUpdateUIEvent update(WxCommandId(c.id));
    // This marks the event as belonging to an item that cannot carry a check mark. The target must
    // still handle it but leave the check state unset, although 33123 is the running command.
    if (!c.checkable) update.DisallowCheck();
    EXPECT_EQ(targets.Dispatch(update), 1) << c.id;
    EXPECT_EQ(update.GetSetChecked(), c.setChecked) << c.id;
    if (c.setChecked) {
      EXPECT_EQ(update.GetChecked(), c.checked) << c.id;
    }
  }
  wxUpdateUIEvent plainUpdate(WxCommandId(33189));
  PlainTarget plain;
  CommandTargets plainTargets;
  plainTargets.Add(new ModelCommandTarget<PlainTarget>(&plain));
  EXPECT_EQ(plainTargets.Dispatch(plainUpdate), 1);
  EXPECT_FALSE(plainUpdate.GetSetChecked()) << "a target without a check rule checks nothing";
}

}  // namespace
