#pragma once
// The document's smaller settings commands: the unit switch, the part tolerances, the turning
// clearance sheet, the command and machining preferences, and the feeds and speeds. The dialogs
// belong to other parts of the program and are reached through PreferenceDialogs, so the rules
// (what goes in, what comes back, what counts as a change) run without a window.

#include "app/DocSettings.h"
#include "core/bs.h"
#include "machining/mop.h"

enum : int {
  PREF_MSG_NO_FEEDS_TABLE = 62003,   // "Cannot load Feeds/Speeds File!"
  PREF_MSG_FEEDS_CAPTION = 62025,
  PREF_MSG_BAD_CLEARANCE = 62511,    // "Invalid inputs. Please check parameters for zero and negative values."
  PREF_MSG_CLEARANCE_CAPTION = 62645,
};

enum : int {
  PREF_HINT_CLEARANCE_CHANGED = 54,
  PREF_HINT_FEEDS_CHANGED = 55,
};

// One clearance page's values.
struct ClearancePageValues {
  int mode = 0;   // 0 automatic, 1 part maximum plus distance, 2 stock maximum plus distance, 3 absolute
  double absolute = 0, partDistance = 0, stockDistance = 0;
};

// The values the Load Feeds/Speeds page starts from.
struct LoadFeedsInputs {
  int metric = 0;
  double diameter = 0;
};

class PreferenceDialogs {
public:
  virtual ~PreferenceDialogs() = default;
  // Each returns 1 on OK with its values updated, 0 on Cancel.
  virtual int Tolerances(double *partTol, double *hookupTol, double *samplingFactor, double spinStep) = 0;
  // Pages for the given records, in the order outer diameter, inner diameter, face (null: no page).
  virtual int TurnClearances(ClearancePageValues *od, ClearancePageValues *id, ClearancePageValues *face) = 0;
  virtual int CommandPreferences(int *modalCommands, int *rightMouseRecall, int *dialogTransforms) = 0;
  virtual int MachiningPreferences(int *programmedPoint, int *arcOutput) = 0;
  // The turning feeds dialog edits the block in place.
  virtual int TurnFeeds(int metric, MopFeeds *feeds, int drilling) = 0;
  virtual int LoadFeeds(const LoadFeedsInputs &inputs, MopFeeds *feeds) = 0;
  virtual void Message(int stringId) = 0;
};

// A clearance record has changed when its mode differs, or the value its mode uses (part
// distance for 1, stock distance for 2, absolute value for 3) differs by more than 1e-6.
bool PrefClearanceChanged(const ClearancePlane &record, const ClearancePageValues &page);

// The clearance sheet on up to three records: reopens on negative values; on OK every given
// record takes the page's values and a new stamp. 1 when a record changed (hint 54 follows), 0
// when none did, -1 when cancelled (nothing changes).
int PrefEditTurnClearancePlanes(ClearancePlane *od, ClearancePlane *id, ClearancePlane *face,
                                PreferenceDialogs *dialogs);

// Tolerances of the unit mode: on OK the three values are stored and the machining tolerance
// (index 7) becomes the part tolerance. 1 on OK.
int PrefEditTolerances(DocSettings *settings, PreferenceDialogs *dialogs);
int PrefEditCommandPreferences(DocSettings *settings, PreferenceDialogs *dialogs);
// The dialog's arc-output flag is 1 exactly when bit 0 of OutputLinearizedArcs is 0; OK stores
// OutputLinearizedArcs as 0 when the flag is set, else 1.
int PrefEditMachiningPreferences(DocSettings *settings, PreferenceDialogs *dialogs);

// The feeds values a dialog is judged by: the seven feeds, the three flags, the spindle
// direction, and the spindle speeds truncated to whole numbers.
bool PrefTurnFeedsChanged(const MopFeeds &before, const MopFeeds &after);
// Load Feeds/Speeds looks at fewer: ENGAGE, CUT, RETRACT, TRANSFER, the rapid flag and the
// truncated spindle speed.
bool PrefLoadedFeedsChanged(const MopFeeds &before, const MopFeeds &after);
// The feeds dialog on a block: without a table the message and nothing else; after OK with a
// change the block gets a new stamp. 1 when it changed (hint 55 follows), else 0.
int PrefEditTurnFeeds(int haveTable, int metric, int drilling, MopFeeds *feeds, PreferenceDialogs *dialogs);
int PrefLoadFeeds(int haveTable, int metric, const BBox *extents, MopFeeds *feeds, PreferenceDialogs *dialogs);
// The diameter Load Feeds/Speeds offers: twice the largest X of the model when the extents are
// set and that X is at least 1e-14, else 25 (metric) or 1 (inch).
double PrefLoadFeedsDiameter(const BBox *extents, int metric);

// The clearance record's maxima: the part's from the top of the model's extents, the stock's
// from the top of the stock's box, or the part's when there is no stock. An empty or missing box
// leaves that maximum as it was.
void PrefSetClearanceMaxima(ClearancePlane *clearance, const BBox *modelExtents, const BBox *stockBox);

// The unit switch's steps in their order; the document carries them out.
class UnitSwitchSteps {
public:
  virtual ~UnitSwitchSteps() = default;
  virtual void StoreUnitMode(int unit) = 0;           // 1
  virtual void ResetPart() = 0;                        // 2: stock, simulation, part name go
  virtual void ResetOperations() = 0;                  // 3: one new "Set MCS" operation
  virtual void DeselectSurfaces() = 0;                 // 4
  virtual void FreeTools() = 0;                        // 5: tools and holders, active ones cleared
  virtual void LoadFeedsTable(int unit) = 0;           // 6: and the current feeds block
  virtual void ShowUnitsInStatusBar(int unit) = 0;     // 7: "Goto" emptied, units pane set
};
// Switches to `unit` (0 inch, 1 millimetre): the seven steps, then the tolerance table of the
// new units (8). The geometry keeps its numbers.
void PrefSwitchUnits(int unit, UnitSwitchSteps *steps);
