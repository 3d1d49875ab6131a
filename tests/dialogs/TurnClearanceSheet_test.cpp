// The turning clearance pages headless: radios and edits by mode, the values in single
// precision, and the sheet's rules over pages that narrow as the window does (change test,
// restamping, reopening on a negative value).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "dialogs/TurnClearanceSheet.h"

namespace {

using M = TurnClearancePageModel;

TEST(TurnClearancePage, RadiosAndEditsByMode) {
  struct Case {
    int kind, mode;
    int radio;
    bool part, stock, absolute;
  };
  // Modes 1, 2 and 3 each enable exactly one edit and mode 0 enables none. The radio ids depend on
  // the page: mode 1 is 1049 on the outer page and 1933 on the face page. Mode 7 has no radio, so
  // the checked id is 0 and all edits stay disabled.
  const Case cases[] = {
      {M::OUTER, 0, 1048, false, false, false}, {M::OUTER, 1, 1049, true, false, false},
      {M::INNER, 2, 1050, false, true, false},  {M::FACE, 1, 1933, true, false, false},
      {M::FACE, 3, 1895, false, false, true},   {M::FACE, 7, 0, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.mode);
    M m(c.kind);
    m.mode = c.mode;
    m.Update();
    EXPECT_EQ(m.checkedRadio, c.radio);
    EXPECT_EQ(m.editEnabled[0], c.part);
    EXPECT_EQ(m.editEnabled[1], c.stock);
    EXPECT_EQ(m.editEnabled[2], c.absolute);
  }
  M face(M::FACE);
  // A click sets the mode and refreshes the edits by itself; no separate Update is needed.
  face.Click(1933);
  EXPECT_EQ(face.mode, 1);
  EXPECT_TRUE(face.editEnabled[0]);
  EXPECT_EQ(face.Shape().edits[2], 1935);
  EXPECT_STREQ(face.Shape().radioTexts[1], "Part Max. + Dist");
  EXPECT_STREQ(M(M::OUTER).Shape().group, "Clearance Distance");
}

TEST(TurnClearancePage, ExchangeTakesTheCheckedRadioAndTheThreeValues) {
  M m(M::INNER);
  std::map<int, std::string> texts = {{1440, "0.5"}, {1931, "2"}, {1932, "-0.001"}};
  // The second argument is the index of the checked radio and becomes the mode as it is.
  ASSERT_TRUE(m.Exchange([&](int id) { return texts[id]; }, 3).ok());
  EXPECT_EQ(m.mode, 3);
  EXPECT_EQ(m.partDistance, 0.5f);
  EXPECT_EQ(m.stockDistance, 2.0f);
  EXPECT_EQ(m.absolute, -0.001f) << "the sheet judges the sign";
  texts[1931] = "two";
  // The exchange stops at the control that fails and returns its id with the message. The mode has
  // already become -1 by then, so a failed exchange does not leave the model untouched.
  const TurnExchange r = m.Exchange([&](int id) { return texts[id]; }, -1);
  EXPECT_EQ(r.control, 1931);
  EXPECT_EQ(r.message, "Please enter a number.");
  EXPECT_EQ(m.mode, -1);
  EXPECT_EQ(m.Text(1440), "0.5");
}

// Dialogs whose clearance sheet loads pages as the window does, lets `edit` change them and
// stores them back (OK), counting the runs and the messages.
struct PageDialogs : PreferenceDialogs {
  // Gets the run number, counted from 0, and the three pages in the order outer, inner, face. A
  // page is null when its record was not passed, so an edit must only touch pages that it knows
  // are there.
  std::function<void(int run, M *pages[3])> edit;
  int runs = 0;
  std::vector<int> messages;
  int Tolerances(double *, double *, double *, double) override { return 0; }
  int TurnClearances(ClearancePageValues *od, ClearancePageValues *id, ClearancePageValues *face) override {
    ClearancePageValues *values[3] = {od, id, face};
    // The models are built anew in each run and loaded from the values handed in. What a reopened
    // sheet shows therefore comes from the caller and not from the edits of the run before.
    M models[3] = {M(M::OUTER), M(M::INNER), M(M::FACE)};
    M *pages[3] = {};
    for (int i = 0; i < 3; ++i)
      if (values[i] != nullptr) {
        models[i].Load(*values[i]);
        pages[i] = &models[i];
      }
    if (edit) edit(runs, pages);
    ++runs;
    for (int i = 0; i < 3; ++i)
      if (values[i] != nullptr) models[i].Store(values[i]);
    return 1;
  }
  int CommandPreferences(int *, int *, int *) override { return 0; }
  int MachiningPreferences(int *, int *) override { return 0; }
  int TurnFeeds(int, MopFeeds *, int) override { return 0; }
  int LoadFeeds(const LoadFeedsInputs &, MopFeeds *) override { return 0; }
  void Message(int id) override { messages.push_back(id); }
};

ClearancePlane plane(int mode, double part, double stock, double absolute) {
  ClearancePlane p{};
  p.stamp = -7;   // never a stamp the counter gives
  p.mode = mode;
  p.partDistance = part;
  p.stockDistance = stock;
  p.absolute = absolute;
  return p;
}

TEST(TurnClearanceSheetRules, ChangeTestAndRestampingThroughSinglePrecision) {
  struct Case {
    const char *name;
    ClearancePlane record;
    std::function<void(M *)> edit;
    int result;
  };
  // Only the value that belongs to the current mode counts as a change: in mode 3 a new absolute
  // value gives 1, a new part distance gives 0. A new mode is a change even when all three values
  // are equal. The 0.1 row shows that the rounding to float is not taken for an edit, although
  // double(0.1f) differs from 0.1.
  const Case cases[] = {
      {"nothing changed", plane(1, 2, 3, 4), [](M *) {}, 0},
      {"0.1 passes through single precision", plane(1, 0.1, 0.1, 0.1), [](M *) {}, 0},
      {"a mode switch with equal values", plane(1, 2, 2, 2), [](M *p) { p->mode = 2; }, 1},
      {"mode 0 never changes", plane(0, 2, 3, 4), [](M *p) { p->partDistance = 9; }, 0},
      {"the value of the mode moved", plane(3, 2, 3, 4), [](M *p) { p->absolute = 4.5f; }, 1},
      {"another mode's value moved", plane(3, 2, 3, 4), [](M *p) { p->partDistance = 7; }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The face record stays in mode 0, which never reports a change, so the result depends on the
    // outer record alone.
    ClearancePlane od = c.record, face = plane(0, 1, 1, 1);
    PageDialogs dialogs;
    dialogs.edit = [&](int, M *pages[3]) {
      ASSERT_NE(pages[0], nullptr);
      EXPECT_EQ(pages[1], nullptr) << "no inner record: no page";
      c.edit(pages[0]);
    };
    EXPECT_EQ(PrefEditTurnClearancePlanes(&od, nullptr, &face, &dialogs), c.result);
    EXPECT_NE(od.stamp, -7) << "every shown record is restamped";
    EXPECT_NE(face.stamp, -7);
    // A double that came from a float survives the round trip unchanged; a plain 0.1 would not.
    EXPECT_EQ(od.partDistance, double(float(od.partDistance))) << "written through single precision";
  }
  ClearancePlane od = plane(1, 0.1, 0, 0);
  PageDialogs dialogs;
  EXPECT_EQ(PrefEditTurnClearancePlanes(&od, nullptr, nullptr, &dialogs), 0);
  // The record is rewritten even when the result is 0: 0.1 comes back as about 0.1000000015.
  EXPECT_EQ(od.partDistance, double(0.1f));
}

TEST(TurnClearanceSheetRules, ANegativeValueReopensWithTheStoredValuesAndZeroIsAccepted) {
  // Mode 3 makes the absolute value the one that is judged. Run 0 enters -0.001, which brings
  // message 62511 and a second run; run 1 enters 0, which is accepted and differs from the stored
  // 2, so the result is 1.
  ClearancePlane face = plane(3, 0, 0, 2);
  PageDialogs dialogs;
  std::vector<float> shown;
  dialogs.edit = [&](int run, M *pages[3]) {
    shown.push_back(pages[2]->absolute);
    pages[2]->absolute = run == 0 ? -0.001f : 0.0f;
  };
  EXPECT_EQ(PrefEditTurnClearancePlanes(nullptr, nullptr, &face, &dialogs), 1);
  EXPECT_EQ(dialogs.runs, 2);
  EXPECT_EQ(dialogs.messages, std::vector<int>{62511});
  EXPECT_EQ(shown, (std::vector<float>{2, 2})) << "the second run shows the stored value";
  EXPECT_EQ(face.absolute, 0);
}

TEST(TurnClearanceSheetRules, CaptionIsTheFirstLineOfItsText) {
  EXPECT_EQ(TurnClearanceCaption(), "Specify Turn Clearance Control");
}

}  // namespace
