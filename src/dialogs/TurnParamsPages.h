#pragma once
// The pages of the turning operation sheets as models: members, loading and storing, the update
// decisions, arrows and their floors, pictures by number, picks and the writes into the sheet's
// request copy. The window pages are thin panels over these; tests drive them headless.
//
// Conventions of every page:
// - Load copies record fields into members (lengths of single precision narrowed); Store copies
//   them back. A page whose window never existed stores what it loaded.
// - Exchange reads the edits' texts in control order and stops at the first refused text: that
//   control and the message come back, the member keeps its value.
// - Spin is one arrow click on the member (the caller has exchanged first); after a step down, a
//   result not above 0 takes the control's floor. Arrows never run the update.
// - Update does what the page's update routine does; its results are the public state below.
// - The request copy is the sheet's private one; a page without it writes nothing there and shows
//   the outer-diameter pictures.

#include <functional>
#include <string>
#include <vector>

#include "core/bs.h"
#include "machining/ttool.h"
#include "turning/TPath.h"

struct MopRequest;

// Operation kinds the global page is given (the turning operation types).
enum : int { TURN_KIND_ROUGH = 104, TURN_KIND_FINISH = 105, TURN_KIND_GROOVE_ROUGH = 106,
             TURN_KIND_GROOVE_FINISH = 109 };

// Commands of the seven turning sheets.
enum : int { TURN_CMD_ROUGH = 33263, TURN_CMD_FINISH = 33264, TURN_CMD_GROOVE_ROUGH = 33265,
             TURN_CMD_GROOVE_FINISH = 1198, TURN_CMD_FOLLOW_CURVE = 33343, TURN_CMD_THREAD = 33274,
             TURN_CMD_PART_OFF = 33266 };

// One turning sheet: its command, operation type, help topic and whether it hosts the entry and
// exit pages.
struct TurnSheetRow {
  int command;
  int mopType;
  int helpTopic;
  bool entryExit;
};
const std::vector<TurnSheetRow> &TurnSheetRows();
const TurnSheetRow *TurnSheetRowOf(int command);

// The edits' texts and their reading, in the C locale.
struct TurnExchange {
  int control = 0;        // 0: every text taken
  std::string message;
  bool ok() const { return control == 0; }
};
using TurnTextOf = std::function<std::string(int control)>;
std::string TurnFormatFloat(float value);    // up to 6 significant digits
std::string TurnFormatDouble(double value);  // up to 15
std::string TurnFormatInt(int value);
// "" when taken, else the message; the value is left alone on a refusal.
std::string TurnReadFloat(const std::string &text, float *value);
std::string TurnReadDouble(const std::string &text, double *value);
// With hasRange, a number outside [low, high] is taken and refused with the range message.
std::string TurnReadInt(const std::string &text, int *value, bool hasRange = false, int low = 0, int high = 0);

// Approach directions.
struct TurnApproachItem {
  const char *text;
  int value;
};
// The approach list of a page for the tool held at loading (null: none). allDirectionsForGrooving:
// the page that offers every direction to a grooving insert. A tool orientation the lathe does not
// know gets the list of no tool.
std::vector<TurnApproachItem> TurnApproachItems(const TurnTool *tool, bool allDirectionsForGrooving);
// "Outer Diameter" for 0, "Inner Diameter" for 1, "Front Facing" for any other value.
const char *TurnApproachText(int approachType);
// The item of a list that shows an approach type's text; the first when none does, -1 for no items.
int TurnApproachIndex(const std::vector<TurnApproachItem> &items, int approachType);
// The move set of an approach type: 0 outer, 1 inner, anything else face.
EntryExitMoves *TurnMoveSetOf(TurnEngRetParams *record, int approachType);
const EntryExitMoves *TurnMoveSetOf(const TurnEngRetParams *record, int approachType);
// 0 outer, 1 inner, 2 face for any other value.
int TurnPictureColumn(int approachType);

// The global parameter page: 1411 on the roughing sheet (containment rectangle), 1409 on the
// finishing and grooving sheets (start and end points).
class TurnGlobalPageModel {
public:
  enum : int { PAGE_ROUGH = 1411, PAGE_GLOBAL = 1409 };
  enum : int {
    ID_APPROACH = 1654, ID_TOLERANCE = 1557, ID_TOLERANCE_SPIN = 1558, ID_STOCK = 1052, ID_STOCK_SPIN = 1464,
    ID_COMPENSATION = 1018, ID_PICTURE = 1936, ID_CONTAIN = 2041,
    ID_COORD1 = 2042, ID_COORD1_SPIN = 2044, ID_COORD2 = 2043, ID_COORD2_SPIN = 2045,
    ID_COORD3 = 2046, ID_COORD3_SPIN = 2047, ID_COORD4 = 2048, ID_COORD4_SPIN = 2049,
    ID_PICK_GLOBAL = 2050, ID_PICK_ROUGH = 2114,
  };
  explicit TurnGlobalPageModel(int page);

  int Page() const { return page_; }
  void Load(const TurnCutParams *cut, const TurnTool *tool, int kind = TURN_KIND_ROUGH);
  void Store(TurnCutParams *cut) const;
  void SetCopy(MopRequest *copy) { copy_ = copy; }
  MopRequest *Copy() const { return copy_; }

  // The window: the approach list from the tool, then the update.
  void CreateWindow();
  void Update();
  // Handlers; true when the sheet must re-synchronise its entry and exit pages.
  bool SelectApproach(int index);
  void SelectCompensation(int index);
  void ToggleContainment();
  bool Spin(int control, bool up);
  void StartPick() { picking = true; }
  // The sheet was restored; first and second: the picked points when a pick ended (else null).
  bool Restore(const Point3 *first, const Point3 *second);

  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;
  int PickButton() const { return page_ == PAGE_ROUGH ? ID_PICK_ROUGH : ID_PICK_GLOBAL; }
  // The member an edit shows (page 1411 puts Z before X).
  double *Coordinate(int control);

  // Members.
  float tolerance = 0;
  float stockAllowance = 0;
  int compensation = 0;
  int approachType = 0;
  int containmentOn = 0;
  double containStartZ = 0, containStartX = 0, containEndZ = 0, containEndX = 0;
  const TurnTool *tool = nullptr;
  int kind = TURN_KIND_ROUGH;
  bool picking = false;

  // What the update decided.
  std::vector<TurnApproachItem> approachItems;
  int approachIndex = -1;
  int picture = 0;
  bool containCheckEnabled = true;
  bool coordinatesEnabled = false;
  int modifiedMarks = 0;

private:
  void writeCopy();
  int page_;
  MopRequest *copy_ = nullptr;
};

// One pane of the roughing page: linear cuts (template 1371) or offset cuts (1369).
class TurnRoughPaneModel {
public:
  enum : int { ID_ZIGZAG = 1028, ID_NEGATIVE = 1895, ID_TOP_SPIN = 1712, ID_DEPTH_SPIN = 1714, ID_PASSES_SPIN = 1715 };
  // Linear pane.
  enum : int { LIN_POSITIVE = 1048, LIN_CLEANUP = 1318, LIN_PICTURE = 1138, LIN_STOCK = 1049, LIN_SPECIFY = 1704,
               LIN_TOP = 1440, LIN_PICK = 1694, LIN_DISTANCE = 1699, LIN_DEPTH = 1697, LIN_NUM_PASSES = 1702,
               LIN_PASSES = 1682 };
  // Offset pane.
  enum : int { OFF_POSITIVE = 2119, OFF_STOCK = 1705, OFF_SPECIFY = 1048, OFF_TOP = 1706, OFF_PICK = 1338,
               OFF_PICTURE = 1139, OFF_DISTANCE = 1683, OFF_DEPTH = 1658, OFF_NUM_PASSES = 1709, OFF_PASSES = 1660 };
  // The passes the linear pane accepts.
  enum : int { LINEAR_PASSES_MIN = 0, LINEAR_PASSES_MAX = 100 };

  explicit TurnRoughPaneModel(bool linear);
  bool Linear() const { return linear_; }
  void SetCopy(MopRequest *copy) { copy_ = copy; }

  void Update();
  // A click on one of the pane's buttons; true when the sheet must re-synchronise (a cut direction).
  bool Click(int control);
  bool Spin(int control, bool up);
  void StartPick() { picking = true; }
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  int PositiveId() const { return linear_ ? int(LIN_POSITIVE) : int(OFF_POSITIVE); }
  int StockId() const { return linear_ ? int(LIN_STOCK) : int(OFF_STOCK); }
  int SpecifyId() const { return linear_ ? int(LIN_SPECIFY) : int(OFF_SPECIFY); }
  int TopId() const { return linear_ ? int(LIN_TOP) : int(OFF_TOP); }
  int PickId() const { return linear_ ? int(LIN_PICK) : int(OFF_PICK); }
  int PictureId() const { return linear_ ? int(LIN_PICTURE) : int(OFF_PICTURE); }
  int DistanceId() const { return linear_ ? int(LIN_DISTANCE) : int(OFF_DISTANCE); }
  int DepthId() const { return linear_ ? int(LIN_DEPTH) : int(OFF_DEPTH); }
  int NumPassesId() const { return linear_ ? int(LIN_NUM_PASSES) : int(OFF_NUM_PASSES); }
  int PassesId() const { return linear_ ? int(LIN_PASSES) : int(OFF_PASSES); }

  int zigZag = 0;
  int cutDirection = 0;
  int topOfCutMode = 1;
  int depthMode = 1;
  int passCount = 0;
  float depthPerCut = 0;
  double topOfCut = 0;
  int finalCleanupPass = 0;
  bool picking = false;

  // What the update decided.
  int picture = 0;
  bool directionEnabled = true;
  bool positiveChecked = false, negativeChecked = false;
  bool topEnabled = false;
  bool depthEnabled = true;
  bool passesEnabled = false;

private:
  bool linear_;
  MopRequest *copy_ = nullptr;
};

// The roughing page (template 1368) with its two panes.
class TurnRoughPageModel {
public:
  enum : int { ID_LINEAR = 1663, ID_OFFSET = 1664 };
  TurnRoughPageModel() : linear(true), offset(false) {}

  void Load(const TurnCutParams *cut);
  void Store(TurnCutParams *cut) const;
  void SetCopy(MopRequest *copy);
  // The window: the panes' updates (offset first), then the show step.
  void CreateWindow();
  void Activate();
  void ClickPattern(int pattern);
  // The sheet was restored; picked: the point when a pane's pick ended.
  void Restore(const Point3 *picked);
  TurnRoughPaneModel &Shown() { return pattern == 0 ? linear : offset; }

  int pattern = 0;
  int loadedApproach = 0;
  TurnRoughPaneModel linear;
  TurnRoughPaneModel offset;
  bool linearShown = false, offsetShown = false;
  int modifiedMarks = 0;

private:
  MopRequest *copy_ = nullptr;
};

// The "Entry/Exit" page (template 1373): cut transfer.
class TurnEngRetPageModel {
public:
  enum : int { ID_FRAME = 1529, ID_SKIM = 1073, ID_CLEARANCE = 1051, ID_SKIM_EDIT = 1457, ID_SKIM_SPIN = 1458,
               ID_PICTURE = 1050 };
  void Load(const TurnEngRetParams *record);
  void Store(TurnEngRetParams *record) const;
  void SetCopy(MopRequest *copy) { copy_ = copy; }
  void Update();
  void Click(int control);
  bool Spin(int control, bool up);
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  int transferMode = 0;
  float skimClearance = 0;
  int lastCommand = 0;
  int lastApproach = 0;
  // What the update decided.
  bool skimChecked = false, clearanceChecked = false;
  bool skimEnabled = true;
  int picture = 0;

private:
  MopRequest *copy_ = nullptr;
};

// The "Entry" (template 1374) and "Exit" (1375) child pages: two moves of the move set the
// approach type chooses.
class TurnEntryExitPageModel {
public:
  enum : int { ID_PICTURE = 1925,
               // the group of the engage (Entry) or retract (Exit) move
               ID_A_LENGTH = 1126, ID_A_LENGTH_SPIN = 1476, ID_A_TANGENT = 1048, ID_A_ANGLE = 1050,
               ID_A_ANGLE_EDIT = 1054, ID_A_ANGLE_SPIN = 1148,
               // the group of the approach (Entry) or depart (Exit) move
               ID_B_LENGTH = 1127, ID_B_LENGTH_SPIN = 1477, ID_B_ANGLE = 1053, ID_B_ANGLE_EDIT = 1055,
               ID_B_ANGLE_SPIN = 1149, ID_ENTRY_B_TANGENT = 1051, ID_EXIT_B_TANGENT = 1674 };
  enum : int { MOVE_TANGENT = 0, MOVE_ANGLE = 2 };

  struct Move {
    int kind = 0;
    float length = 0;
    float angle = 0;
  };
  struct Group {
    bool tangentChecked = false;
    bool angleChecked = false;
    bool angleEnabled = true;
    bool lengthEnabled = true;
  };

  explicit TurnEntryExitPageModel(bool exit) : exit_(exit) {}
  bool Exit() const { return exit_; }
  int BTangentId() const { return exit_ ? ID_EXIT_B_TANGENT : ID_ENTRY_B_TANGENT; }

  void Load(const TurnCutParams *cut, const TurnEngRetParams *record);
  void Store(const TurnCutParams *cut, TurnEngRetParams *record) const;
  void SetCopy(MopRequest *copy) { copy_ = copy; }
  // Reloads the moves from the record as loaded when (approach type, cut direction) changed.
  void SyncWithCutParams();
  void Update();
  void Click(int control);
  bool Spin(int control, bool up);
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  // a: engage or retract move; b: approach or depart move.
  Move a, b;
  int lastApproach = -1, lastDirection = -1;
  Group groupA, groupB;
  int picture = 0;

private:
  void takeMoves(const EntryExitMoves &set);
  bool exit_;
  TurnEngRetParams loaded_{};
  MopRequest *copy_ = nullptr;
};

// Pictures by number.
int TurnGlobalPicture(int page, int kind, int approachType);           // 0: unchanged
int TurnRoughPanePicture(bool linear, int approachType, int zigZag);
int TurnEntryExitPicture(int command, int approachType);              // 0: unchanged
int TurnEngRetPicture(int command, int approachType, int transferMode);  // 0: unchanged
