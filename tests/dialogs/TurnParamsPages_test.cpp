// The turning sheets' page models headless: approach lists by tool, storing per approach type,
// the entry and exit pages following the request copy, arrows and floors, the roughing panes'
// own copies, picks and the exchange of typed texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dialogs/TurnParamsPages.h"
#include "managers/MopRequest.h"

namespace {

// Values are picked so that a write shows. The second allowance (0.7) differs from the first
// (0.2), total depth mode and depth (0 and 9) differ from the 1 and 0 that the roughing page
// stores, and 0.01 and 0.2 change when they pass through a float while 0.25 does not.
TurnCutParams cutRecord(int approach) {
  TurnCutParams cut{};
  cut.tolerance = 0.01;
  cut.stockAllowance = 0.2;
  cut.stockAllowance2 = 0.7;
  cut.compensation = 1;
  cut.approachType = approach;
  cut.useContainment = 0;
  cut.containZ1 = 1, cut.containX1 = 2, cut.containZ2 = 3, cut.containX2 = 4;
  cut.cutPattern = 0;
  cut.zigZag = 0;
  cut.cutDirection = 0;
  cut.topOfCutMode = 1;
  cut.topOfCut = 2.5;
  cut.depthPerCutMode = 1;
  cut.numberOfPasses = 3;
  cut.depthPerCut = 0.25;
  cut.linearPatternOption = 1;
  cut.totalDepthMode = 0;
  cut.totalDepth = 9;
  return cut;
}

// Move sets told apart by their lengths: outer 1x, face 2x, inner 3x.
TurnEngRetParams engRetRecord() {
  // The tenths tell the moves apart: .1 approach, .2 engage, .3 retract, .4 depart. A length of
  // 3.2 in a later test therefore means the engage move of the inner set.
  TurnEngRetParams r{};
  r.cutTransfer = 1;
  r.skimClearance = 0.5;
  auto fill = [](EntryExitMoves *set, double base) {
    set->approach = {0, 0, base + 0.1, 10};
    set->engage = {2, 0, base + 0.2, 20};
    set->retract = {0, 0, base + 0.3, 30};
    set->depart = {2, 0, base + 0.4, 40};
  };
  fill(&r.outerMoves, 1);
  fill(&r.faceMoves, 2);
  fill(&r.innerMoves, 3);
  return r;
}

TurnTool toolOf(int orientation, int insertKind = 0) {
  TurnTool tool{};
  tool.orientation = orientation;
  tool.insertKind = insertKind;
  return tool;
}

// A request copy as the sheet holds it.
struct Copy {
  // The request points at the two records beside it in the same object, so a copied Copy would
  // still point at the records of its source. The tests build each one in place and pass its
  // request by address.
  TurnCutParams cut;
  TurnEngRetParams engRet;
  MopRequest request{};
  explicit Copy(int approach, int command = TURN_CMD_ROUGH) : cut(cutRecord(approach)), engRet(engRetRecord()) {
    request.commandId = command;
    request.turnCut = &cut;
    request.turnEngRet = &engRet;
  }
};

std::vector<std::string> itemTexts(const std::vector<TurnApproachItem> &items) {
  std::vector<std::string> texts;
  for (const TurnApproachItem &item : items) texts.push_back(item.text);
  return texts;
}

// The position in the list is not the approach type. An inner tool lists one item at position 0,
// which has to be stored as approach 1. A stored approach that the tool does not offer falls to
// the first item offered, as with orientation 0 and stored 1, which comes back as 0.
TEST(TurnGlobalPage, ApproachListByToolAndStoredValue) {
  struct Case {
    const char *name;
    int orientation;   // kNoTool: none
    int insertKind;
    int page;
    int stored;
    std::vector<std::string> items;
    int storedBack;
  };
  // This must stay clear of the orientations tried below, which include the unknown values 7 and
  // -3. Those go in with a real tool, while this one stands for a null tool.
  constexpr int kNoTool = 1000;
  const std::vector<std::string> all = {"Outer Diameter", "Inner Diameter", "Front Facing"};
  const Case cases[] = {
      {"no tool keeps face", kNoTool, 0, 1411, 2, all, 2},
      {"forward outer tool keeps outer", 0, 0, 1411, 0, {"Outer Diameter", "Front Facing"}, 0},
      {"forward outer tool refuses inner", 0, 0, 1411, 1, {"Outer Diameter", "Front Facing"}, 0},
      {"backward outer tool", 1, 0, 1411, 2, {"Outer Diameter"}, 0},
      {"inner tool turns outer into inner", 2, 0, 1411, 0, {"Inner Diameter"}, 1},
      {"inner tool, other hand", 3, 0, 1409, 2, {"Inner Diameter"}, 1},
      {"grooving insert on 1409 offers all", 2, TURN_INSERT_GROOVE_RADIUS, 1409, 0, all, 0},
      {"grooving insert on 1411 goes by orientation", 2, TURN_INSERT_GROOVE, 1411, 0, {"Inner Diameter"}, 1},
      {"unknown orientation offers the no-tool list", 7, 0, 1411, 1, all, 1},
      {"negative orientation offers the no-tool list", -3, 0, 1409, 2, all, 2},
      {"stored approach out of range shows as face", kNoTool, 0, 1411, 5, all, 2},
  };
  for (const Case &c : cases) {
    // The case name is added to each failure message, since all rows fail on the same source
    // lines.
    SCOPED_TRACE(c.name);
    TurnTool tool = toolOf(c.orientation, c.insertKind);
    const TurnTool *active = c.orientation == kNoTool ? nullptr : &tool;
    TurnCutParams cut = cutRecord(c.stored);
    TurnGlobalPageModel page(c.page);
    page.Load(&cut, active, TURN_KIND_FINISH);
    page.CreateWindow();
    EXPECT_EQ(itemTexts(page.approachItems), c.items);
    // This has to be an ASSERT, because the next line uses the index as a subscript and a negative
    // one would turn into a huge unsigned number.
    ASSERT_GE(page.approachIndex, 0);
    // Comparing the selected text with the text of the expected approach ties the list position to
    // the approach type that Store writes below.
    EXPECT_STREQ(page.approachItems[std::size_t(page.approachIndex)].text, TurnApproachText(c.storedBack));
    TurnCutParams out{};
    page.Store(&out);
    EXPECT_EQ(out.approachType, c.storedBack);
  }
}

// The expected values show which fields are kept in single precision. Tolerance and allowance come
// back as double(0.01f) and double(0.2f), not as 0.01 and 0.2.
TEST(TurnGlobalPage, StoresItsFieldsAndDuplicatesTheAllowance) {
  TurnCutParams cut = cutRecord(0);
  TurnGlobalPageModel page(TurnGlobalPageModel::PAGE_ROUGH);
  page.Load(&cut, nullptr);
  TurnCutParams out = cut;
  page.Store(&out);
  EXPECT_EQ(out.tolerance, double(0.01f));
  EXPECT_EQ(out.stockAllowance, double(0.2f));
  // The target starts with 0.7 here, so equality shows that Store overwrote the second allowance
  // with the first.
  EXPECT_EQ(out.stockAllowance2, out.stockAllowance);
  EXPECT_EQ(out.compensation, 1);
  EXPECT_EQ(out.useContainment, 0);
  EXPECT_EQ(out.containZ1, 1);
  EXPECT_EQ(out.containX2, 4);
}

// The record has containment off, so a stored 1 can come only from the grooving kind. When
// containment is forced, its check box is disabled and the coordinates are open for input.
TEST(TurnGlobalPage, GroovingKindsForceContainmentAndPictures) {
  struct Case {
    const char *name;
    int page, kind, approach;
    int picture;
    bool forced;
  };
  const Case cases[] = {
      {"roughing outer", 1411, TURN_KIND_ROUGH, 0, 647, false},
      {"roughing face", 1411, TURN_KIND_ROUGH, 2, 648, false},
      {"finishing inner", 1409, TURN_KIND_FINISH, 1, 649, false},
      {"groove roughing face", 1409, TURN_KIND_GROOVE_ROUGH, 2, 707, true},
      {"groove finishing inner", 1409, TURN_KIND_GROOVE_FINISH, 1, 777, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnCutParams cut = cutRecord(c.approach);
    TurnGlobalPageModel page(c.page);
    page.Load(&cut, nullptr, c.kind);
    page.CreateWindow();
    EXPECT_EQ(page.picture, c.picture);
    // The two flags are opposites here because the record has containment off. The free kinds can
    // still tick the box, but their coordinates stay disabled until then.
    EXPECT_EQ(page.containCheckEnabled, !c.forced);
    EXPECT_EQ(page.coordinatesEnabled, c.forced);
    TurnCutParams out{};
    page.Store(&out);
    EXPECT_EQ(out.useContainment, c.forced ? 1 : 0);
  }
}

// For tolerance and stock the floor is tested against the value before the step. 0.15 goes down to
// about 0.05, below the step itself, while 0.1 and 0.05 both end at 0.1. Coordinates are held at 0
// instead, so 0.05 and -4 both become 0.
TEST(TurnGlobalPage, ArrowsStepATenthAndStopAtTheirFloors) {
  struct Case {
    const char *name;
    int spin;
    bool up;
    double before, after;
  };
  const Case cases[] = {
      {"tolerance down in single precision", TurnGlobalPageModel::ID_TOLERANCE_SPIN, false, 0.15, double(0.15f - 0.1f)},
      {"tolerance 0.1 down stays", TurnGlobalPageModel::ID_TOLERANCE_SPIN, false, 0.1, double(0.1f)},
      {"stock below the step takes it", TurnGlobalPageModel::ID_STOCK_SPIN, false, 0.05, double(0.1f)},
      {"stock up", TurnGlobalPageModel::ID_STOCK_SPIN, true, 0.3, double(0.3f + 0.1f)},
      {"start X floors at 0", TurnGlobalPageModel::ID_COORD1_SPIN, false, 0.05, 0.0},
      {"end Z floors at 0", TurnGlobalPageModel::ID_COORD4_SPIN, false, -4.0, 0.0},
      {"end X up", TurnGlobalPageModel::ID_COORD3_SPIN, true, 1.0, 1.1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnGlobalPageModel page(TurnGlobalPageModel::PAGE_GLOBAL);
    // The pointer is set for the two single precision fields and null for a coordinate, and from
    // here on it decides which kind of field the row reads and writes.
    float *f = c.spin == TurnGlobalPageModel::ID_TOLERANCE_SPIN ? &page.tolerance
               : c.spin == TurnGlobalPageModel::ID_STOCK_SPIN ? &page.stockAllowance
                                                              : nullptr;
    // The arrow and its edit field have separate ids, and Coordinate() looks up by the edit field.
    // Rows with a float field also fall through to the last id, but it is not used for them.
    const int edit = c.spin == TurnGlobalPageModel::ID_COORD1_SPIN   ? TurnGlobalPageModel::ID_COORD1
                     : c.spin == TurnGlobalPageModel::ID_COORD3_SPIN ? TurnGlobalPageModel::ID_COORD3
                                                                     : TurnGlobalPageModel::ID_COORD4;
    // Narrowing the table's double here gives the float field the same start value as typing it
    // would, so the expected results are written with float arithmetic too.
    if (f) *f = float(c.before);
    else *page.Coordinate(edit) = c.before;
    ASSERT_TRUE(page.Spin(c.spin, c.up));
    // This comparison allows a few units in the last place, enough for 1.0 + 0.1 against 1.1.
    EXPECT_DOUBLE_EQ(f ? double(*f) : *page.Coordinate(edit), c.after);
  }
}

// Two records are in play: the page loads from the manager's and writes its live changes into the
// sheet's copy, where the other pages can see them.
TEST(TurnGlobalPage, ApproachChangeWritesTheCopyAndAsksForResync) {
  Copy copy(0);
  TurnCutParams cut = cutRecord(0);
  TurnGlobalPageModel page(TurnGlobalPageModel::PAGE_ROUGH);
  page.Load(&cut, nullptr);
  page.SetCopy(&copy.request);
  page.CreateWindow();
  // Nothing has been edited yet, but the copy's second allowance has already changed from 0.7 to
  // the first one in single precision.
  EXPECT_EQ(copy.cut.stockAllowance2, double(0.2f));
  EXPECT_TRUE(page.SelectApproach(1));
  EXPECT_EQ(copy.cut.approachType, 1);
  // False means there is nothing to resync. Returning true here would make the caller reload the
  // entry and exit pages and lose what was typed there.
  EXPECT_FALSE(page.SelectApproach(1)) << "the same approach again";
  EXPECT_EQ(cut.approachType, 0) << "the manager's record is untouched";
}

// The direction is 0 when the first point lies above the second and 1 when it lies below. Outer
// turning compares Z, facing compares X: from (1, 9) to (4, 0) facing gives 1, though Z alone
// would give 0. The roughing page 1411 takes the corners but leaves the direction as it was.
TEST(TurnGlobalPage, PicksTakeCornersAndDeriveTheCutDirection) {
  struct Case {
    const char *name;
    int page, approach;
    Point3 first, second;
    int direction;   // copy's cut direction after the restore
    // In these rows a resync is asked for just where the direction leaves the 0 that the copy
    // started with.
    bool resync;
  };
  const Case cases[] = {
      {"outer, start above end in Z", 1409, 0, {3, 0, 5}, {3, 0, 2}, 0, false},
      {"outer, start below end in Z", 1409, 0, {3, 0, 2}, {3, 0, 5}, 1, true},
      {"face by X", 1409, 2, {1, 0, 9}, {4, 0, 0}, 1, true},
      {"rough rectangle never derives", 1411, 0, {3, 0, 2}, {3, 0, 5}, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Copy copy(c.approach);
    TurnCutParams cut = cutRecord(c.approach);
    TurnGlobalPageModel page(c.page);
    page.Load(&cut, nullptr);
    page.SetCopy(&copy.request);
    page.CreateWindow();
    page.StartPick();
    // The restore both fills the corners and updates the copy, so its result has to reach the
    // sheet, as the entry and exit pages depend on the cut direction.
    EXPECT_EQ(page.Restore(&c.first, &c.second), c.resync);
    EXPECT_EQ(copy.cut.cutDirection, c.direction);
    EXPECT_EQ(page.containStartX, c.first.x);
    EXPECT_EQ(page.containStartZ, c.first.z);
    EXPECT_EQ(page.containEndX, c.second.x);
    EXPECT_EQ(page.containEndZ, c.second.z);
    EXPECT_FALSE(page.picking);
  }
}

// The exchange reads each text through the callback and reports the id of the control that was
// refused, together with its message. Control 0 with an empty message means that all texts were
// taken. A refused field keeps its former value.
TEST(TurnPageExchange, RefusedTextsStopAtTheirControl) {
  struct Case {
    const char *name;
    std::map<int, std::string> texts;
    int control;
    std::string message;
  };
  // These also cover accepted spellings: blanks around a number, a minus sign and an exponent.
  const std::map<int, std::string> good = {{TurnGlobalPageModel::ID_TOLERANCE, "0.002"},
                                           {TurnGlobalPageModel::ID_STOCK, " 0.5 "},
                                           {TurnGlobalPageModel::ID_COORD1, "1"},
                                           {TurnGlobalPageModel::ID_COORD2, "2"},
                                           {TurnGlobalPageModel::ID_COORD3, "-3.5"},
                                           {TurnGlobalPageModel::ID_COORD4, "1e1"}};
  // It works on a copy of the good texts, so each bad row differs from the accepted one in a
  // single control.
  auto with = [&](int id, const char *text) {
    auto t = good;
    t[id] = text;
    return t;
  };
  const Case cases[] = {
      {"all numbers", good, 0, ""},
      {"letters as tolerance", with(TurnGlobalPageModel::ID_TOLERANCE, "abc"), TurnGlobalPageModel::ID_TOLERANCE,
       "Please enter a number."},
      {"trailing junk", with(TurnGlobalPageModel::ID_STOCK, "0.5mm"), TurnGlobalPageModel::ID_STOCK,
       "Please enter a number."},
      {"empty coordinate", with(TurnGlobalPageModel::ID_COORD3, ""), TurnGlobalPageModel::ID_COORD3,
       "Please enter a number."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnGlobalPageModel page(TurnGlobalPageModel::PAGE_GLOBAL);
    // Both start values differ from what the good texts would give (0.002 and -3.5), so a field
    // that was overwritten despite the refusal would show.
    page.tolerance = 0.25f;
    page.containEndX = 7;
    // at() throws for an id missing from the table, so a page that asks for a further control
    // fails the test instead of reading an empty text.
    const TurnExchange r = page.Exchange([&](int id) { return c.texts.at(id); });
    EXPECT_EQ(r.control, c.control);
    EXPECT_EQ(r.message, c.message);
    if (c.control == TurnGlobalPageModel::ID_TOLERANCE) { EXPECT_EQ(page.tolerance, 0.25f); }
    if (c.control == TurnGlobalPageModel::ID_COORD3) { EXPECT_EQ(page.containEndX, 7); }
    if (c.control == 0) { EXPECT_EQ(page.containEndZ, 10); }
  }
}

// Both ends of the range 0 to 100 are allowed, and the range holds for the linear pane only. A
// text that is no integer gets its own message, so 2.5 is refused as a fraction although it lies
// within the range.
TEST(TurnPageExchange, LinearPassesMustLieWithinTheRange) {
  struct Case {
    const char *name;
    bool linear;
    const char *passes;
    std::string message;
  };
  const Case cases[] = {
      {"0 passes is accepted", true, "0", ""},
      {"100 passes is accepted", true, "100", ""},
      {"101 passes refused", true, "101", "Please enter an integer between 0 and 100."},
      {"negative passes refused", true, "-1", "Please enter an integer between 0 and 100."},
      {"offset pane has no range", false, "500", ""},
      {"a fraction is no integer", true, "2.5", "Please enter an integer."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnRoughPaneModel pane(c.linear);
    // All other controls receive a valid 1, so a refusal can come only from the passes field.
    const TurnExchange r = pane.Exchange([&](int id) -> std::string {
      if (id == pane.PassesId()) return c.passes;
      return "1";
    });
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.ok(), c.message.empty());
    if (!r.ok()) { EXPECT_EQ(r.control, pane.PassesId()); }
  }
}

// Floats are written with 6 significant digits and doubles with 15. With 15 digits 0.1f would read
// 0.100000001490116, so the two formatters can't be swapped.
TEST(TurnPageExchange, TextsUseTheirPrecision) {
  EXPECT_EQ(TurnFormatFloat(0.1f), "0.1");
  EXPECT_EQ(TurnFormatDouble(0.1), "0.1");
  EXPECT_EQ(TurnFormatDouble(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(TurnFormatFloat(1.0f / 3.0f), "0.333333");
}

// Each pane holds its own copy of the loaded values, and the chosen pattern decides which copy is
// stored. Edits in the other pane are dropped.
TEST(TurnRoughPage, LoadsBothPanesAndStoresTheChosenOne) {
  TurnCutParams cut = cutRecord(0);
  TurnRoughPageModel page;
  page.Load(&cut);
  for (TurnRoughPaneModel *pane : {&page.linear, &page.offset}) {
    EXPECT_EQ(pane->passCount, 3);
    EXPECT_EQ(pane->depthPerCut, 0.25f);
    EXPECT_EQ(pane->topOfCut, 2.5);
  }
  // The panes get different depths so that the stored depth tells which pane it came from. Both
  // values are exact in single precision and can be compared with plain doubles.
  page.linear.depthPerCut = 0.5f;
  page.offset.depthPerCut = 0.75f;
  page.linear.finalCleanupPass = 0;

  struct Case {
    const char *name;
    int pattern;
    double depth;
    int cleanup;
  };
  const Case cases[] = {
      {"linear stores the linear pane", 0, 0.5, 0},
      {"offset stores the offset pane, cleanup as loaded", 1, 0.75, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    page.ClickPattern(c.pattern);
    EXPECT_EQ(page.linearShown, c.pattern == 0);
    EXPECT_EQ(page.offsetShown, c.pattern == 1);
    // The target starts as the loaded record with total depth mode 0 and depth 9, so the 1 and 0
    // expected below must have been written by Store.
    TurnCutParams out = cut;
    page.Store(&out);
    EXPECT_EQ(out.cutPattern, c.pattern);
    EXPECT_EQ(out.depthPerCut, c.depth);
    EXPECT_EQ(out.linearPatternOption, c.cleanup);
    EXPECT_EQ(out.totalDepthMode, 1);
    EXPECT_EQ(out.totalDepth, 0);
  }
  // With a pattern that is neither 0 nor 1 there is no pane to store from. The number itself is
  // still written, and the total depth stays 9.
  page.ClickPattern(7);
  TurnCutParams out = cut;
  page.Store(&out);
  EXPECT_EQ(out.cutPattern, 7);
  EXPECT_EQ(out.totalDepth, 9) << "another pattern writes nothing else";
}

// Zig-zag moves to the neighbouring picture, from 736 to 737 for linear outer and from 679 to 680
// for offset face. It also disables the direction buttons but leaves their check mark alone.
TEST(TurnRoughPage, PaneUpdatesAndPictures) {
  struct Case {
    const char *name;
    bool linear;
    int approach;
    // Roles are used in place of ids because the specify and passes buttons have a different id in
    // each pane.
    std::vector<int> clicks;   // by role: 0 zigzag, 1 negative, 2 specify, 3 passes
    int picture;
    bool directionEnabled, negativeChecked, topEnabled, passesEnabled;
  };
  const Case cases[] = {
      {"linear outer", true, 0, {}, 736, true, false, false, false},
      {"linear inner zig-zag", true, 1, {0}, 739, false, false, false, false},
      {"offset face", false, 2, {}, 679, true, false, false, false},
      {"offset out-of-range approach counts as face", false, 9, {0}, 680, false, false, false, false},
      {"negative then zig-zag keeps the check", true, 0, {1, 0}, 737, false, true, false, false},
      {"specified top and passes", false, 1, {2, 3}, 678, true, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Copy copy(c.approach);
    // The pane is not loaded, so its buttons start from its own defaults and not from the modes in
    // the record. The approach reaches it through the copy.
    TurnRoughPaneModel pane(c.linear);
    pane.SetCopy(&copy.request);
    pane.Update();
    for (int role : c.clicks) {
      const int id = role == 0   ? int(TurnRoughPaneModel::ID_ZIGZAG)
                     : role == 1 ? int(TurnRoughPaneModel::ID_NEGATIVE)
                     : role == 2 ? pane.SpecifyId()
                                 : pane.NumPassesId();
      // Only the direction button returns true. The entry and exit pages have to be reloaded for a
      // new direction, but not for the other three clicks.
      EXPECT_EQ(pane.Click(id), role == 1);
    }
    EXPECT_EQ(pane.picture, c.picture);
    EXPECT_EQ(pane.directionEnabled, c.directionEnabled);
    EXPECT_EQ(pane.negativeChecked, c.negativeChecked);
    EXPECT_EQ(pane.topEnabled, c.topEnabled);
    EXPECT_EQ(pane.passesEnabled, c.passesEnabled);
    // Number of passes and depth per cut exclude each other, so exactly one of the two is open for
    // input.
    EXPECT_EQ(pane.depthEnabled, !c.passesEnabled);
  }
}

// The pass count moves by 1 and stops at 1, while the two lengths move by 0.1 and stop at 0.1.
// Depth is a float and top of cut a double, which is why one expects double(0.1f) and the other
// 0.1.
TEST(TurnRoughPage, ArrowFloors) {
  struct Case {
    const char *name;
    int spin;
    bool up;
    double before, after;
  };
  const Case cases[] = {
      {"passes 1 down stays 1", TurnRoughPaneModel::ID_PASSES_SPIN, false, 1, 1},
      {"passes 0 up becomes 1", TurnRoughPaneModel::ID_PASSES_SPIN, true, 0, 1},
      {"passes 5 down", TurnRoughPaneModel::ID_PASSES_SPIN, false, 5, 4},
      {"depth 0.1 down stays", TurnRoughPaneModel::ID_DEPTH_SPIN, false, 0.1, double(0.1f)},
      {"top of cut 0.05 down takes the step", TurnRoughPaneModel::ID_TOP_SPIN, false, 0.05, 0.1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TurnRoughPaneModel pane(true);
    if (c.spin == TurnRoughPaneModel::ID_PASSES_SPIN) pane.passCount = int(c.before);
    if (c.spin == TurnRoughPaneModel::ID_DEPTH_SPIN) pane.depthPerCut = float(c.before);
    if (c.spin == TurnRoughPaneModel::ID_TOP_SPIN) pane.topOfCut = c.before;
    ASSERT_TRUE(pane.Spin(c.spin, c.up));
    const double after = c.spin == TurnRoughPaneModel::ID_PASSES_SPIN ? pane.passCount
                         : c.spin == TurnRoughPaneModel::ID_DEPTH_SPIN ? double(pane.depthPerCut)
                                                                       : pane.topOfCut;
    EXPECT_DOUBLE_EQ(after, c.after);
  }
}

// The panes disagree on the direction, and the copy must end with the linear one. The total depth
// mode changing from 0 to 1 shows that activation did write to the copy.
TEST(TurnRoughPage, ActivationLeavesTheLinearPaneInTheCopy) {
  Copy copy(0);
  TurnCutParams cut = cutRecord(0);
  TurnRoughPageModel page;
  page.Load(&cut);
  page.SetCopy(&copy.request);
  page.offset.cutDirection = 1;
  page.linear.cutDirection = 0;
  page.Activate();
  EXPECT_EQ(copy.cut.cutDirection, 0);
  EXPECT_EQ(copy.cut.totalDepthMode, 1);
  // A click in either pane writes to the copy at once, without waiting for Store.
  EXPECT_TRUE(page.offset.Click(TurnRoughPaneModel::ID_NEGATIVE));
  EXPECT_EQ(copy.cut.cutDirection, 1);
}

// Facing takes the Z of the picked point, outer and inner turning take its X. The approach is read
// from the copy at the time of the restore, so a change made on another page after loading counts.
TEST(TurnRoughPage, PickTakesTheCurrentApproachOfTheCopy) {
  struct Case {
    const char *name;
    int loaded, current;
    double topOfCut;
  };
  const Point3 picked{4, 0, -6};
  const Case cases[] = {
      {"outer stays outer: x", 0, 0, 4},
      {"outer changed to face: z", 0, 2, -6},
      {"face changed to inner: x", 2, 1, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Copy copy(c.loaded);
    TurnCutParams cut = cutRecord(c.loaded);
    TurnRoughPageModel page;
    page.Load(&cut);
    page.SetCopy(&copy.request);
    // This must come after Load and SetCopy, since it plays the part of the user changing the
    // approach while the sheet is open.
    copy.cut.approachType = c.current;
    // The pane that starts the pick is the one that receives the point.
    page.offset.StartPick();
    page.Restore(&picked);
    EXPECT_EQ(page.offset.topOfCut, c.topOfCut);
    EXPECT_EQ(page.linear.topOfCut, 2.5) << "the other pane keeps its value";
    EXPECT_FALSE(page.offset.picking);
  }
}

// On the entry page a is the engage move and b the approach move; on the exit page a is retract
// and b is depart. The approach selects the set these go to: 0 outer, 1 inner, anything else face.
TEST(TurnEntryExitPages, StoreWritesTheChosenSetAndKeepsTheOthersAsLoaded) {
  struct Row {
    const char *name;
    int approach;
    EntryExitMoves TurnEngRetParams::*target;
  };
  const Row rows[] = {
      {"outer", 0, &TurnEngRetParams::outerMoves},
      {"inner", 1, &TurnEngRetParams::innerMoves},
      {"face", 2, &TurnEngRetParams::faceMoves},
      {"out of range counts as face", 7, &TurnEngRetParams::faceMoves},
      {"negative counts as face", -1, &TurnEngRetParams::faceMoves},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const TurnEngRetParams loaded = engRetRecord();
    TurnCutParams cut = cutRecord(row.approach);
    TurnEntryExitPageModel entry(false), exit(true);
    entry.Load(&cut, &loaded);
    exit.Load(&cut, &loaded);
    // These numbers occur nowhere in the loaded record and are exact as floats, so each can be
    // traced to its move and compared directly.
    entry.a.length = 50, entry.b.length = 51;
    exit.a.length = 52, exit.b.angle = 53;
    // The target starts empty, so the two sets not chosen can match the loaded ones only if the
    // pages write them as well.
    TurnEngRetParams out{};
    entry.Store(&cut, &out);
    // Both pages write into the same record. The second store must keep the engage and approach
    // moves that the first one put there.
    exit.Store(&cut, &out);
    for (auto member : {&TurnEngRetParams::outerMoves, &TurnEngRetParams::innerMoves, &TurnEngRetParams::faceMoves}) {
      const EntryExitMoves &got = out.*member;
      const EntryExitMoves &was = loaded.*member;
      if (member == row.target) {
        EXPECT_EQ(got.engage.length, 50);
        EXPECT_EQ(got.approach.length, 51);
        EXPECT_EQ(got.retract.length, 52);
        EXPECT_EQ(got.depart.angle, 53);
        EXPECT_EQ(got.engage.kind, was.engage.kind);
      } else {
        // Comparing bytes also shows that these sets did not pass through single precision, which
        // would change a length such as 2.1.
        EXPECT_EQ(std::memcmp(&got, &was, sizeof got), 0);
      }
    }
  }
}

// The page remembers the approach and cut direction it last showed and reloads when either
// differs. A reload takes the values from loading, so anything typed before is lost, even after
// going back to the earlier approach.
TEST(TurnEntryExitPages, ResyncBringsBackLoadedValuesOnly) {
  const TurnEngRetParams loaded = engRetRecord();
  Copy copy(0);
  TurnCutParams cut = cutRecord(0);
  TurnEntryExitPageModel entry(false);
  entry.Load(&cut, &loaded);
  entry.SetCopy(&copy.request);
  entry.a.length = 99;   // typed
  entry.SyncWithCutParams();
  EXPECT_EQ(entry.a.length, float(1.2)) << "the first call always reloads";

  struct Step {
    const char *name;
    int approach, direction;
    double engageLength;
    bool typedKept;
  };
  // The steps build on each other, since each is compared with the pair left by the one before.
  // The last step differs from the third only in its direction.
  const Step steps[] = {
      {"same pair keeps what was typed", 0, 0, 77, true},
      {"to inner shows the inner set", 1, 0, 3.2, false},
      {"back to outer shows the loaded outer set", 0, 0, 1.2, false},
      {"cut direction alone reloads", 0, 1, 1.2, false},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    // Typing 77 before each step makes a reload visible, because the number survives only when the
    // sync does nothing.
    entry.a.length = 77;
    copy.cut.approachType = s.approach;
    copy.cut.cutDirection = s.direction;
    entry.SyncWithCutParams();
    EXPECT_EQ(entry.a.length, float(s.engageLength));
  }
}

// Kind 2 selects the angle button and opens its fields, kind 0 is tangent and closes them. Kind 1
// matches neither, so Update must leave that group as it finds it.
TEST(TurnEntryExitPages, KindsDriveTheirGroupsAndAnOddKindLeavesThemAlone) {
  Copy copy(1, TURN_CMD_GROOVE_ROUGH);
  TurnEntryExitPageModel exit(true);
  exit.SetCopy(&copy.request);
  exit.a.kind = 2;
  exit.b.kind = 1;
  // These two are set by hand to a state that Update has to preserve for the odd kind.
  exit.groupB.tangentChecked = true;
  exit.groupB.angleEnabled = false;
  exit.Update();
  EXPECT_EQ(exit.picture, 694);
  EXPECT_TRUE(exit.groupA.angleChecked);
  EXPECT_TRUE(exit.groupA.angleEnabled);
  EXPECT_TRUE(exit.groupB.tangentChecked);
  EXPECT_FALSE(exit.groupB.angleEnabled);
  exit.Click(TurnEntryExitPageModel::ID_A_TANGENT);
  EXPECT_EQ(exit.a.kind, 0);
  EXPECT_FALSE(exit.groupA.angleEnabled);
  exit.Click(TurnEntryExitPageModel::ID_EXIT_B_TANGENT);
  EXPECT_EQ(exit.b.kind, 0);
  // The length arrow: 0.15 down is 0.05, 0.1 down stays 0.1.
  exit.a.length = 0.15f;
  exit.Spin(TurnEntryExitPageModel::ID_A_LENGTH_SPIN, false);
  EXPECT_EQ(exit.a.length, 0.15f - 0.1f);
  // The angle arrow has the same floor as the length: a value below the step becomes 0.1 and does
  // not stop at 0.
  exit.b.angle = -5;
  exit.Spin(TurnEntryExitPageModel::ID_B_ANGLE_SPIN, false);
  EXPECT_EQ(exit.b.angle, 0.1f);
}

// The picture depends on command, approach and transfer choice together. The skim clearance field
// is enabled for the skim choice only, yet its value is stored in both cases.
TEST(TurnEntryExitPages, TransferPageAndPictures) {
  struct Case {
    const char *name;
    int command, approach, click;
    int picture;
    bool skimEnabled;
  };
  const Case cases[] = {
      {"roughing skim outer", TURN_CMD_ROUGH, 0, TurnEngRetPageModel::ID_SKIM, 653, true},
      {"finishing clearance face", TURN_CMD_FINISH, 2, TurnEngRetPageModel::ID_CLEARANCE, 650, false},
      {"groove finishing clearance inner", TURN_CMD_GROOVE_FINISH, 1, TurnEngRetPageModel::ID_CLEARANCE, 778, false},
      {"groove roughing skim out of range", TURN_CMD_GROOVE_ROUGH, 4, TurnEngRetPageModel::ID_SKIM, 714, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Copy copy(c.approach, c.command);
    TurnEngRetPageModel page;
    page.SetCopy(&copy.request);
    // The loaded record has transfer 1, so the clearance rows show that the click changes it to 0.
    page.Load(&copy.engRet);
    page.Click(c.click);
    EXPECT_EQ(page.picture, c.picture);
    EXPECT_EQ(page.skimEnabled, c.skimEnabled);
    TurnEngRetParams out{};
    page.Store(&out);
    EXPECT_EQ(out.cutTransfer, c.click == TurnEngRetPageModel::ID_SKIM ? 1 : 0);
    EXPECT_EQ(out.skimClearance, 0.5);
  }
  EXPECT_EQ(TurnEntryExitPicture(TURN_CMD_THREAD, 0), 0) << "another command leaves the picture";
}

TEST(TurnSheets, RowsByCommand) {
  EXPECT_EQ(TurnSheetRows().size(), 7u);
  // The lookup gives null for an unknown command, so the pointer is checked before the next line
  // follows it.
  ASSERT_NE(TurnSheetRowOf(TURN_CMD_GROOVE_FINISH), nullptr);
  EXPECT_EQ(TurnSheetRowOf(TURN_CMD_GROOVE_FINISH)->helpTopic, 1379);
  EXPECT_FALSE(TurnSheetRowOf(TURN_CMD_PART_OFF)->entryExit);
  EXPECT_EQ(TurnSheetRowOf(12345), nullptr);
}

}  // namespace

// --- a sheet's pages over a fake manager's request ---

#include "dialogs/TurnSheetPages.h"

namespace {

// The manager's request and default blocks, and the sheet's copy of them.
struct FakeManager {
  // These are the records that generating writes to. The copy starts with equal values in records
  // of its own, so a test can tell which side was written. As with Copy, the request points into
  // this object, which must therefore stay in place.
  TurnCutParams cut = cutRecord(0);
  TurnEngRetParams engRet = engRetRecord();
  MopRequest request{};
  Copy copy{0};
  explicit FakeManager(int command = TURN_CMD_ROUGH) {
    request.commandId = command;
    request.turnCut = &cut;
    request.turnEngRet = &engRet;
    copy.request.commandId = command;
  }
};

// Generating without an edit is not a plain no-op. The expected record lists each permitted
// change, and as the whole record is compared, a write to any other field fails the test.
TEST(TurnSheetPagesTest, GenerateAtOnceStoresTheLoadedValues) {
  FakeManager m;
  const TurnCutParams cutBefore = m.cut;
  const TurnEngRetParams engRetBefore = m.engRet;
  TurnTool outer = toolOf(0);
  TurnSheetPages pages(*TurnSheetRowOf(TURN_CMD_ROUGH), &outer, &m.request, &m.copy.request);
  pages.Global()->CreateWindow();   // the start page is shown
  pages.StorePages();

  TurnCutParams expected = cutBefore;
  expected.tolerance = double(float(cutBefore.tolerance));
  expected.stockAllowance = double(float(cutBefore.stockAllowance));
  // Duplicating the allowance turns the loaded 0.7 into 0.2 in single precision, even though the
  // user touched nothing.
  expected.stockAllowance2 = expected.stockAllowance;
  expected.depthPerCut = double(float(cutBefore.depthPerCut));
  expected.totalDepthMode = 1;
  expected.totalDepth = 0;
  EXPECT_EQ(std::memcmp(&m.cut, &expected, sizeof expected), 0);

  TurnEngRetParams expectedEngRet = engRetBefore;
  for (auto set : {&TurnEngRetParams::outerMoves, &TurnEngRetParams::innerMoves, &TurnEngRetParams::faceMoves})
    for (auto move : {&EntryExitMoves::approach, &EntryExitMoves::engage, &EntryExitMoves::retract,
                      &EntryExitMoves::depart}) {
      EntryExitMove &mv = (expectedEngRet.*set).*move;
      if (set == &TurnEngRetParams::outerMoves) {   // the chosen set passes through single precision
        mv.length = double(float(mv.length));
        mv.angle = double(float(mv.angle));
      }
    }
  // 0.5 is exact as a float, so this changes nothing now; it keeps the expectation right if the
  // record gets another value.
  expectedEngRet.skimClearance = double(float(engRetBefore.skimClearance));
  EXPECT_EQ(std::memcmp(&m.engRet, &expectedEngRet, sizeof expectedEngRet), 0);
}

// The 11 is typed while the outer set is shown and is dropped by the reload. The 12 is typed after
// the change and must end up in the inner set.
TEST(TurnSheetPagesTest, ApproachChangeStoresIntoTheInnerSetAndLeavesTheRecordsUntilGenerate) {
  FakeManager m;
  const TurnEngRetParams engRetBefore = m.engRet;
  TurnSheetPages pages(*TurnSheetRowOf(TURN_CMD_ROUGH), nullptr, &m.request, &m.copy.request);
  TurnGlobalPageModel *global = pages.Global();
  global->CreateWindow();
  pages.Entry()->a.length = 11;
  // The page only reports the change. Whoever calls it has to pass it on to the entry and exit
  // pages, or they would go on showing the outer set.
  if (global->SelectApproach(1)) pages.SyncEngRetPages();
  EXPECT_EQ(pages.Entry()->a.length, float(3.2)) << "the inner set as loaded";
  pages.Entry()->a.length = 12;
  pages.Rough()->linear.StartPick();
  const Point3 picked{6, 0, 1};
  // The approach is inner by now, so the pick takes the point's X, 6. It goes to the linear pane,
  // which is the one stored because the record's pattern is 0.
  pages.Rough()->Restore(&picked);

  // Cancel: the records are as they were.
  EXPECT_EQ(m.cut.approachType, 0);
  EXPECT_EQ(m.cut.topOfCut, 2.5);
  EXPECT_EQ(std::memcmp(&m.engRet, &engRetBefore, sizeof engRetBefore), 0);

  pages.StorePages();
  EXPECT_EQ(m.cut.approachType, 1);
  EXPECT_EQ(m.cut.topOfCut, 6);
  EXPECT_EQ(m.engRet.innerMoves.engage.length, 12);
  // The outer set is unchanged to the byte: neither the dropped 11 nor rounding to single
  // precision has reached it.
  EXPECT_EQ(std::memcmp(&m.engRet.outerMoves, &engRetBefore.outerMoves, sizeof(EntryExitMoves)), 0);
}

// A page that a sheet lacks is a null pointer, so callers must check before use. Roughing alone
// has the rough page and the global page 1411; the other sheets with a global page use 1409.
TEST(TurnSheetPagesTest, PagesBySheet) {
  struct Case {
    int command;
    bool global, rough, entryExit;
    int globalPage;
  };
  const Case cases[] = {
      {TURN_CMD_ROUGH, true, true, true, 1411},
      {TURN_CMD_FINISH, true, false, true, 1409},
      {TURN_CMD_GROOVE_ROUGH, true, false, true, 1409},
      {TURN_CMD_GROOVE_FINISH, true, false, true, 1409},
      {TURN_CMD_FOLLOW_CURVE, false, false, true, 0},
      {TURN_CMD_THREAD, false, false, false, 0},
      {TURN_CMD_PART_OFF, false, false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    FakeManager m(c.command);
    TurnSheetPages pages(*TurnSheetRowOf(c.command), nullptr, &m.request, &m.copy.request);
    EXPECT_EQ(pages.Global() != nullptr, c.global);
    EXPECT_EQ(pages.Rough() != nullptr, c.rough);
    EXPECT_EQ(pages.Entry() != nullptr, c.entryExit);
    EXPECT_EQ(pages.Exit() != nullptr, c.entryExit);
    if (c.global) { EXPECT_EQ(pages.Global()->Page(), c.globalPage); }
  }
}

}  // namespace
