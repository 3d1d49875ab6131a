// The pictures of the turning sheets: every number their pages choose has a drawing of its own,
// and the pick buttons' icons are 24 by 24.
#include "app/SheetPictures.h"
#include "app/SheetPicturesTurning.h"
#include "dialogs/TurnOperationPages.h"
#include "dialogs/TurnParamsPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

bool isSvg(const char *svg, const char *size) {
  const std::string s = svg ? svg : "";
  return s.rfind("<svg ", 0) == 0 && s.find(size) != std::string::npos && s.size() > 6 &&
         s.compare(s.size() - 6, 6, "</svg>") == 0;
}

// The numbers the roughing sheet's pages show, by the page's rule, for every approach.
std::set<int> roughingSheetNumbers() {
  std::set<int> numbers;
  for (int approach : {TURN_APPROACH_OUTER, TURN_APPROACH_INNER, TURN_APPROACH_FACE}) {
    numbers.insert(TurnGlobalPicture(TurnGlobalPageModel::PAGE_ROUGH, TURN_KIND_ROUGH, approach));
    for (bool linear : {true, false})
      for (int zigZag : {0, 1}) numbers.insert(TurnRoughPanePicture(linear, approach, zigZag));
    numbers.insert(TurnEntryExitPicture(TURN_CMD_ROUGH, approach));
    for (int transfer : {0, 1}) numbers.insert(TurnEngRetPicture(TURN_CMD_ROUGH, approach, transfer));
  }
  return numbers;
}

// The numbers the finishing, follow-curve, groove, threading and parting-off sheets' pages show,
// by their rules, for every approach, direction, transfer, thread type and in-feed.
std::set<int> operationSheetNumbers() {
  std::set<int> numbers;
  for (int approach : {TURN_APPROACH_OUTER, TURN_APPROACH_INNER, TURN_APPROACH_FACE}) {
    numbers.insert(TurnFollowCurveApproachPicture(approach));
    for (int zigZag : {0, 1}) {
      numbers.insert(TurnFinishCutPicture(approach, zigZag));
      numbers.insert(TurnGrooveFinishPicture(approach, zigZag));
    }
    for (int direction : {0, 1}) numbers.insert(TurnGrooveRoughPicture(direction, approach));
  }
  for (int threadType = 0; threadType < 3; ++threadType) numbers.insert(TurnThreadPicture(threadType));
  for (int approach : {TURN_APPROACH_OUTER, TURN_APPROACH_INNER, TURN_APPROACH_FACE})
    for (int kind : {TURN_KIND_GROOVE_ROUGH, TURN_KIND_GROOVE_FINISH}) {
      numbers.insert(TurnGlobalPicture(TurnGlobalPageModel::PAGE_GLOBAL, kind, approach));
      const int command = kind == TURN_KIND_GROOVE_ROUGH ? TURN_CMD_GROOVE_ROUGH : TURN_CMD_GROOVE_FINISH;
      numbers.insert(TurnEntryExitPicture(command, approach));
      for (int transfer : {0, 1}) numbers.insert(TurnEngRetPicture(command, approach, transfer));
    }
  for (int infeed = 0; infeed < 4; ++infeed) numbers.insert(TurnInfeedPicture(infeed));
  numbers.insert(TurnPartOffPageModel::PICTURE);
  return numbers;
}

TEST(SheetPicturesTurning, EveryPictureOfTheTurningSheetsHasADrawingOfItsOwn) {
  std::set<int> numbers = roughingSheetNumbers();
  EXPECT_EQ(numbers.size(), 22u);
  const std::set<int> others = operationSheetNumbers();
  EXPECT_EQ(others.size(), 29u + 24u) << "the approach pictures are the roughing sheet's";
  numbers.insert(others.begin(), others.end());
  EXPECT_EQ(numbers.size(), 22u + 26u + 24u);
  EXPECT_EQ(numbers.count(0), 0u);
  std::map<std::string, int> seen;
  for (int number : numbers) {
    SCOPED_TRACE(number);
    const char *svg = SheetPictureSvg(number);
    ASSERT_NE(svg, nullptr);
    EXPECT_TRUE(isSvg(svg, "viewBox='0 0 96 96'"));
    EXPECT_EQ(svg, TurnSheetPictureSvg(number));
    const auto [at, fresh] = seen.emplace(svg, number);
    EXPECT_TRUE(fresh) << "same drawing as " << at->second;
  }
  // Listed with the other pictures, so the window test draws each of them.
  const std::vector<int> all = SheetPictureNumbers();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  for (int number : numbers) EXPECT_EQ(std::count(all.begin(), all.end(), number), 1) << number;
}

TEST(SheetPicturesTurning, PickIconsAreSmallAndTheOthersHaveNoDrawing) {
  for (int icon : {int(SHEET_PICTURE_PICK), int(TURN_PICTURE_PICK_CORNERS), int(TURN_PICTURE_PICK_LINE)}) {
    EXPECT_TRUE(isSvg(SheetPictureSvg(icon), "viewBox='0 0 24 24'")) << icon;
  }
  EXPECT_STRNE(SheetPictureSvg(TURN_PICTURE_PICK_CORNERS), SheetPictureSvg(TURN_PICTURE_PICK_LINE));
  // Numbers that are no picture give none.
  EXPECT_EQ(TurnSheetPictureSvg(0), nullptr);
  EXPECT_EQ(TurnSheetPictureSvg(SHEET_PICTURE_PICK), nullptr);
}

}  // namespace
