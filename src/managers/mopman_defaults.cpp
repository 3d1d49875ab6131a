// The default parameter blocks of the milling types, for inch (index 0) and millimetre (1).

#include <cfloat>
#include <cmath>
#include <cstring>

#include "managers/mopman.h"

namespace {

// The document's default tool radius of each unit mode.
constexpr double kRadius[2] = {0.25, 6.0};

// Only unit 1 selects the millimetre value; any other number falls back to inch, the same rule the
// accessors apply to their unit argument.
double pick(int unit, double inch, double mm) { return unit == 1 ? mm : inch; }

// Sets built on this hold 0 in every field they do not name, so a field added to the layout needs
// no change here unless its default differs from 0. The memset relies on the layout being plain
// data.
MillCutLayout zeroCut() {
  MillCutLayout c;
  std::memset(&c, 0, sizeof c);
  return c;
}

// The engage/retract counterpart of zeroCut(). The sets below leave out fields on purpose of this
// zero: a switch, kind or distance that is not assigned reads as 0, not as an indeterminate value.
MillEngRetLayout zeroEngRet() {
  MillEngRetLayout e;
  std::memset(&e, 0, sizeof e);
  return e;
}

// Cut set F (finishing).
MillCutLayout cutF(int u) {
  // The base for most finishing and 2 1/2-axis blocks, whose builders change single fields
  // afterwards. It sets no stepdown fields; a type that cuts in levels must add them, usually
  // through levels().
  MillCutLayout c = zeroCut();
  c.intol = c.outol = pick(u, 0.001, 0.03);
  c.cutDirection = 2;
  c.stepoverMode = 2;
  // Distance and percentage express the same step, taken against the default tool diameter: 0.125
  // of 0.5 inch and 3 of 12 mm are both 25 percent. Change the two together.
  c.stepoverDistance = kRadius[u] / 2;
  c.stepoverPercent = 25;
  c.scallop = pick(u, 0.01, 0.1);
  c.numberOfCuts = 100;
  return c;
}

// Cut set R (roughing).
MillCutLayout cutR(int u) {
  MillCutLayout c = zeroCut();
  c.intol = c.outol = pick(u, 0.01, 0.1);
  // A tenth of the default radius stays as stock, 0.025 inch or 0.6 mm, while the finishing set
  // leaves 0.
  c.stock = kRadius[u] / 10;
  c.stepoverMode = 2;
  c.stepoverDistance = kRadius[u] / 2;
  c.stepoverPercent = 25;
  c.scallop = pick(u, 0.01, 0.1);
  c.numberOfCuts = 100;
  c.cutPattern = 1;
  c.stepdownMode = 2;
  // One full radius per level, which is 50 percent of the default diameter: 0.25 of 0.5 inch or 6
  // of 12 mm.
  c.stepdownDistance = kRadius[u];
  c.stepdownPercent = 50;
  c.numberOfLevels = 5;
  // The two extremes of a double, so no finite height falls outside the range. Code that does
  // arithmetic on these limits must test for them first, as topZ - bottomZ overflows to infinity.
  c.topZ = DBL_MAX;
  c.bottomZ = -DBL_MAX;
  c.cleanupPass = 1;
  c.roundingRadius = pick(u, 0.1, 1.0);
  c.value400 = 30;
  c.value408 = 120;
  c.fitTolerance = pick(u, 0.01, 0.1);
  // Stored as a root, about 0.141 for inch and 0.447 for millimetre; squaring it gives back 0.02
  // and 0.2.
  c.value432 = std::sqrt(pick(u, 0.02, 0.2));
  c.value440 = pick(u, 100, 1000);
  return c;
}

// Levels as horizontal finishing, profiling and the like hold them.
void levels(MillCutLayout *c, double distance, double percent) {
  // Overwrites just the level fields and keeps the rest of the set, so it is called on an already
  // filled layout. The caller must pass a matching pair: r / 2 goes with 25 percent and r with 50.
  c->stepdownMode = 2;
  c->stepdownDistance = distance;
  c->stepdownPercent = percent;
  c->numberOfLevels = 5;
  c->topZ = DBL_MAX;
  c->bottomZ = -DBL_MAX;
}

// Engage/retract set F (finishing entry/exit).
MillEngRetLayout engRetF(int u) {
  // Lengths are fractions of the default radius and so follow the unit by themselves: r / 10 is
  // 0.025 inch or 0.6 mm, r / 4 is 0.0625 inch or 1.5 mm. Angles are the same in both units.
  const double r = kRadius[u];
  MillEngRetLayout e = zeroEngRet();
  e.verticalApproach = r / 10;
  e.engageLength = r / 4;
  e.engageAngle = 45;
  e.engageRadius = r / 4;
  e.approachOn = 1;
  e.approachDistance = r / 10;
  e.engage64 = r / 10;
  e.retractVertical = r / 10;
  e.retractLength = r / 4;
  e.retractAngle = 45;
  e.retractRadius = r / 4;
  e.departureOn = 1;
  e.departureDistance = r / 10;
  e.retract136 = r / 10;
  e.rampKind = 2;
  e.approach152 = r / 10;
  e.rampHeight = e.rampDistance = r;
  e.rampAngle = 20;
  e.rampRadius = r;
  e.helixAngle = 20;
  e.helixPitchHeight = e.helixDiameter = r;
  e.cutTransfer = 1;
  e.skimClearance = r / 4;
  return e;
}

// Engage/retract set R (roughing).
MillEngRetLayout engRetR(int u) {
  const double r = kRadius[u];
  MillEngRetLayout e = zeroEngRet();
  // Engage and retract are not symmetric in this set: of the retract side only the kind and the
  // vertical distance are given, and the retract length, angle and radius stay 0. Advanced
  // pocketing adds a length and a radius on top.
  e.engageKind = e.retractKind = 1;
  e.verticalApproach = r / 10;
  e.engageLength = r / 2;
  e.engageAngle = 20;
  e.retractVertical = r / 10;
  e.rampKind = 2;
  e.approach152 = r / 10;
  e.rampHeight = 2 * r;
  e.rampDistance = r / 2;
  e.rampAngle = 20;
  e.rampRadius = r;
  e.choice228 = 4;
  e.verticalInMaterial = r / 10;
  e.value240 = e.value256 = r;
  e.choice264 = 3;
  e.value288 = r;
  e.choice296 = 6;
  e.value304 = e.value312 = r / 20;
  e.airEngageMode = 6;
  // Ten percent longer than the plain linear extension below: 0.275 against 0.25 inch, 6.6 against
  // 6 mm.
  e.airLinearExtension = 1.1 * r;
  e.airVerticalApproach = r / 20;
  e.linearExtension = e.radialExtension = e.extension360 = r;
  e.cutTransfer = 0;
  e.skimClearance = r / 4;
  return e;
}

// Engage/retract set H (horizontal finishing).
MillEngRetLayout engRetH(int u) {
  const double r = kRadius[u];
  MillEngRetLayout e = zeroEngRet();
  // Compared with the engraving set, approachOn is 3 instead of 1 and the full radius sits in
  // engage64 and retract136, while approachDistance and departureDistance stay 0. The mode and
  // these distances change together between the sets.
  e.engageKind = e.retractKind = 5;
  e.verticalApproach = r / 10;
  e.engageLength = r / 2;
  e.engageAngle = 20;
  e.engageRadius = r;
  e.approachOn = 3;
  e.engage64 = r;
  e.retractVertical = r / 10;
  e.retractLength = r;
  e.retractAngle = 20;
  e.retractRadius = r;
  e.departureOn = 3;
  e.retract136 = r;
  e.rampKind = 2;
  e.rampHeight = 2 * r;
  e.rampDistance = r / 2;
  e.rampAngle = 20;
  e.rampRadius = r;
  e.linearExtension = e.radialExtension = e.extension360 = r;
  e.cutTransfer = 1;
  e.skimClearance = r / 4;
  return e;
}

// Engage/retract set E (engraving).
MillEngRetLayout engRetE(int u) {
  const double r = kRadius[u];
  MillEngRetLayout e = zeroEngRet();
  // Mode 1 goes with a full radius in approachDistance and departureDistance, and just a tenth of
  // it in engage64 and retract136.
  e.engageKind = e.retractKind = 2;
  e.verticalApproach = r / 10;
  e.engageLength = r / 2;
  e.engageAngle = 20;
  e.engageRadius = r;
  e.approachOn = 1;
  e.approachDistance = r;
  e.engage64 = r / 10;
  e.retractVertical = r / 10;
  e.retractLength = r;
  e.retractAngle = 20;
  e.retractRadius = r;
  e.departureOn = 1;
  e.departureDistance = r;
  e.retract136 = r / 10;
  e.rampKind = 2;
  e.approach152 = r / 10;
  e.rampHeight = e.rampDistance = e.rampRadius = r;
  e.rampAngle = 20;
  e.helixAngle = 20;
  e.helixPitchHeight = e.helixDiameter = r;
  e.cutTransfer = 1;
  e.skimClearance = r / 4;
  return e;
}

// Shared by plain and 4th-axis engraving, so a change here reaches both groups. levels() cannot
// stand in for the stepdown lines: it would set mode 2, five levels and a bottomZ of -DBL_MAX.
MillCutLayout engravingCut(int u) {
  MillCutLayout c = cutF(u);
  c.stepoverMode = 1;
  c.stepoverDistance = kRadius[u] / 10;
  c.numberOfCuts = 1;
  c.stepdownMode = 1;
  c.stepdownDistance = kRadius[u] / 4;
  c.stepdownPercent = 50;
  c.numberOfLevels = 2;
  c.topZ = DBL_MAX;
  c.bottomFlag = 1;
  c.bottomZ = DBL_MAX;
  return c;
}

// The roughing set with the cleanup pass switched off. Facing starts from this one too and
// replaces only the cut pattern, so edits here also change facing.
MillCutLayout pocketingCut(int u) {
  MillCutLayout c = cutR(u);
  c.zigPattern = 2;
  c.split232 = 25;
  c.split240 = kRadius[u] / 2;
  c.cleanupPass = 0;
  return c;
}

}  // namespace

// Types that return the same group share one block, so an edited default shows up in all of them.
// The cut and engage/retract halves of a type can lie in different groups, so ask once for each
// half, and test for -1 before using the result as an index.
int mopDefaultGroupOfType(int type, bool engRet) {
  switch (type) {
    case MOP_HORIZONTAL_ROUGHING:
    case MOP_HORIZONTAL_REROUGHING: return MOP_GROUP_HORIZONTAL_ROUGHING;
    case MOP_PLUNGE_ROUGHING:
    case MOP_PLUNGE_REROUGHING: return MOP_GROUP_PLUNGE_ROUGHING;
    case MOP_PARALLEL_FINISHING: return MOP_GROUP_PARALLEL_FINISHING;
    case MOP_HORIZONTAL_FINISHING: return MOP_GROUP_HORIZONTAL_FINISHING;
    case MOP_PENCIL_TRACING: return MOP_GROUP_PENCIL_TRACING;
    case MOP_PLATEAU_MACHINING: return MOP_GROUP_PLATEAU;
    case MOP_PARALLEL_HILL: return MOP_GROUP_PARALLEL_HILL;
    // A mixed type: its cut block is that of the parallel hill group, its engage/retract block
    // that of horizontal finishing.
    case MOP_HORIZONTAL_HILL: return engRet ? MOP_GROUP_HORIZONTAL_FINISHING : MOP_GROUP_PARALLEL_HILL;
    case MOP_VALLEY_REMACHINING: return MOP_GROUP_VALLEY_REMACHINING;
    case MOP_RADIAL_MACHINING: return MOP_GROUP_RADIAL;
    case MOP_SPIRAL_MACHINING: return MOP_GROUP_SPIRAL;
    case MOP_CURVE_MACHINING: return MOP_GROUP_CURVE;
    case MOP_BETWEEN_CURVES: return MOP_GROUP_BETWEEN_CURVES;
    case MOP_ENGRAVING: return MOP_GROUP_ENGRAVING;
    case MOP_REVERSE_POST: return MOP_GROUP_REVERSE_POST;
    case MOP_POCKETING_2D:
    case MOP_POCKETING_3D: return MOP_GROUP_POCKETING;
    // Cuts with the pocketing block but has its own engage/retract block. InitDefaultParameters
    // therefore fills only the engRet half of the advanced pocketing group.
    case MOP_ADVANCED_POCKETING: return engRet ? MOP_GROUP_ADVANCED_POCKETING : MOP_GROUP_POCKETING;
    case MOP_FACING_2D: return MOP_GROUP_FACING;
    case MOP_PROFILING_2D:
    case MOP_ADVANCED_PROFILING: return MOP_GROUP_PROFILING;
    case MOP_REMACHINING: return MOP_GROUP_REMACHINING;
    case MOP_HOLE_POCKETING: return MOP_GROUP_HOLE_POCKETING;
    case MOP_THREAD_MILLING: return MOP_GROUP_THREAD_MILLING;
    case MOP_FOURTH_AXIS_PARALLEL: return MOP_GROUP_FOURTH_AXIS_PARALLEL;
    case MOP_FOURTH_AXIS_ENGRAVING: return MOP_GROUP_FOURTH_AXIS_ENGRAVING;
    default: return -1;
  }
}

// The pointer leads into the manager's own array: it must not be freed, it ends with the manager,
// and writing through it changes the default for every type of the group.
MillCutParams *CMopMan::DefaultCut(int type, int unit) {
  const int g = mopDefaultGroupOfType(type, false);
  return g < 0 ? nullptr : &defaults_[g].cut[unit == 1 ? 1 : 0];
}

// Passes true to the group lookup, so for horizontal hill and advanced pocketing the result
// belongs to another group than the one DefaultCut uses.
MillEngRetParams *CMopMan::DefaultEngRet(int type, int unit) {
  const int g = mopDefaultGroupOfType(type, true);
  return g < 0 ? nullptr : &defaults_[g].engRet[unit == 1 ? 1 : 0];
}

// Writes the same finishing set that parallel finishing starts from into the caller's block; a
// null block is ignored.
void CMopMan::SetEntryExitDefaults(int unit, MillEngRetParams *block) {
  if (block) millEngRetWrite(engRetF(unit == 1 ? 1 : 0), block);
}

// Running this again discards edits made to the blocks it fills. The loop does not touch hole
// pocketing and thread milling; the two calls at the end fill those, each for both units.
void CMopMan::InitDefaultParameters() {
  // The same length in both units: 0.04 inch times 25.4 is 1.016 mm.
  stepValue_[0] = 0.04;
  stepValue_[1] = 1.016;
  for (int u = 0; u < 2; ++u) {
    const double r = kRadius[u];
    auto set = [&](int group, const MillCutLayout &cut, const MillEngRetLayout &engRet) {
      millCutWrite(cut, &defaults_[group].cut[u]);
      millEngRetWrite(engRet, &defaults_[group].engRet[u]);
    };
    set(MOP_GROUP_HORIZONTAL_ROUGHING, cutR(u), engRetR(u));
    {
      MillCutLayout c = cutF(u);
      c.cutDirection = 0;
      MillEngRetLayout e = zeroEngRet();
      e.verticalApproach = e.approachDistance = e.retractVertical = r / 10;
      e.retractKind = 1;
      e.cutTransfer = 1;
      e.skimClearance = r / 4;
      set(MOP_GROUP_PLUNGE_ROUGHING, c, e);
    }
    set(MOP_GROUP_PARALLEL_FINISHING, cutF(u), engRetF(u));
    {
      MillCutLayout c = cutF(u);
      levels(&c, r / 2, 25);
      set(MOP_GROUP_HORIZONTAL_FINISHING, c, engRetH(u));
    }
    {
      // Starts from zero instead of the finishing set, so the stepover, scallop and number of cuts
      // stay 0 here.
      MillCutLayout c = zeroCut();
      c.intol = c.outol = pick(u, 0.001, 0.03);
      c.stock = r / 10;
      c.angle = 90;
      c.steepAngle = 45;
      c.maxIncludedAngle = 180;
      c.split232 = c.split240 = r;
      set(MOP_GROUP_PENCIL_TRACING, c, engRetF(u));
    }
    {
      MillCutLayout c = cutF(u);
      c.flatAngle = 1;
      set(MOP_GROUP_PLATEAU, c, engRetF(u));
      // The plateau block has been stored by now, so these lines affect the parallel hill alone.
      // The hill in turn inherits flatAngle 1 from above; keep the order, or the plateau would
      // gain levels and a steep angle.
      c.steepAngle = 45;
      c.stepdownMode = 2;
      c.stepdownDistance = r / 2;
      c.stepdownPercent = 25;
      c.numberOfLevels = 5;
      set(MOP_GROUP_PARALLEL_HILL, c, engRetF(u));
    }
    {
      MillCutLayout c = cutF(u);
      c.value264 = r / 2;
      c.value272 = pick(u, 0.01, 0.3);
      set(MOP_GROUP_VALLEY_REMACHINING, c, engRetF(u));
    }
    set(MOP_GROUP_RADIAL, cutF(u), engRetF(u));
    {
      MillCutLayout c = cutF(u);
      c.cutDirection = 1;
      set(MOP_GROUP_SPIRAL, c, engRetF(u));
    }
    {
      MillCutLayout c = cutF(u);
      // One layout serves both curve groups, so these two settings hold for curve machining and
      // for machining between curves.
      c.bandWidth = r;
      c.cutBothSides = 1;
      set(MOP_GROUP_CURVE, c, engRetF(u));
      set(MOP_GROUP_BETWEEN_CURVES, c, engRetF(u));
    }
    set(MOP_GROUP_ENGRAVING, engravingCut(u), engRetE(u));
    {
      MillCutLayout c = zeroCut();
      c.intol = c.outol = pick(u, 0.001, 0.03);
      set(MOP_GROUP_REVERSE_POST, c, engRetF(u));
    }
    set(MOP_GROUP_POCKETING, pocketingCut(u), engRetR(u));
    {
      MillCutLayout c = pocketingCut(u);
      c.cutPattern = 2;
      set(MOP_GROUP_FACING, c, engRetR(u));
    }
    {
      MillCutLayout c = cutF(u);
      c.cutDirection = 0;
      c.numberOfCuts = 1;
      levels(&c, r, 50);
      set(MOP_GROUP_PROFILING, c, engRetH(u));
    }
    {
      MillCutLayout c = cutF(u);
      c.cutDirection = 0;
      c.value264 = r / 2;
      c.value272 = pick(u, 0.01, 0.3);
      c.cutPattern = 2;
      levels(&c, r, 50);
      set(MOP_GROUP_REMACHINING, c, engRetR(u));
    }
    {
      // Only the engage/retract half is written, directly instead of through set(), because the
      // cut half of this type comes from the pocketing group.
      MillEngRetLayout e = engRetR(u);
      e.engageKind = 5;
      e.engageRadius = r;
      e.approachOn = 3;
      e.engage64 = r;
      e.retractKind = 5;
      e.retractLength = e.retractRadius = r;
      e.departureOn = 3;
      e.retract136 = r;
      millEngRetWrite(e, &defaults_[MOP_GROUP_ADVANCED_POCKETING].engRet[u]);
    }
    {
      MillCutLayout c = cutF(u);
      c.cutDirection = 0;
      c.cutPattern = 1;
      levels(&c, r, 50);
      // An open interval at both ends, low limit first, combined with a full turn of 360.
      c.limit736 = -DBL_MAX;
      c.limit744 = DBL_MAX;
      c.range760 = 360;
      MillEngRetLayout e = zeroEngRet();
      e.verticalApproach = e.retractVertical = r / 10;
      e.engageLength = r / 2;
      e.engageAngle = 20;
      e.engageRadius = r;
      e.retractKind = 1;
      e.cutTransfer = 1;
      set(MOP_GROUP_FOURTH_AXIS_PARALLEL, c, e);
    }
    set(MOP_GROUP_FOURTH_AXIS_ENGRAVING, engravingCut(u), engRetE(u));
    rotateTable_[u] = RotateTableParams{0, 0, 0.0};
  }
  InitHolePocketingDefaults();
  InitThreadMillingDefaults();
}

// The cut block is rebuilt from zero, while the engage/retract block is read back and changed, so
// its unnamed fields keep what they held; on a new manager that is 0.
void CMopMan::InitHolePocketingDefaults() {
  for (int u = 0; u < 2; ++u) {
    const double d = kRadius[u];
    MillCutLayout c = zeroCut();
    c.intol = c.outol = pick(u, 0.001, 0.03);
    c.stepoverMode = 2;
    c.stepoverDistance = d / 2;
    c.stepoverPercent = 25;
    c.scallop = pick(u, 0.01, 0.1);
    c.numberOfCuts = 100;
    c.stepdownMode = 2;
    c.stepdownDistance = d;
    c.stepdownPercent = 50;
    c.numberOfLevels = 5;
    // Here d is the default tool radius, despite its letter, so these are 1 and 0.5 inch or 24 and
    // 12 mm.
    c.value792 = 4 * d;
    c.value800 = 2 * d;
    millCutWrite(c, &defaults_[MOP_GROUP_HOLE_POCKETING].cut[u]);
    MillEngRetLayout e = millEngRetRead(defaults_[MOP_GROUP_HOLE_POCKETING].engRet[u]);
    e.approach152 = d / 10;
    e.helixPitchChoice = 1;
    e.helixAngle = 20;
    e.helixPitchHeight = pick(u, 0.5, 0.1);
    e.helixDiameter = d;
    e.cutTransfer = 0;
    e.skimClearance = d / 4;
    millEngRetWrite(e, &defaults_[MOP_GROUP_HOLE_POCKETING].engRet[u]);
  }
}

void CMopMan::InitThreadMillingDefaults() {
  for (int u = 0; u < 2; ++u) {
    // Read, change and write back: cut fields not named below survive a repeated call. The
    // engage/retract block further down is instead built anew from the finishing set.
    MillCutLayout c = millCutRead(defaults_[MOP_GROUP_THREAD_MILLING].cut[u]);
    c.intol = c.outol = pick(u, 0.001, 0.03);
    c.stock = 0;
    c.cutDirection = 0;
    c.stepoverMode = 4;
    c.numberOfCuts = 2;
    c.stepoverDistance = 0;
    c.stepoverPercent = 50;
    c.scallop = 0;
    c.cutRounding = 0;
    c.roundingRadius = 0.1;
    c.value400 = 30;
    c.value408 = 120;
    millCutWrite(c, &defaults_[MOP_GROUP_THREAD_MILLING].cut[u]);
    // The thread itself, at the offsets its driver reads.
    MillCutParams *block = &defaults_[MOP_GROUP_THREAD_MILLING].cut[u];
    // Copies bytes to a fixed offset, which avoids alignment and aliasing trouble. The offsets
    // must match the block's layout exactly, and the block must reach at least byte 800, where the
    // last double ends. These writes follow millCutWrite, so they win over anything it stores
    // there.
    auto putDouble = [block](size_t offset, double v) {
      std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &v, sizeof v);
    };
    // Takes int32_t so that exactly four bytes are written; a wider type would run into the
    // neighbouring value, as the integers sit at 768, 772 and 776.
    auto putInt = [block](size_t offset, int32_t v) {
      std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &v, sizeof v);
    };
    putDouble(736, 0.1);                    // low value
    putDouble(744, 0.5);                    // "Major/Minor Diameter"
    putDouble(752, 0);                      // "Start Angle (A)"
    putDouble(760, 360);                    // end angle
    putInt(768, 1);                         // "Number of Leads"
    putInt(772, 0);                         // "Thread Type": internal
    putInt(776, 0);                         // "Thread Hand": right
    putDouble(784, pick(u, 0.2, 0.01));     // "Total Cut Width (W)"
    putDouble(792, pick(u, 2.0, 1.0));      // "Thread Length (L)"
    MillEngRetLayout e = engRetF(u);
    e.engageKind = e.retractKind = 3;
    e.approachOn = e.departureOn = 3;
    e.engageRadius = e.retractRadius = 0.1;
    e.approachDistance = pick(u, 0.1, 1.0);
    e.departureDistance = pick(u, 0.1, 0.0);
    e.retract128 = pick(u, 0.0, 1.0);
    millEngRetWrite(e, &defaults_[MOP_GROUP_THREAD_MILLING].engRet[u]);
  }
}
