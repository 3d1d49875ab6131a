/*
 * Builds drilling tool records from their dimensions, and writes and reads them. Creating,
 * refilling and reading all pass through one fill step, which derives the kind, works on a local
 * copy and replaces the caller's record only after a new profile has been built. A profile runs
 * from the axis at the top, down the outside on negative X, to the tip at the origin, and sharp
 * outer corners stand twice, once with the normal of each side. Each tool owns its profile.
 */
#include "machining/DTool.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/TRI.h"
#include "core/fileio.h"
#include "core/ring.h"
#include "core/status.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kZero = 1e-14;
constexpr double kLargestBelow90 = 89.99999999999999;
// Slack for comparing file versions, so that 3.9999999999 still counts as 4.0.
constexpr double kVersionEps = 1e-9;

bool isFiniteValue(double v) { return std::isfinite(v); }

// Zeroes the whole field first, so nothing of an older text stays behind a shorter one, and keeps
// the last byte 0. Null gives an empty text.
void copyText(char *field, size_t size, const char *text) {
  std::memset(field, 0, size);
  if (!text) return;
  for (size_t i = 0; i + 1 < size && text[i]; ++i) field[i] = text[i];
}

void freeTrace(Trace **trace) {
  if (*trace) ringFree(trace);
  *trace = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Profiles

struct Normal {
  double x, z;
};
constexpr Normal kUp{0.0, 1.0};
constexpr Normal kSide{-1.0, 0.0};
constexpr Normal kDown{0.0, -1.0};

// Outward normal of the segment a -> b of a profile that runs down the outside; null when the
// segment is not longer than 1e-14.
Normal outward(double ax, double az, double bx, double bz) {
  // From (-5, 10) straight down to (-5, 0) the length is 10 and the normal is (-10 / 10, 0 / 10) =
  // (-1, 0), the same as kSide.
  const double len = std::hypot(bx - ax, bz - az);
  if (!(len > kZero)) return Normal{0.0, 0.0};
  return Normal{(bz - az) / len, (ax - bx) / len};
}

// Owns the trace while it is filled. The first failure stays in status and later add calls do
// nothing, so the profile functions need no checks.
struct ProfileBuilder {
  Trace *trace = nullptr;
  int status = ST_OK;
  ProfileBuilder() { status = ringCreate(int(sizeof(TracePoint)), &trace); }
  ~ProfileBuilder() { freeTrace(&trace); }
  ProfileBuilder(const ProfileBuilder &) = delete;
  ProfileBuilder &operator=(const ProfileBuilder &) = delete;
  void add(double x, double z, Normal n, int32_t flags = 0) {
    if (status != ST_OK) return;
    TracePoint p{};
    p.flags = flags;
    p.x = x;
    p.z = z;
    p.normal = Point3{n.x, 0.0, n.z};
    status = ringAppend(trace, &p);
  }
};

// R, Ru and Rl are the radius, upper radius and lower radius, F and L the flute and full length, A
// the tip angle, S and T half the shank and tip diameters, G the tip length, H the taper angle.
// buildProfile fills them by position, so the order matters.
struct ProfileInput {
  double R, Ru, Rl, F, L, A, S, T, G, H;
};

// Height of the point cone of radius r.
double coneHeight(double r, double tipAngle) { return r * std::tan((180.0 - tipAngle) / 2.0 * kDegToRad); }

constexpr int32_t kFluteTop = TRACE_POINT_FLUTE_TOP;

// The point cone is h high: radius 5 and a tip angle of 118 give 5 * tan(31 degrees), about 3.004,
// and an angle of 180 gives a flat end.
void DToolBuildDrillProfile(ProfileBuilder &b, const ProfileInput &in) {
  const double h = coneHeight(in.R, in.A);
  b.add(0.0, in.L, kUp);
  b.add(-in.Ru, in.L, kUp);
  b.add(-in.Ru, in.L, kSide);
  b.add(-in.Ru, in.F, kSide, kFluteTop);
  b.add(-in.R, h, kSide);
  b.add(-in.R, h, outward(-in.R, h, 0.0, 0.0));
  b.add(0.0, 0.0, kDown);
}

// Ends flat at height 0. The side runs from the upper to the lower radius, which fill sets to the
// same value.
void DToolBuildTapProfile(ProfileBuilder &b, const ProfileInput &in) {
  b.add(0.0, in.L, kUp);
  b.add(-in.Ru, in.L, kUp);
  b.add(-in.Ru, in.L, kSide);
  b.add(-in.Ru, in.F, kSide, kFluteTop);
  b.add(-in.Rl, 0.0, kSide);
  b.add(-in.Rl, 0.0, kDown);
  b.add(0.0, 0.0, kDown);
}

void DToolBuildReamerProfile(ProfileBuilder &b, const ProfileInput &in) { DToolBuildTapProfile(b, in); }

// The cutter slopes from the shank at the flute length out to the radius at height 0. With S 4, F
// 10 and Ru 6 its normal is about (-0.981, 0.196), so it faces slightly upwards.
void DToolBuildBoreProfile(ProfileBuilder &b, const ProfileInput &in) {
  const Normal cutter = outward(-in.S, in.F, -in.Ru, 0.0);
  b.add(0.0, in.L, kUp);
  b.add(-in.S, in.L, kUp);
  b.add(-in.S, in.L, kSide);
  b.add(-in.S, in.F, kSide, kFluteTop);
  b.add(-in.S, in.F, cutter);
  b.add(-in.Ru, 0.0, cutter);
  b.add(-in.Ru, 0.0, kDown);
  b.add(0.0, 0.0, kDown);
}

// Here the wide end is at the top: a ledge facing up at the flute length, then a slope in to the
// shank radius at height 0.
void DToolBuildBackBoreProfile(ProfileBuilder &b, const ProfileInput &in) {
  const Normal cutter = outward(-in.Ru, in.F, -in.S, 0.0);
  b.add(0.0, in.L, kUp);
  b.add(-in.S, in.L, kUp);
  b.add(-in.S, in.L, kSide);
  b.add(-in.S, in.F, kSide, kFluteTop);
  b.add(-in.S, in.F, kUp);
  b.add(-in.Ru, in.F, kUp);
  b.add(-in.Ru, in.F, cutter);
  b.add(-in.S, 0.0, cutter);
  b.add(-in.S, 0.0, kDown);
  b.add(0.0, 0.0, kDown);
}

void DToolBuildCenterDrillProfile(ProfileBuilder &b, const ProfileInput &in) {
  b.add(0.0, in.L, kUp);
  b.add(-in.R, in.L, kUp);
  b.add(-in.R, in.L, kSide);
  b.add(-in.R, in.F, kSide, kFluteTop);
  if (in.H < kZero) {
    const double h = coneHeight(in.R, in.A);
    const Normal cone = outward(-in.R, h, 0.0, 0.0);
    b.add(-in.R, h, kSide);
    b.add(-in.R, h, cone);
    b.add(0.0, 0.0, cone);
    return;
  }
  const bool flat = in.H > kLargestBelow90;
  // The taper angle is measured from the tool axis. With R 5, T 1, G 2 and H 30 the taper starts
  // at height (5 - 1) / tan(30 degrees) + 2, about 8.93, and ends at the pilot at height 2. A flat
  // shoulder stays at height G.
  const double zt = flat ? in.G : (in.R - in.T) / std::tan(in.H * kDegToRad) + in.G;
  const Normal taper = flat ? kDown : outward(-in.R, zt, -in.T, in.G);
  const double ht = coneHeight(in.T, in.A);
  const Normal cone = outward(-in.T, ht, 0.0, 0.0);
  b.add(-in.R, zt, kSide);
  b.add(-in.R, zt, taper);
  b.add(-in.T, in.G, taper);
  b.add(-in.T, in.G, kSide);
  b.add(-in.T, ht, kSide);
  b.add(-in.T, ht, cone);
  b.add(0.0, 0.0, cone);
}

// Builds the profile of a kind into a new trace; kinds outside 20 to 25 give none.
int buildProfile(int kind, const DrillTool *tool, Trace **out) {
  *out = nullptr;
  void (*builder)(ProfileBuilder &, const ProfileInput &) = nullptr;
  switch (kind) {
    case DTOOL_DRILL: builder = DToolBuildDrillProfile; break;
    case DTOOL_TAP: builder = DToolBuildTapProfile; break;
    case DTOOL_BORE: builder = DToolBuildBoreProfile; break;
    case DTOOL_REVERSE_BORE: builder = DToolBuildBackBoreProfile; break;
    case DTOOL_CENTER_DRILL: builder = DToolBuildCenterDrillProfile; break;
    case DTOOL_REAMER: builder = DToolBuildReamerProfile; break;
    default: return ST_OK;
  }
  const ProfileInput in{tool->radius,        tool->upperRadius,        tool->lowerRadius,     tool->fluteLength,
                        tool->length,        tool->tipAngle,           tool->shankDiameter / 2.0,
                        tool->tipDiameter / 2.0, tool->tipLength,      tool->taperAngle};
  ProfileBuilder b;
  builder(b, in);
  if (b.status != ST_OK) return b.status;
  *out = b.trace;
  // Hands the trace to the caller; otherwise the destructor would free what was just returned.
  b.trace = nullptr;
  return ST_OK;
}

// The tip angle decides first, and pitch counts only without one. 118 with tip diameter 0 is a
// drill, 118 with tip diameter 2 a center drill. Pitch 0, -1 and -2 are codes compared exactly;
// other values, such as 1.5, mean a tap.
int kindFromValues(double tipAngle, double tipDiameter, double pitch) {
  if (tipAngle != 0.0) return tipDiameter != 0.0 ? DTOOL_CENTER_DRILL : DTOOL_DRILL;
  if (pitch == 0.0) return DTOOL_BORE;
  if (pitch == -1.0) return DTOOL_REVERSE_BORE;
  if (pitch == -2.0) return DTOOL_REAMER;
  return DTOOL_TAP;
}

bool isKnownKind(int kind) { return (kind >= 10 && kind <= 13) || (kind >= 20 && kind <= 25); }

struct Values {
  const char *name;
  int mode;
  double diameter, fluteLength, length, tipAngle, pitch, tipDiameter, shankDiameter, taperAngle, tipLength;
};

// Fills the record from the values; it changes only on success, with a new profile and stamp.
int fill(const Values &v, bool update, DrillTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  const double all[] = {v.diameter, v.fluteLength, v.length, v.tipAngle, v.pitch, v.tipDiameter, v.shankDiameter,
                        v.taperAngle, v.tipLength};
  for (double d : all)
    if (!isFiniteValue(d)) return STATUS_ERR(ST_BAD_ARGS);
  if (!(v.length > 0.0) || !(v.fluteLength >= 0.0) || !(v.fluteLength < v.length)) return STATUS_ERR(ST_BAD_ARGS);
  if (!(v.diameter > 0.0) || !(v.tipAngle >= 0.0 && v.tipAngle <= 180.0)) return STATUS_ERR(ST_BAD_ARGS);
  // A failure below leaves *tool as it was, and fields that are not among the values, such as the
  // comments and the tool number, carry over.
  DrillTool t = *tool;
  copyText(t.name, sizeof t.name, v.name);
  // One-way mapping: a stored flag of 2 passed back in would come out as 1.
  t.modeFlag = v.mode == 0 ? 2 : 1;
  t.fluteLength = v.fluteLength;
  t.length = v.length;
  t.tipAngle = v.tipAngle;
  t.pitch = v.pitch;
  t.tipDiameter = v.tipDiameter;
  t.shankDiameter = v.shankDiameter;
  t.taperAngle = v.taperAngle;
  t.tipLength = v.tipLength;
  t.kind = kindFromValues(v.tipAngle, v.tipDiameter, v.pitch);
  t.radius = t.upperRadius = t.lowerRadius = v.diameter / 2.0;
  if (!update) t.spareValue = 0.0;
  for (double &d : t.spare) d = 0.0;
  // No profile depends on a chord tolerance.
  Trace *profile = nullptr;
  const int status = buildProfile(t.kind, &t, &profile);
  if (status != ST_OK) return status;
  // The old profile is freed only now that the new one exists. The record must therefore arrive
  // zero-filled or with a profile it owns.
  freeTrace(&tool->profile);
  t.profile = profile;
  t.stamp = TRINextStamp();
  *tool = t;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Records



bool atLeast(double version, double from) { return version >= from - kVersionEps; }

}  // namespace

int DToolInit(const char *name, int mode, double diameter, double fluteLength, double length, double tipAngle,
              double pitch, double tipDiameter, double shankDiameter, double taperAngle, double tipLength,
              DrillTool *tool) {
  return fill(Values{name, mode, diameter, fluteLength, length, tipAngle, pitch, tipDiameter, shankDiameter,
                     taperAngle, tipLength},
              false, tool);
}

int DToolUpdate(const char *name, int mode, double diameter, double fluteLength, double length, double tipAngle,
                double pitch, double tipDiameter, double shankDiameter, double taperAngle, double tipLength,
                DrillTool *tool) {
  return fill(Values{name, mode, diameter, fluteLength, length, tipAngle, pitch, tipDiameter, shankDiameter,
                     taperAngle, tipLength},
              true, tool);
}

// Starts from a zero-filled record, since fill frees the profile it finds. *out is set only on
// success.
int DToolCreate(const char *name, int mode, double diameter, double fluteLength, double length, double tipAngle,
                double pitch, double tipDiameter, double shankDiameter, double taperAngle, double tipLength,
                DrillTool **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *tool = static_cast<DrillTool *>(std::calloc(1, sizeof(DrillTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  const int status = DToolInit(name, mode, diameter, fluteLength, length, tipAngle, pitch, tipDiameter,
                               shankDiameter, taperAngle, tipLength, tool);
  if (status != ST_OK) {
    std::free(tool);
    return status;
  }
  *out = tool;
  return ST_OK;
}

int DToolCopy(const DrillTool *source, DrillTool *destination) {
  if (!source || !destination) return STATUS_ERR(ST_BAD_ARGS);
  DrillTool copy = *source;
  // The struct copy shares the source's profile; keeping it would make two tools free one trace.
  copy.profile = nullptr;
  // A tool of an old kind has the profile of the kind its values give, as after reading.
  const int kind = source->kind >= DTOOL_DRILL && source->kind <= DTOOL_REAMER
                       ? source->kind
                       : kindFromValues(source->tipAngle, source->tipDiameter, source->pitch);
  const int status = buildProfile(kind, &copy, &copy.profile);
  if (status != ST_OK) return status;
  copy.stamp = TRINextStamp();
  // Freed only after the last use of the source, so copying a tool onto itself works.
  freeTrace(&destination->profile);
  *destination = copy;
  return ST_OK;
}

int DToolFree(DrillTool **tool) {
  if (!tool || !*tool) return STATUS_ERR(ST_BAD_ARGS);
  freeTrace(&(*tool)->profile);
  std::free(*tool);
  *tool = nullptr;
  return ST_OK;
}

// Leaves the stamp alone and, for the old kinds, the profile too. The tolerance has no effect,
// since these outlines are straight lines.
int DToolBuildProfile(double /*tolerance*/, DrillTool *tool) {
  if (!tool) return STATUS_ERR(ST_BAD_ARGS);
  if (tool->kind < DTOOL_DRILL || tool->kind > DTOOL_REAMER) return ST_OK;
  Trace *profile = nullptr;
  const int status = buildProfile(tool->kind, tool, &profile);
  if (status != ST_OK) return status;
  freeTrace(&tool->profile);
  tool->profile = profile;
  return ST_OK;
}

// Moves old kinds 10 to 13 to 20 to 23, so 12 becomes 22, and sets defaults for a few fields; the
// shank takes the tool's full diameter. Profile and stamp stay unchanged.
void DToolUpgradeKind(DrillTool *tool) {
  if (!tool) return;
  if (tool->kind >= DTOOL_OLD_DRILL && tool->kind <= DTOOL_OLD_REVERSE_BORE) tool->kind += 10;
  tool->modeFlag = 1;
  tool->tipDiameter = 0.0;
  tool->tipLength = 0.0;
  tool->coolant = 0;
  tool->shankDiameter = 2.0 * tool->radius;
}

// The order and sizes of these fields are the file format and must match DToolRead. A null tool
// writes nothing and succeeds.
int DToolWrite(FILE *stream, const DrillTool *tool) {
  if (!tool) return ST_OK;
  if (!stream) return STATUS_ERR(ST_BAD_ARGS);
  FieldWriter fw(stream);
  fw.i32(tool->stamp);
  fw.text(tool->name, sizeof tool->name);
  fw.i32(tool->kind);
  fw.f64(tool->radius);
  fw.f64(tool->spareValue);
  fw.f64(tool->fluteLength);
  fw.f64(tool->length);
  fw.f64(tool->taperAngle);
  fw.f64(tool->tipAngle);
  fw.f64(tool->pitch);
  fw.i32(tool->modeFlag);
  fw.i32(tool->fluteCount);
  fw.i32(tool->materialIndex);
  fw.text(tool->materialName, sizeof tool->materialName);
  fw.i32(tool->toolNumber);
  fw.i32(tool->adjustRegister);
  fw.i32(tool->cutcomRegister);
  fw.f64(tool->zOffset);
  fw.text(tool->comments, sizeof tool->comments);
  fw.i32(tool->modeFlag);
  fw.f64(tool->shankDiameter);
  fw.i32(tool->coolant);
  fw.f64(tool->tipDiameter);
  fw.f64(tool->tipLength);
  // 25 zero doubles and 25 zero integers, 300 bytes in all, which DToolRead skips.
  for (int i = 0; i < 25; ++i) fw.f64(0.0);
  for (int i = 0; i < 25; ++i) fw.i32(0);
  return fw.status;
}

// A null stream returns ST_OK without touching *out, so success alone does not prove that there is
// a tool.
int DToolRead(double version, FILE *stream, DrillTool **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!stream) return ST_OK;
  auto *tool = static_cast<DrillTool *>(std::calloc(1, sizeof(DrillTool)));
  if (!tool) return STATUS_ERR(ST_NO_MEMORY);
  FieldReader fr(stream);
  fr.i32(&tool->stamp);
  if (fr.status == ST_OK && TRIRaiseStampCounter(tool->stamp) < 0) fr.status = STATUS_ERR(ST_READ_FAILED);
  fr.text(tool->name, sizeof tool->name);
  fr.i32(&tool->kind);
  fr.f64(&tool->radius);
  fr.f64(&tool->spareValue);
  fr.f64(&tool->fluteLength);
  fr.f64(&tool->length);
  fr.f64(&tool->taperAngle);
  fr.f64(&tool->tipAngle);
  fr.f64(&tool->pitch);
  fr.i32(&tool->modeFlag);
  fr.i32(&tool->fluteCount);
  fr.i32(&tool->materialIndex);
  fr.text(tool->materialName, sizeof tool->materialName);
  fr.i32(&tool->toolNumber);
  fr.i32(&tool->adjustRegister);
  fr.i32(&tool->cutcomRegister);
  fr.f64(&tool->zOffset);
  if (atLeast(version, 4.0)) fr.text(tool->comments, sizeof tool->comments);
  if (atLeast(version, 5.0)) {
    int32_t modeAgain = 0;
    fr.i32(&modeAgain);
    fr.f64(&tool->shankDiameter);
    fr.i32(&tool->coolant);
    fr.f64(&tool->tipDiameter);
    fr.f64(&tool->tipLength);
    fr.skip(25 * 8 + 25 * 4);
  }
  int status = fr.status;
  // Tested before the refill, which derives the kind anew and would hide a bad one.
  if (status == ST_OK && !isKnownKind(tool->kind)) status = STATUS_ERR(ST_READ_FAILED);
  if (status == ST_OK) {
    // The refill gives a new stamp, turns a mode flag of 2 into 1 and can turn an old kind such as
    // 11 into 21. Keeping the old kind lets DToolUpgradeKind convert it later.
    const int32_t stamp = tool->stamp, kind = tool->kind, modeFlag = tool->modeFlag;
    char name[sizeof tool->name];
    std::memcpy(name, tool->name, sizeof name);
    // Runs the checks of a new tool and builds the profile, which the file does not hold.
    status = DToolUpdate(name, modeFlag, 2.0 * tool->radius, tool->fluteLength, tool->length, tool->tipAngle,
                         tool->pitch, tool->tipDiameter, tool->shankDiameter, tool->taperAngle, tool->tipLength,
                         tool);
    // Values that fail the tool's own tests make a damaged record.
    if (status != ST_OK && status != ST_NO_MEMORY) status = STATUS_ERR(ST_READ_FAILED);
    tool->stamp = stamp;
    tool->kind = kind;
    tool->modeFlag = modeFlag;
  }
  if (status != ST_OK) {
    DToolFree(&tool);
    return status;
  }
  *out = tool;
  return ST_OK;
}
