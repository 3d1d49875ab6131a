#pragma once
// The pages of the hole-making sheets as tables, and the sheets as rows of one table.
//
// Four methods (drilling, tapping, boring, reverse boring) share one sheet shape: a cycle page
// of the method, the engage/retract page and, unless the sheet serves the lathe spindle, the
// hole-sort page. The cycle pages differ in their type list (index, item, stored code, edits
// the type enables, picture) and a few controls; everything else is common. The pages read and
// write the records the request points to (the operation manager's defaults).
//
// Controls are named by their numbers in the page templates; controls the templates number
// nowhere else have names ("dwellOff", "depthPick", ...).

#include <vector>

#include "app/ParamPageModel.h"
#include "machining/mop.h"

enum class HoleMethod { Drill, Tap, Bore, ReverseBore };

// Engage/retract picture families.
enum class HoleFamily { Drill, Tap, Bore, BackBore };

// One row of the sheet table.
struct HoleSheetRow {
  HoleMethod method;
  int millCommand;         // the milling command that opens the sheet
  int turnCommand;         // the turn-drilling command that opens it
  const char *pageTemplate;   // the cycle page's template
  int dialogId;            // the cycle page's number, and the sheet's help id
  int cycleKind[2];        // stored cycle kind: milling, turning
  HoleFamily family;       // the engage/retract page's pictures (the family of both kinds)
};

// The four rows in method order.
const std::vector<HoleSheetRow> &HoleSheetRows();
// The row of a command and whether that command is a turn-drilling one; null for another command.
const HoleSheetRow *HoleSheetRowOf(int commandId, int *turning);
const HoleSheetRow &HoleSheetRowOf(HoleMethod method);

// The top Z of a hole-making sheet: the highest z of the points of the first region. ST_OK, or
// ST_NULL_REF when there is no region or it has no point (no sheet opens then).
int HoleRegionTopZ(const MopRegionList *regions, double *topZ);

// One entry of a cycle page's type list.
struct HoleTypeRow {
  int index;
  const char *item;
  int code;
  std::vector<const char *> enabledEdits;   // of the edits the type governs, those it enables
  int picture;                              // 0: the page's fixed picture
};
const std::vector<HoleTypeRow> &HoleTypeRows(HoleMethod method);
// The edits (and check boxes) a page's type governs; the others stay enabled.
const std::vector<const char *> &HoleTypeGovernedEdits(HoleMethod method);

// Extra value names of the pages.
extern const char *const kHoleTopZ;     // the cycle page's top Z (the pick's depth is top Z - picked z)
extern const char *const kHoleFamily;   // the engage/retract page's family (HoleFamily)

// Names of the controls the templates do not number.
extern const char *const kHoleDwellOff;
extern const char *const kHoleDwellTime;
extern const char *const kHoleDwellRevs;
extern const char *const kHoleDepthPick;
extern const char *const kHoleCyclePicture;

// The cycle page of a method: its table and its rules (types, dwell, enabling, the mark).
std::vector<PageField> HoleCyclePageFields(HoleMethod method);
PageHooks HoleCyclePageHooks(HoleMethod method);
// The cycle page's copy routines: the fields of its table and the top Z; back, with the cycle
// kind of the row (turning: the lathe's kind).
void HoleCyclePageLoad(ParamPageModel *page, const HoleCycleParams *record, double topZ, int unitMode);
void HoleCyclePageStore(ParamPageModel *page, HoleCycleParams *record, HoleMethod method, int turning);

// The engage/retract page; its family is set after loading and never stored.
std::vector<PageField> HoleEngRetPageFields();
PageHooks HoleEngRetPageHooks();
void HoleEngRetPageLoad(ParamPageModel *page, const HoleEngRetParams *record, int unitMode);
// The family by the cycle code the sheet passes: 110 or 112 tap, 113 or 120 bore, 114 or 130
// back bore, any other code drill.
HoleFamily HoleFamilyOfCode(int cycleCode);
void HoleEngRetPageSetFamily(ParamPageModel *page, int cycleCode);
void HoleEngRetPageStore(ParamPageModel *page, HoleEngRetParams *record);
// The engage/retract picture of a family and transfer mode (1 skim, else the clearance plane).
int HoleEngRetPicture(HoleFamily family, int transferMode);

// The hole-sort page (the start angle passes through single precision).
std::vector<PageField> HoleSortPageFields();
PageHooks HoleSortPageHooks();
void HoleSortPageLoad(ParamPageModel *page, const HoleCycleParams *record, int unitMode);
void HoleSortPageStore(ParamPageModel *page, HoleCycleParams *record);
