// The modeless sheet's private request copy and its road from a button to the posted request,
// with a fake main window and fake pages.
#include "app/SheetRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A request with every block pointer aimed at a member of the same object, so nothing here is
// allocated or freed. Keep it in place: a copied Blocks would still point into the one it was
// copied from. The tests compare these addresses with the copy's to tell a deep copy from a shared
// one.
struct Blocks {
  MillCutParams millCut{};
  MillEngRetParams millEngRet{};
  HoleCycleParams holeCycle{};
  HoleEngRetParams holeEngRet{};
  TurnCutParams turnCut{};
  TurnEngRetParams turnEngRet{};
  ClearancePlane od{}, face{}, id{};
  MopRequestInputs inputs{};
  MopRequest request{};
  Blocks() {
    millCut.stamp = 11;
    millCut.body[831] = 0x5a;
    millEngRet.stamp = 12;
    holeCycle.cycleKind = 110;
    holeEngRet.approachDistance = 2.5;
    // The three clearance planes share one type, so their different values reveal a copy that
    // swaps them.
    od.value = 1;
    face.value = 2;
    id.value = 3;
    request.commandId = 32954;
    std::strcpy(request.name, "Drilling 1");
    request.millCut = &millCut;
    request.millEngRet = &millEngRet;
    request.holeCycle = &holeCycle;
    request.holeEngRet = &holeEngRet;
    request.turnCut = &turnCut;
    request.turnEngRet = &turnEngRet;
    request.odClearance = &od;
    request.faceClearance = &face;
    request.idClearance = &id;
    request.inputs = &inputs;
  }
};

TEST(SheetRequest, CopyIsDeepAndLeavesTheInputs) {
  Blocks b;
  MopRequest *copy = nullptr;
  ASSERT_EQ(SheetRequestCopy(&b.request, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->commandId, 32954);
  EXPECT_STREQ(copy->name, "Drilling 1");
  EXPECT_NE(copy->millCut, &b.millCut);
  // Comparing the whole block also covers the byte set far into the body, which a copy cut short
  // would lose.
  EXPECT_EQ(std::memcmp(copy->millCut, &b.millCut, sizeof b.millCut), 0);
  EXPECT_EQ(copy->holeCycle->cycleKind, 110);
  EXPECT_EQ(copy->holeEngRet->approachDistance, 2.5);
  EXPECT_EQ(copy->odClearance->value, 1);
  EXPECT_EQ(copy->faceClearance->value, 2);
  EXPECT_EQ(copy->idClearance->value, 3);
  // The inputs pointer is set in the source, so null here means the copy drops it rather than
  // sharing the caller's block.
  EXPECT_EQ(copy->inputs, nullptr);
  SheetRequestFree(&copy);
  EXPECT_EQ(copy, nullptr);

  // A block that is absent stays absent and doesn't stop the later ones: turnEngRet, which follows
  // turnCut, is still copied.
  b.request.holeCycle = nullptr;
  b.request.turnCut = nullptr;
  ASSERT_EQ(SheetRequestCopy(&b.request, &copy), 0);
  EXPECT_EQ(copy->holeCycle, nullptr);
  EXPECT_EQ(copy->turnCut, nullptr);
  EXPECT_NE(copy->turnEngRet, nullptr);
  SheetRequestFree(&copy);

  ASSERT_EQ(SheetRequestCopy(nullptr, &copy), 0);
  EXPECT_EQ(copy, nullptr);
}

// Fails the allocation numbered `failAt` (0 the request itself).
int g_allocations = 0;
// The count starts at 0 and only rises, so -1 never matches and lets every allocation through.
int g_failAt = -1;
void *failingAllocate(std::size_t count, std::size_t size) {
  // The count is compared before it is raised: with g_failAt 3, calls 0, 1 and 2 succeed and the
  // fourth returns null. Reset g_allocations before each use.
  if (g_allocations++ == g_failAt) return nullptr;
  return std::calloc(count, size);
}

TEST(SheetRequest, ACopyFailingHalfWayIsNotHandedOut) {
  Blocks b;
  // A full copy takes ten allocations, the request and its nine blocks without the inputs, so 0 to
  // 9 fails each of them once. A new block in the request needs a higher limit here.
  for (int failAt = 0; failAt <= 9; ++failAt) {
    SCOPED_TRACE(failAt);
    g_allocations = 0;
    g_failAt = failAt;
    // Starting from a pointer that isn't null proves that the failing copy clears the result
    // itself.
    MopRequest *copy = reinterpret_cast<MopRequest *>(&b);   // overwritten either way
    EXPECT_EQ(SheetRequestCopy(&b.request, &copy, failingAllocate), -7);
    EXPECT_EQ(copy, nullptr);
  }
  g_failAt = -1;
}

// The main window: what it was asked, in order.
class FakeFrame : public SheetFrame {
public:
  void EnableFrame(bool on) override { log.push_back(on ? "enable" : "disable"); }
  void BringToFront() override { log.push_back("front"); }
  void ClearPicking() override { log.push_back("picking off"); }
  void PostRequest(int kind, MopRequest *request) override {
    log.push_back("post " + std::to_string(kind));
    // Keeps the pointer itself, so a test can check which request was posted, not just one with
    // equal contents.
    posted.push_back(request);
  }
  void ShowErrorCode(int code) override { log.push_back("error " + std::to_string(code)); }
  std::vector<std::string> log;
  std::vector<MopRequest *> posted;
};

// Pages whose exchange may refuse a field; the window goes when the test says so.
class FakePages : public SheetPages {
public:
  bool ExchangeShownPages() override {
    log.push_back("exchange");
    // False stands for a field that can't be read; the press must then stop before anything is
    // stored or closed.
    return readable;
  }
  void StorePages() override { log.push_back("store"); }
  void ActivePageOK() override { log.push_back("ok"); }
  void ActivePageCancel() override { log.push_back("cancel"); }
  void CloseWindow() override { log.push_back("close"); }
  bool readable = true;
  std::vector<std::string> log;
};

TEST(SheetRequest, ButtonsStoreAndPostOnceAfterTheWindowHasGone) {
  struct Case {
    const char *name;
    int button;
    bool readable;
    bool closes;
    std::vector<std::string> pages;
    int post;   // 0: nothing
  };
  const Case cases[] = {
      {"generate", SHEET_GENERATE, true, true, {"exchange", "store", "ok", "close"}, SHEET_POST_GENERATE},
      {"save", SHEET_SAVE, true, true, {"exchange", "store", "ok", "close"}, SHEET_POST_SAVE},
      {"cancel", SHEET_CANCEL, true, true, {"cancel", "close"}, 0},
      {"generate with a bad field", SHEET_GENERATE, false, false, {"exchange"}, 0},
      {"save with a bad field", SHEET_SAVE, false, false, {"exchange"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Blocks b;
    FakeFrame frame;
    FakePages pages;
    pages.readable = c.readable;
    {
      // The flow ends with this block, before the frame's log is compared, so anything its
      // destruction did to the frame would show up as an extra entry.
      SheetFlow flow(&frame, &b.request, true);
      ASSERT_EQ(flow.Start(), 0);
      ASSERT_NE(flow.RequestCopy(), nullptr);
      flow.Shown();
      EXPECT_EQ(flow.Press(c.button, &pages), c.closes);
      EXPECT_EQ(pages.log, c.pages);
      EXPECT_TRUE(frame.posted.empty()) << "nothing is posted while the window is there";
      if (c.closes) {
        flow.WindowGone();
        // The second notice must change nothing: the log below allows one enable and one post.
        flow.WindowGone();
        EXPECT_FALSE(flow.Press(c.button, &pages)) << "a closed sheet takes no button";
      }
    }
    // A refused press leaves just the disable from Shown, as the sheet is still open. A closing
    // one gives the frame back first and posts last, so generate ends with enable, front, picking
    // off and then its post.
    std::vector<std::string> expected = {"disable"};
    if (c.closes) expected.insert(expected.end(), {"enable", "front", "picking off"});
    if (c.post) expected.push_back("post " + std::to_string(c.post));
    EXPECT_EQ(frame.log, expected);
    if (c.post) {
      ASSERT_EQ(frame.posted.size(), 1u);
      EXPECT_EQ(frame.posted[0], &b.request) << "the creator's pointer, not the copy";
    }
  }
}

TEST(SheetRequest, ABadFieldCanBeMendedAndGeneratedAgain) {
  Blocks b;
  FakeFrame frame;
  FakePages pages;
  SheetFlow flow(&frame, &b.request, true);
  ASSERT_EQ(flow.Start(), 0);
  pages.readable = false;
  EXPECT_FALSE(flow.Press(SHEET_GENERATE, &pages));
  pages.readable = true;
  EXPECT_TRUE(flow.Press(SHEET_GENERATE, &pages));
  flow.WindowGone();
  // Exactly one post shows that the refused press left nothing waiting to be sent along with the
  // good one.
  ASSERT_EQ(frame.posted.size(), 1u);
  EXPECT_EQ(frame.posted[0], &b.request);
}

TEST(SheetRequest, AWithdrawnOrChildSheetPostsNothingAndLeavesTheFrame) {
  Blocks b;
  FakeFrame frame;
  FakePages pages;
  {
    SheetFlow flow(&frame, &b.request, true);
    ASSERT_EQ(flow.Start(), 0);
    // Withdrawing closes the window without running the active page's OK or Cancel, so close is
    // the only entry in the pages' log.
    flow.Withdraw(&pages);
    flow.WindowGone();
  }
  EXPECT_TRUE(frame.posted.empty());
  EXPECT_EQ(pages.log, (std::vector<std::string>{"close"}));

  FakeFrame childFrame;
  {
    // With false as the last argument the flow leaves the frame's enabled state alone: showing,
    // hiding and closing log nothing, and the save is still posted.
    SheetFlow child(&childFrame, &b.request, false);
    ASSERT_EQ(child.Start(), 0);
    child.Shown();
    child.HiddenForPick();
    EXPECT_TRUE(child.Press(SHEET_SAVE, &pages));
    child.WindowGone();
  }
  EXPECT_EQ(childFrame.log, (std::vector<std::string>{"post 3"}));
}

TEST(SheetRequest, AFailedCopyIsShownOnceAndOpensNoSheet) {
  Blocks b;
  FakeFrame frame;
  SheetFlow flow(&frame, &b.request, true);
  g_allocations = 0;
  // The request and two blocks are allocated before the fourth allocation fails, so Start has a
  // partial copy to discard.
  g_failAt = 3;
  EXPECT_EQ(flow.Start(failingAllocate), -7);
  g_failAt = -1;
  EXPECT_EQ(flow.RequestCopy(), nullptr);
  EXPECT_EQ(frame.log, (std::vector<std::string>{"error -7"}));

  // Having no request isn't an error: Start answers 0 without a copy, and the shared frame's log
  // keeps its single entry.
  SheetFlow none(&frame, nullptr, true);
  EXPECT_EQ(none.Start(), 0);
  EXPECT_EQ(none.RequestCopy(), nullptr);
  EXPECT_EQ(frame.log.size(), 1u);
}

TEST(SheetRequest, PicksEnableTheFrameAndRestoresDisableIt) {
  Blocks b;
  FakeFrame frame;
  SheetFlow flow(&frame, &b.request, true);
  // Start isn't called here, as switching the frame on and off doesn't depend on the request copy.
  flow.Shown();
  flow.HiddenForPick();
  flow.Shown();
  EXPECT_EQ(frame.log, (std::vector<std::string>{"disable", "enable", "disable"}));
}

}  // namespace
