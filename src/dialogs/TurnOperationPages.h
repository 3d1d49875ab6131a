#pragma once
// The operation pages of the finishing, follow-curve, grooving, threading and parting-off sheets
// as models. They follow the conventions of TurnParamsPages.h: Load and Store copy record fields,
// Exchange reads the edits' texts, Spin is one arrow click after an exchange, Update makes the
// page's decisions public and writes the request copy where the page has one.

#include "dialogs/TurnParamsPages.h"

// The depth control shared by the finishing, follow-curve and groove finishing pages: a total, a
// depth (or step) per cut and a slider from 0 to 10 that sets the per-cut value as tenths of the
// total.
struct TurnCutControl {
  enum : int { SLIDER_MAX = 10 };
  float total = 0;
  float perCut = 0;
  int slider = 0;

  // The integer part of 10 x per cut / total (0 for a total of 0), kept within the slider.
  static int SliderOf(float perCut, float total);
  void SetSlider() { slider = SliderOf(perCut, total); }
  // The slider released at a position: per cut = total x 0.1 x position.
  void Release(int position);
  // The arrows: the total goes down only while above the per-cut value, the per-cut value up
  // only while below the total; both floor at 0. The slider follows.
  void SpinTotal(bool up);
  void SpinPerCut(bool up);
};

// "Finish Parameters" (template 1376) and the cut control of "Follow Curve Parameters" (1412).
class TurnFinishPageModel {
public:
  enum : int { ID_MULTIPLE = 2117, ID_ZIGZAG = 1318, ID_TOTAL = 1667, ID_TOTAL_SPIN = 1670, ID_PER_CUT = 1668,
               ID_PER_CUT_SPIN = 1671, ID_SLIDER = 1669, ID_PICTURE = 1924 };

  void Load(const TurnCutParams *cut);
  void Store(TurnCutParams *cut) const;
  void SetCopy(MopRequest *copy) { copy_ = copy; }

  void Update();
  void Click(int control);
  bool Spin(int control, bool up);
  void ReleaseSlider(int position) { depth.Release(position); }
  // An edit lost the focus (the caller has exchanged): the slider follows.
  void LeaveEdit() { depth.SetSlider(); }
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  TurnCutControl depth;
  int zigZag = 0;
  int multiplePasses = 0;
  // What the update decided.
  bool controlsEnabled = false;
  int picture = 0;
  int modifiedMarks = 0;

private:
  MopRequest *copy_ = nullptr;
};

// "Follow Curve Parameters" (template 1412): the finishing controls plus approach, compensation
// and containment by a start and an end point.
class TurnFollowCurvePageModel {
public:
  enum : int { ID_MULTIPLE = 2117, ID_ZIGZAG = 1318, ID_TOTAL = 1667, ID_TOTAL_SPIN = 1670, ID_PER_CUT = 1668,
               ID_PER_CUT_SPIN = 1671, ID_SLIDER = 1669, ID_CUT_PICTURE = 2129,
               ID_APPROACH = 1654, ID_COMPENSATION = 1018, ID_APPROACH_PICTURE = 2128, ID_CONTAIN = 2041,
               ID_START_X = 2130, ID_START_X_SPIN = 2136, ID_START_Z = 2132, ID_START_Z_SPIN = 2134,
               ID_END_X = 2131, ID_END_X_SPIN = 2137, ID_END_Z = 2133, ID_END_Z_SPIN = 2135, ID_PICK = 2138 };

  void Load(const TurnCutParams *cut, const TurnTool *tool);
  void Store(TurnCutParams *cut) const;
  void SetCopy(MopRequest *copy) { copy_ = copy; }

  // The window: the approach list from the tool, then the update.
  void CreateWindow();
  void Update();
  // Handlers; true when the sheet must re-synchronise its entry and exit pages.
  bool SelectApproach(int index);
  void SelectCompensation(int index);
  void Click(int control);
  bool Spin(int control, bool up);
  void ReleaseSlider(int position) { depth.Release(position); }
  void LeaveEdit() { depth.SetSlider(); }
  void StartPick() { picking = true; }
  // The sheet was restored; the two picked points when a pick ended.
  void Restore(const Point3 *first, const Point3 *second);
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;
  double *Coordinate(int control);

  TurnCutControl depth;
  int zigZag = 0;
  int multiplePasses = 0;
  int compensation = 0;
  int approachType = 0;
  int containmentOn = 0;
  double containStartZ = 0, containStartX = 0, containEndZ = 0, containEndX = 0;
  const TurnTool *tool = nullptr;
  bool picking = false;

  // What the update decided.
  std::vector<TurnApproachItem> approachItems;
  int approachIndex = -1;
  int approachPicture = 0;
  int cutPicture = 0;
  bool coordinatesEnabled = false;
  bool controlsEnabled = false;
  int modifiedMarks = 0;

private:
  MopRequest *copy_ = nullptr;
};

// Every direction for no tool and for grooving, parting-off and threading inserts; else by the
// tool's orientation as on the global pages.
std::vector<TurnApproachItem> TurnFollowCurveApproachItems(const TurnTool *tool);

// "Roughing" of the groove roughing sheet (template 1378). It has no request copy: its approach
// type is the global page's, taken on each activation.
class TurnGrooveRoughPageModel {
public:
  enum : int { ID_DIRECTION = 1759, ID_STOCK = 1736, ID_SPECIFY = 1737, ID_TOP = 1738, ID_TOP_SPIN = 1739,
               ID_PICK = 1740, ID_PERCENT_MODE = 1742, ID_PERCENT = 1743, ID_PERCENT_SPIN = 1745,
               ID_DISTANCE_MODE = 1746, ID_DISTANCE = 1747, ID_DISTANCE_SPIN = 1749, ID_STEPS_MODE = 1750,
               ID_STEPS = 1751, ID_STEPS_SPIN = 1753, ID_FIRST = 1770, ID_FIRST_SPIN = 1771, ID_NEXT = 1772,
               ID_NEXT_SPIN = 1773, ID_OVERLAP = 1318, ID_OVERLAP_SPIN = 2063, ID_PICTURE = 2010 };

  void Load(const TurnCutParams *cut);
  void Store(TurnCutParams *cut) const;

  // The window: the direction list selects the loaded direction, then the update.
  void CreateWindow();
  // The page came to the front: the global page's approach type, then the update.
  void Activate(int globalApproach);
  void Update();
  void SelectDirection(int index);
  void Click(int control);
  bool Spin(int control, bool up);
  void StartPick() { picking = true; }
  void Restore(const Point3 *picked);
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  int approachType = 0;
  int cutDirection = 0;
  int topOfCutMode = 1;
  int stepOverMode = 0;
  float topOfCut = 0;
  float stepOverPercent = 0;
  float stepOverDistance = 0;
  int stepCount = 0;
  float firstPlunge = 0;
  float nextPlunge = 0;
  float overlap = 0;
  bool picking = false;

  // The direction list's selection (-1: none).
  int directionIndex = -1;
  // What the update decided.
  bool topEnabled = false;
  int stepOverChecked = 0;   // the radio of the step-over mode
  bool overlapEnabled = true;
  int picture = 0;
  int modifiedMarks = 0;
};

// "Finishing Parameters" of the groove finishing sheet (template 1379).
class TurnGrooveFinishPageModel {
public:
  enum : int { ID_MULTIPLE = 2117, ID_ZIGZAG = 1318, ID_WIDTH = 1742, ID_WIDTH_SPIN = 1743, ID_STEP = 1744,
               ID_STEP_SPIN = 1745, ID_SLIDER = 1746, ID_PICTURE = 2010 };

  void Load(const TurnCutParams *cut);
  void Store(TurnCutParams *cut) const;
  void SetCopy(MopRequest *copy) { copy_ = copy; }

  void Update();
  void Click(int control);
  bool Spin(int control, bool up);
  void ReleaseSlider(int position) { width.Release(position); }
  void LeaveEdit() { width.SetSlider(); }
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  // total: the cut width; perCut: the step per cut.
  TurnCutControl width;
  int zigZag = 0;
  int multiplePasses = 0;
  // What the update decided.
  bool controlsEnabled = false;
  int picture = 0;
  int modifiedMarks = 0;

private:
  MopRequest *copy_ = nullptr;
};

// "Thread Params" (template 1384): the thread's start and end, from which the major diameter,
// the length and the taper are derived, its clearances, depth, pitch and hand.
class TurnThreadPageModel {
public:
  enum : int { ID_TYPE = 1808, ID_START_Z = 2064, ID_START_Z_SPIN = 2068, ID_START_X = 2066,
               ID_START_X_SPIN = 2070, ID_END_Z = 2073, ID_END_Z_SPIN = 2074, ID_END_X = 2075,
               ID_END_X_SPIN = 2076, ID_PICK = 2072, ID_Z_CLEARANCE = 2067, ID_Z_CLEARANCE_SPIN = 2069,
               ID_X_CLEARANCE = 2065, ID_X_CLEARANCE_SPIN = 2071, ID_LENGTH = 1449, ID_MAJOR = 1444,
               ID_TAPER = 1447, ID_DEPTH = 1446, ID_DEPTH_SPIN = 1339, ID_PITCH = 1441, ID_PITCH_SPIN = 1335,
               ID_RIGHT = 1809, ID_LEFT = 1817, ID_PICTURE = 2011 };
  enum : int { HAND_RIGHT = -1, HAND_LEFT = 1 };

  void Load(const TurnCutParams *cut);
  // Derives the dependent values first.
  void Store(TurnCutParams *cut);
  void SetCopy(MopRequest *copy) { copy_ = copy; }

  // Major diameter, taper angle and thread length from the start and end points.
  void ComputeDependent();
  void Update();
  void Click(int control);
  void SelectType(int index);
  // A point arrow derives the dependent values again.
  bool Spin(int control, bool up);
  // One of the four point edits lost the focus (the caller has exchanged).
  void LeaveEdit() { ComputeDependent(); }
  void StartPick() { picking = true; }
  void Restore(const Point3 *first, const Point3 *second);
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;

  float threadDepth = 0;
  float majorDiameter = 0;
  float pitch = 1;
  float taperAngle = 0;
  float threadLength = 0;
  float startZ = 0, startX = 0, endZ = 0, endX = 0;
  float xClearance = 0, zClearance = 0;
  int hand = HAND_RIGHT;
  int threadType = 0;
  bool picking = false;

  // What the update decided.
  int typeIndex = -1;
  bool rightChecked = false, leftChecked = false;
  int picture = 0;
  int modifiedMarks = 0;

private:
  void writeCopy();
  MopRequest *copy_ = nullptr;
};

// "Thread Cut Params" (template 1385): first pass, spring cuts, the G-code cycle, the in-feed and
// the G76 values.
class TurnThreadCutPageModel {
public:
  enum : int { ID_FIRST_PASS = 1440, ID_FIRST_PASS_SPIN = 1816, ID_SPRING = 1444, ID_SPRING_SPIN = 1338,
               ID_AUTOMATIC = 2122, ID_SINGLE_BLOCK = 2120, ID_BOX_CYCLE = 2121, ID_INFEED_VOLUME_ONE = 1048,
               ID_INFEED_VOLUME_BOTH = 1051, ID_INFEED_DEPTH_ONE = 1052, ID_INFEED_DEPTH_BOTH = 1053,
               ID_PICTURE = 2123, ID_MIN_DEPTH = 1441, ID_MIN_DEPTH_SPIN = 1817, ID_PULL_OUT = 1445,
               ID_PULL_OUT_SPIN = 1339, ID_FINISH = 1446, ID_FINISH_SPIN = 1340 };
  static constexpr float kPullOutMax = 9.9f;

  void Load(const TurnCutParams *cut);
  void Store(TurnCutParams *cut) const;

  void Update();
  void Click(int control);
  bool Spin(int control, bool up);
  TurnExchange Exchange(const TurnTextOf &textOf);
  std::string Text(int control) const;
  // The radio of a cycle type and of an in-feed type (0: none).
  static int CycleRadio(int cycleType);
  static int InfeedRadio(int infeedType);

  float firstPassDepth = 0;
  float minCutDepth = 0;
  float pullOut = 0;
  float finishAllowance = 0;
  int springCuts = 0;
  int infeedType = 0;
  int cycleType = 0;

  // What the update decided.
  bool infeedEnabled = true;   // the in-feed picture and radios
  bool g76Enabled = true;
  int picture = 0;
  int modifiedMarks = 0;
};

// "Part Off" (template 1380).
class TurnPartOffPageModel {
public:
  enum : int { ID_STUB = 1768, ID_STUB_SPIN = 1745, ID_Z = 1440, ID_Z_SPIN = 2022, ID_PICK = 2023,
               ID_MULTIPLE = 1318, ID_PECK = 2024, ID_PECK_SPIN = 2025, ID_RETRACT = 2029, ID_RETRACT_SPIN = 2030,
               ID_OFF = 1050, ID_TIME = 1895, ID_TIME_EDIT = 2027, ID_TIME_SPIN = 1590, ID_REVOLUTIONS = 2026,
               ID_REVOLUTIONS_EDIT = 2028, ID_REVOLUTIONS_SPIN = 1591, ID_PICTURE = 2109 };
  enum : int { PICTURE = 768 };

  void Load(const TurnCutParams *cut);
  void Store(TurnCutParams *cut) const;

  void Update();
  void Click(int control);
  bool Spin(int control, bool up);
  void StartPick() { picking = true; }
  void Restore(const Point3 *picked);
  // checkedDwell: the index of the checked dwell radio ("Off", "Time", "Revolutions"), -1 for
  // none; every exchange takes it as the dwell mode.
  TurnExchange Exchange(const TurnTextOf &textOf, int checkedDwell);
  std::string Text(int control) const;
  // The dwell radio of a mode (0: none).
  static int DwellRadio(int mode);

  float stubRadius = 0;
  double partOffZ = 0;
  int multipleDepth = 0;
  float peckDistance = 0;
  float peckRetract = 0;
  int dwellMode = 0;
  float dwellTime = 0;
  float dwellRevolutions = 0;
  bool picking = false;

  // What the update decided.
  bool peckEnabled = false;
  bool timeEnabled = false;
  bool revolutionsEnabled = false;
  int picture = 0;
};

// Pictures by number (0: unchanged).
int TurnFinishCutPicture(int approachType, int zigZag);
int TurnFollowCurveApproachPicture(int approachType);
int TurnGrooveRoughPicture(int cutDirection, int approachType);
int TurnGrooveFinishPicture(int approachType, int zigZag);
int TurnThreadPicture(int threadType);
int TurnInfeedPicture(int infeedType);
