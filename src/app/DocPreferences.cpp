#include "app/DocPreferences.h"

#include <cmath>

#include "core/TRI.h"

namespace {

// A clearance value counts as changed beyond this.
constexpr double kClearanceChange = 1e-6;
// Extents below this X have no diameter to offer.
constexpr double kNoDiameter = 1e-14;
// The machining tolerance's index in the tolerance table.
constexpr int kMachiningTolerance = 7;

ClearancePageValues pageOf(const ClearancePlane &r) {
  ClearancePageValues p;
  p.mode = r.mode;
  p.absolute = r.absolute;
  p.partDistance = r.partDistance;
  p.stockDistance = r.stockDistance;
  return p;
}

bool negative(const ClearancePageValues &p) { return p.absolute < 0 || p.partDistance < 0 || p.stockDistance < 0; }

bool sameWhole(double a, double b) { return std::trunc(a) == std::trunc(b); }

}  // namespace

bool PrefClearanceChanged(const ClearancePlane &record, const ClearancePageValues &page) {
  if (record.mode != page.mode) return true;
  switch (page.mode) {
    case 1:
      return std::fabs(record.partDistance - page.partDistance) > kClearanceChange;
    case 2:
      return std::fabs(record.stockDistance - page.stockDistance) > kClearanceChange;
    case 3:
      return std::fabs(record.absolute - page.absolute) > kClearanceChange;
    default:
      return false;
  }
}

int PrefEditTurnClearancePlanes(ClearancePlane *od, ClearancePlane *id, ClearancePlane *face,
                                PreferenceDialogs *dialogs) {
  ClearancePlane *records[3] = {od, id, face};
  ClearancePageValues pages[3];
  for (;;) {
    for (int i = 0; i < 3; ++i)
      if (records[i]) pages[i] = pageOf(*records[i]);
    if (!dialogs->TurnClearances(od ? &pages[0] : nullptr, id ? &pages[1] : nullptr, face ? &pages[2] : nullptr))
      return -1;
    bool bad = false;
    for (int i = 0; i < 3; ++i) bad = bad || (records[i] && negative(pages[i]));
    if (!bad) break;
    dialogs->Message(PREF_MSG_BAD_CLEARANCE);
  }
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    ClearancePlane *r = records[i];
    if (!r) continue;
    changed = changed || PrefClearanceChanged(*r, pages[i]);
    r->mode = pages[i].mode;
    r->absolute = pages[i].absolute;
    r->partDistance = pages[i].partDistance;
    r->stockDistance = pages[i].stockDistance;
    r->stamp = TRINextStamp();
  }
  return changed ? 1 : 0;
}

int PrefEditTolerances(DocSettings *settings, PreferenceDialogs *dialogs) {
  const int u = settings->modelUnits == 1 ? 1 : 0;
  double part = settings->partTol[u], hookup = settings->hookupTol[u], sampling = settings->partSamplingFactor;
  if (!dialogs->Tolerances(&part, &hookup, &sampling, u ? 0.1 : 0.01)) return 0;
  settings->partTol[u] = part;
  settings->hookupTol[u] = hookup;
  settings->partSamplingFactor = sampling;
  bsSetTolerance(kMachiningTolerance, part);
  return 1;
}

int PrefEditCommandPreferences(DocSettings *settings, PreferenceDialogs *dialogs) {
  int modal = settings->modalCommands, recall = settings->rightMouseButtonRecall,
      transforms = settings->dialogTransformCommands;
  if (!dialogs->CommandPreferences(&modal, &recall, &transforms)) return 0;
  settings->modalCommands = modal;
  settings->rightMouseButtonRecall = recall;
  settings->dialogTransformCommands = transforms;
  return 1;
}

int PrefEditMachiningPreferences(DocSettings *settings, PreferenceDialogs *dialogs) {
  int point = settings->programmedPoint;
  int arcs = (settings->outputLinearizedArcs & 1) == 0 ? 1 : 0;
  if (!dialogs->MachiningPreferences(&point, &arcs)) return 0;
  settings->programmedPoint = point;
  settings->outputLinearizedArcs = arcs ? 0 : 1;
  return 1;
}

bool PrefTurnFeedsChanged(const MopFeeds &a, const MopFeeds &b) {
  return a.plungeFeed != b.plungeFeed || a.approachFeed != b.approachFeed || a.engageFeed != b.engageFeed ||
         a.cutFeed != b.cutFeed || a.retractFeed != b.retractFeed || a.departFeed != b.departFeed ||
         a.transferFeed != b.transferFeed || a.rapidTransfer != b.rapidTransfer ||
         a.constantSurfaceSpeed != b.constantSurfaceSpeed || a.feedPerRevolution != b.feedPerRevolution ||
         a.spindleDirection != b.spindleDirection || !sameWhole(a.spindleSpeed, b.spindleSpeed) ||
         !sameWhole(a.maxSpindleSpeed, b.maxSpindleSpeed);
}

bool PrefLoadedFeedsChanged(const MopFeeds &a, const MopFeeds &b) {
  return a.engageFeed != b.engageFeed || a.cutFeed != b.cutFeed || a.retractFeed != b.retractFeed ||
         a.transferFeed != b.transferFeed || a.rapidTransfer != b.rapidTransfer ||
         !sameWhole(a.spindleSpeed, b.spindleSpeed);
}

int PrefEditTurnFeeds(int haveTable, int metric, int drilling, MopFeeds *feeds, PreferenceDialogs *dialogs) {
  if (!haveTable) {
    dialogs->Message(PREF_MSG_NO_FEEDS_TABLE);
    return 0;
  }
  if (!feeds) return 0;
  const MopFeeds before = *feeds;
  if (!dialogs->TurnFeeds(metric, feeds, drilling)) return 0;
  if (!PrefTurnFeedsChanged(before, *feeds)) return 0;
  feeds->stamp = TRINextStamp();
  return 1;
}

double PrefLoadFeedsDiameter(const BBox *extents, int metric) {
  // An empty box holds the extremes the other way round: its largest X is below its smallest.
  if (extents && extents->maxX >= extents->minX && extents->maxX >= kNoDiameter) return 2 * extents->maxX;
  return metric ? 25.0 : 1.0;
}

int PrefLoadFeeds(int haveTable, int metric, const BBox *extents, MopFeeds *feeds, PreferenceDialogs *dialogs) {
  if (!haveTable) {
    dialogs->Message(PREF_MSG_NO_FEEDS_TABLE);
    return 0;
  }
  if (!feeds) return 0;
  LoadFeedsInputs inputs;
  inputs.metric = metric;
  inputs.diameter = PrefLoadFeedsDiameter(extents, metric);
  const MopFeeds before = *feeds;
  if (!dialogs->LoadFeeds(inputs, feeds)) return 0;
  if (!PrefLoadedFeedsChanged(before, *feeds)) return 0;
  feeds->stamp = TRINextStamp();
  return 1;
}

void PrefSetClearanceMaxima(ClearancePlane *clearance, const BBox *modelExtents, const BBox *stockBox) {
  if (!clearance) return;
  const auto isSet = [](const BBox *b) { return b && b->maxZ >= b->minZ; };
  if (isSet(modelExtents)) clearance->partMaximum = modelExtents->maxZ;
  clearance->stockMaximum = isSet(stockBox) ? stockBox->maxZ : clearance->partMaximum;
}

void PrefSwitchUnits(int unit, UnitSwitchSteps *steps) {
  unit = unit == 1 ? 1 : 0;
  steps->StoreUnitMode(unit);
  steps->ResetPart();
  steps->ResetOperations();
  steps->DeselectSurfaces();
  steps->FreeTools();
  steps->LoadFeedsTable(unit);
  steps->ShowUnitsInStatusBar(unit);
  bsInitTolerances(unit);
}
