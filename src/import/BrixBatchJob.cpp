/*
 * Turns a batch job's parameter file into a part, a tool, an optional stock, region curves and one
 * milling operation. The run needs the part and the tool first, then picks roughing or pencil
 * tracing and lets the matching reader fill two zeroed parameter blocks, which go to mopUpdateMill
 * with the regions. Those readers also set the tolerance at which region arcs become points, so
 * they must run before the region file is read. Results stay in an Outputs object until nothing
 * more can fail and are then handed to the caller. The field table that places job values in the
 * blocks also serves the lookup, get and set functions at the end.
 */
#include "import/BrixBatchJob.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/cvArc.h"
#include "core/fileio.h"
#include "core/geom.h"
#include "core/numtext.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/BrixInterface.h"
#include "import/PathFile.h"
#include "import/ParamFileReader.h"
#include "import/STLInterface.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/mop.h"
#include "machining/stock.h"

namespace {

// A following point at this distance or nearer counts as a repeat. The half circle test and the
// switch for corner rounding use the same bound.
constexpr double kSamePoint = 1e-14;
// Slack for comparing tool radii, for the smallest stock offset and for the valley angle.
constexpr double kTiny = 1e-6;
// Used for engage, cut and retract alike; no feed is read from the job.
constexpr double kFeed = 100.0;
// The first line of a user level file is read up to this many characters.
constexpr size_t kLevelHeaderChars = 127;
// Point arrays of stroked arcs.
constexpr int kArcPointsBlock = 50;

// Record types of a region file.
enum : int { REGION_START = 0, REGION_LINE = 2, REGION_ARC = 3 };

// Brix tool types.
enum : int { BRIX_TOOL_BALL = 1, BRIX_TOOL_FLAT = 2, BRIX_TOOL_BULL_NOSE = 3, BRIX_TOOL_TAPER = 4 };

// The block fields, indexed by FieldId.
enum FieldId : int {
  // The order must match the rows of kFields, because the setters index that table with these
  // values. An entry added in only one of the two places shifts every later write to another
  // field's offset. FIELD_COUNT sizes the table, so a forgotten row would become a zeroed entry
  // with a null name, which the search by name would hand to strcmp.
  CUT_INTOL, CUT_OUTTOL, CUT_STOCK, CUT_DIRECTION, CUT_ZIG, CUT_START, CUT_STEPOVER_MODE, CUT_STEPOVER,
  CUT_ANGLE, CUT_STEEP_ANGLE, CUT_STEEP_DIRECTION, CUT_MAX_INCLUDED_ANGLE, CUT_SPLIT_AT_ANGLE,
  CUT_SHALLOW_LENGTH, CUT_STEEP_LENGTH, CUT_FLAT_STEEP_OUTPUT, CUT_PATTERN, CUT_STEPDOWN_MODE, CUT_STEPDOWN,
  CUT_LEVEL_ORDER, CUT_TOP_FLAG, CUT_TOP, CUT_BOTTOM_FLAG, CUT_BOTTOM, CUT_CLEAR_FLATS, CUT_CLEANUP,
  CUT_ROUNDING, CUT_ROUNDING_RADIUS, CUT_ROUNDING_MIN_RADIUS, CUT_ACUTE_ANGLE, CUT_OBTUSE_ANGLE,
  CUT_ARC_FIT_PLANE, CUT_ARC_FIT_TOLERANCE, CUT_ARC_FIT_MIN_LENGTH, CUT_ARC_FIT_MAX_RADIUS, CUT_CORNER_ROUNDING,
  ER_ENGAGE_KIND, ER_ENGAGE_LENGTH, ER_ENGAGE_ANGLE, ER_ENGAGE_RADIUS, ER_APPROACH_ON, ER_APPROACH_DISTANCE,
  ER_RAMP_KIND, ER_RAMP_HEIGHT, ER_RAMP_DISTANCE, ER_RAMP_ANGLE, ER_RAMP_RADIUS, ER_VERTICAL_IN_MATERIAL,
  ER_RETRACT_VERTICAL, ER_RETRACT_RAMP_DISTANCE, ER_RETRACT_RAMP_KIND, ER_RETRACT_RAMP_ANGLE, ER_DEPART_KIND,
  ER_DEPART_EXTENSION, ER_DEPART_VERTICAL, ER_IN_AIR_KIND, ER_IN_AIR_EXTENSION, ER_IN_AIR_VERTICAL,
  ER_CUT_TRANSFER,
  FIELD_COUNT
};

// Offsets are those of the block images in part files.
const BrixBlockField kFields[FIELD_COUNT] = {
    {"cut.intol", 0, 8, 1},
    {"cut.outtol", 0, 16, 1},
    {"cut.stock", 0, 24, 1},
    {"cut.cutDirection", 0, 32, 0},          // 0 climb, 1 conventional, 2 mixed
    {"cut.zigPattern", 0, 56, 0},            // 1 one way, 0 zigzag
    {"cut.startChoice", 0, 60, 0},           // start corner of lines; 0 inside, 1 outside for offsets
    {"cut.stepoverMode", 0, 64, 0},
    {"cut.stepoverDistance", 0, 72, 1},
    {"cut.angleOfCuts", 0, 104, 1},          // pattern angle; pencil: contour angle limit
    {"cut.steepAngle", 0, 184, 1},           // pencil: slope limit of the multiple passes
    {"cut.steepCutDirection", 0, 192, 0},    // pencil: 0 uphill, 1 downhill
    {"cut.maxIncludedAngle", 0, 208, 1},     // pencil: reference value
    {"cut.splitAtAngle", 0, 224, 0},         // pencil: multiple passes
    {"cut.shallowLength", 0, 232, 1},
    {"cut.steepLength", 0, 240, 1},
    {"cut.flatSteepOutput", 0, 248, 0},      // pencil: pass selection
    {"cut.cutPattern", 0, 280, 0},           // 0 lines, 1 offsets, 2 part offsets
    {"cut.stepdownMode", 0, 300, 0},
    {"cut.stepdownDistance", 0, 304, 1},
    {"cut.levelOrdering", 0, 324, 0},
    {"cut.topFlag", 0, 328, 0},
    {"cut.topZ", 0, 336, 1},
    {"cut.bottomFlag", 0, 344, 0},
    {"cut.bottomZ", 0, 352, 1},
    {"cut.clearFlats", 0, 360, 0},
    {"cut.cleanupPass", 0, 364, 0},
    {"cut.cutRounding", 0, 380, 0},
    {"cut.roundingRadius", 0, 384, 1},
    {"cut.roundingMinRadius", 0, 392, 1},
    {"cut.acuteAngle", 0, 400, 1},
    {"cut.obtuseAngle", 0, 408, 1},
    {"cut.arcFitPlane", 0, 416, 0},
    {"cut.fitTolerance", 0, 424, 1},
    {"cut.fitMinLength", 0, 432, 1},
    {"cut.fitMaxRadius", 0, 440, 1},
    {"cut.cornerRounding", 0, 448, 0},       // round the region corners before the passes
    {"engret.engageKind", 1, 4, 0},
    {"engret.engageLength", 1, 16, 1},
    {"engret.engageAngle", 1, 24, 1},
    {"engret.engageRadius", 1, 32, 1},
    {"engret.approachOn", 1, 40, 0},         // engage lift
    {"engret.approachDistance", 1, 48, 1},   // its distance
    {"engret.rampKind", 1, 144, 0},          // ramp kind of the levels
    {"engret.rampHeight", 1, 160, 1},
    {"engret.rampDistance", 1, 168, 1},
    {"engret.rampAngle", 1, 176, 1},
    {"engret.rampRadius", 1, 184, 1},
    {"engret.verticalInMaterial", 1, 232, 1},
    {"engret.retractVerticalInMaterial", 1, 240, 1},
    {"engret.retractRampDistance", 1, 256, 1},
    {"engret.retractRampKind", 1, 264, 0},
    {"engret.retractRampAngle", 1, 288, 1},
    {"engret.departKind", 1, 296, 0},
    {"engret.departExtension", 1, 304, 1},
    {"engret.departVertical", 1, 312, 1},
    {"engret.engageInAir", 1, 320, 0},       // retract kind: 1 plain moves, 6 start extensions
    {"engret.linearExtensionInAir", 1, 328, 1},
    {"engret.verticalInAir", 1, 336, 1},
    {"engret.cutTransfer", 1, 380, 0},       // 0 clearance plane, 1 low links
};

// Gives the raw bytes of a block so that a field can be reached by its table offset. Any block
// number other than 0 means the engage/retract block.
unsigned char *blockBytes(MillCutParams *cut, MillEngRetParams *engRet, int block) {
  return block == 0 ? reinterpret_cast<unsigned char *>(cut) : reinterpret_cast<unsigned char *>(engRet);
}


// The two blocks a job fills.
struct Blocks {
  // Both blocks must start zeroed, as the run makes them: the readers skip many fields that the
  // job leaves out, and those then count as 0 or off.
  MillCutParams cut;
  MillEngRetParams engRet;

  // The id must name an int32 field, since the isDouble mark is not looked at here.
  void seti(FieldId id, int32_t v) { std::memcpy(blockBytes(&cut, &engRet, kFields[id].block) + kFields[id].offset, &v, sizeof v); }
  // Writes eight bytes, so the id must name a double field. Used on CUT_START at offset 60 it
  // would also overwrite CUT_STEPOVER_MODE at offset 64.
  void setd(FieldId id, double v) { std::memcpy(blockBytes(&cut, &engRet, kFields[id].block) + kFields[id].offset, &v, sizeof v); }
};

// Lookups of the job's parameters; a missing value leaves the default.
struct Params {
  // Borrowed from the job object, which must outlive this one. It may be null: every lookup tests
  // it and then acts as if the key were missing.
  const ParamFileReader *reader;

  bool has(const char *section, const char *key) const {
    const char *t = nullptr;
    return reader && reader->GetString(section, key, &t);
  }
  // The match is exact, including case. A missing key and an unexpected value both give false, so
  // the callers' final branch covers the two alike.
  bool text(const char *section, const char *key, const char *value) const {
    const char *t = nullptr;
    return reader && reader->GetString(section, key, &t) && std::strcmp(t, value) == 0;
  }
  // Gives no sign that a value was missing. Where absence changes the outcome, the callers use
  // read instead.
  double real(const char *section, const char *key, double fallback = 0.0) const {
    double v = fallback;
    if (reader) reader->GetDouble(section, key, &v);
    return v;
  }
  bool read(const char *section, const char *key, double *v) const { return reader && reader->GetDouble(section, key, v); }
  // A missing number comes back as 0; for the tool type that is no known type, so the tool is
  // refused.
  int integer(const char *section, const char *key) const {
    int v = 0;
    if (reader) reader->GetInt(section, key, &v);
    return v;
  }
  const char *string(const char *section, const char *key) const {
    const char *t = nullptr;
    return reader && reader->GetString(section, key, &t) ? t : nullptr;
  }
};

// A file name of the job, relative names taken from the job file's folder.
std::string jobFile(const char *jobPath, const char *name) {
  if (name[0] == '/') return name;
  const char *slash = std::strrchr(jobPath, '/');
  // With no folder in the job path the name stays as it is, relative to the working folder.
  if (!slash) return name;
  // The range ends one past the slash, so the slash is kept: "/jobs/a/one.prj" with "part.stl"
  // gives "/jobs/a/part.stl".
  return std::string(jobPath, slash + 1) + name;
}

// The extension of the file name (after its last point), or null.
const char *extensionOf(const char *name) {
  const char *slash = std::strrchr(name, '/');
  // Searching only after the last slash keeps a point in a folder name from counting: "a.b/part"
  // has no extension.
  const char *dot = std::strrchr(slash ? slash + 1 : name, '.');
  return dot ? dot + 1 : nullptr;
}

// A null text matches nothing. Case counts, so the extension lists hold an all-upper and an
// all-lower spelling, and a mixed one such as "Stl" is refused.
bool isOneOf(const char *text, std::initializer_list<const char *> values) {
  if (!text) return false;
  for (const char *v : values)
    if (std::strcmp(text, v) == 0) return true;
  return false;
}

// Success is judged by whether *out was set, not by what the readers return, so *out must be null
// on entry. An unsupported extension ends in the same status as a file that gave no geometry.
int readPart(const Params &p, const char *jobPath, GeomSet **out) {
  const char *name = p.string("InputOutputFile", "PartFileName");
  const char *ext = name ? extensionOf(name) : nullptr;
  if (!ext) return STATUS_ERR(BRIX_ST_NO_PART);
  const std::string path = jobFile(jobPath, name);
  if (isOneOf(ext, {"FX", "fx", "FF", "ff"})) {
    BrixInterfaceReadFile(path.c_str(), ext, out);
  } else if (isOneOf(ext, {"STL", "stl"})) {
    // If the file type stays unknown neither STL reader runs, *out stays null and the part counts
    // as not read.
    int type = STL_TYPE_UNKNOWN;
    STLInterfaceGetFileType(path.c_str(), &type);
    if (type == STL_TYPE_ASCII) STLInterfaceReadAscii(path.c_str(), out);
    if (type == STL_TYPE_BINARY) STLInterfaceReadBinary(path.c_str(), out);
  }
  return *out ? ST_OK : STATUS_ERR(BRIX_ST_NO_PART);
}

// Types 1 to 3 name their kind; a taper tool (type 4) takes the tapered kind its corner radius
// gives: none flat, the radius ball, any other bull-nose. The tool record derives the standard kind
// from its values, and it knows a tapered ball by a corner of radius / cos(angle); with no taper
// angle the untapered kinds follow.
int makeTool(const Params &p, ToolRef **out) {
  const int type = p.integer("Tools", "ToolType");
  const double diameter = p.real("Tools", "ToolDiameter");
  double corner = p.real("Tools", "CornerRadius");
  double angle = 0.0;
  int kind = 0;
  switch (type) {
    case BRIX_TOOL_BALL: kind = MTOOL_BALL; break;
    case BRIX_TOOL_FLAT: kind = MTOOL_FLAT; break;
    case BRIX_TOOL_BULL_NOSE: kind = MTOOL_CORNER_RADIUS; break;
    case BRIX_TOOL_TAPER:
      angle = p.real("Tools", "Angle");
      // For a taper tool of diameter 10, corner 0 gives the flat kind, corner 5 the ball kind and
      // corner 2 the corner radius kind.
      if (corner <= kTiny) {
        kind = MTOOL_TAPER_FLAT;
      } else if (std::fabs(corner - diameter / 2) <= kTiny) {
        kind = MTOOL_TAPER_BALL;
        // The job's angle is in degrees and std::cos takes radians. Diameter 10 with angle 60
        // gives 5 / 0.5 = 10 as the corner value.
        corner = diameter / 2 / std::cos(angle * std::numbers::pi / 180.0);
      } else {
        kind = MTOOL_TAPER_CORNER_RADIUS;
      }
      break;
    default:
      return STATUS_ERR(BRIX_ST_NO_TOOL);
  }
  MillTool *tool = nullptr;
  // Only type, diameter, corner radius and, for a taper, the angle come from the job. The values
  // of two and three diameters are derived here.
  if (MTOOLCreate("BrixTool", 0, diameter, corner, 2 * diameter, 3 * diameter, angle, 0, 0, 0, kind, 0, 0, nullptr,
                  &tool) != ST_OK)
    return STATUS_ERR(BRIX_ST_NO_TOOL);
  if (ToolCreate(TOOL_KIND_MILL, tool, 0, nullptr, nullptr, nullptr, out) != ST_OK) {
    // Until ToolCreate succeeds nothing else holds the record, so it has to be freed here.
    MTOOLFree(&tool);
    return STATUS_ERR(BRIX_ST_NO_TOOL);
  }
  return ST_OK;
}

// The stock, or null when the job describes none that can be made.
Stock *makeStock(const Params &p, const char *jobPath, const GeomSet *part) {
  const char *S = "Stock";
  // Only the presence of this key counts here, its value is not read. A null result is no failure
  // for the run, which goes on without a stock.
  if (!p.has("FacetTolerance", "StockFacetingTolerance")) return nullptr;
  int kind = 0;
  BBox box{};
  Point3 margins{0, 0, 0};
  double offset = 0.0;
  GeomSet *geometry = nullptr;
  if (p.text(S, "StockGeometry", "Box")) {
    // All six values must be readable; a single missing one means no stock.
    double v[6];
    const char *keys[6] = {"BoxBasicPointXc", "BoxBasicPointYc", "BoxBasicPointZc", "BoxLength", "BoxWidth", "BoxHeight"};
    for (int i = 0; i < 6; ++i)
      if (!p.read(S, keys[i], &v[i])) return nullptr;
    // Taking the minimum and maximum lets a size be negative: base 10 with length -4 gives the
    // range 6 to 10.
    box = BBox{std::min(v[0], v[0] + v[3]), std::min(v[1], v[1] + v[4]), std::min(v[2], v[2] + v[5]),
               std::max(v[0], v[0] + v[3]), std::max(v[1], v[1] + v[4]), std::max(v[2], v[2] + v[5])};
    kind = STOCK_BOX;
  } else if (p.text(S, "StockGeometry", "PartBox")) {
    // The offsets go to stockCreate as margins beside the bare box of the part; they are not added
    // to the box here. The part must therefore have been read before.
    if (!p.read(S, "PartBoxXOffset", &margins.x) || !p.read(S, "PartBoxYOffset", &margins.y) ||
        !p.read(S, "PartBoxZOffset", &margins.z) || geomGetBox(part, &box) != ST_OK)
      return nullptr;
    kind = STOCK_PART_BOX;
  } else if (p.text(S, "StockGeometry", "PartOffsetStock")) {
    // Written as a negated comparison so that a NaN offset is refused together with zero, tiny and
    // negative ones.
    if (!p.read(S, "PartOffsetStockValue", &offset) || !(offset > kTiny) || geomGetBox(part, &box) != ST_OK)
      return nullptr;
    kind = STOCK_PART_OFFSET;
  } else if (p.text(S, "StockGeometry", "ImportStock")) {
    const char *name = p.string(S, "ImportStockFileName");
    const char *ext = name ? extensionOf(name) : nullptr;
    // Narrower than for the part: an STL file is not accepted as a stock model.
    if (!ext || !isOneOf(ext, {"FX", "fx", "FF", "ff"})) return nullptr;
    BrixInterfaceReadFile(jobFile(jobPath, name).c_str(), ext, &geometry);
    if (!geometry) return nullptr;
    kind = STOCK_MODEL;
  } else {
    return nullptr;
  }
  // The stock's model file is a private file of the program's temporary folder, never a name in
  // the working folder: freeing the stock deletes it.
  char modelPath[1024] = {};
  Stock *stock = nullptr;
  // The path must be made before the stock, which is given it. If either step fails, the file and
  // the imported geometry are cleaned up here.
  if (stockMakeModelPath(modelPath, sizeof modelPath) != ST_OK ||
      stockCreate(1, kind, &box, &margins, &offset, geometry, nullptr, nullptr, modelPath, &stock) != ST_OK) {
    // The buffer starts zeroed, so a first character that is not 0 shows that a path was written.
    if (modelPath[0]) std::remove(modelPath);
    geomFree(&geometry);
    return nullptr;
  }
  return stock;
}

// Copies the roughing section into the blocks; missing numbers are stored as 0. The mean of the
// two tolerances goes to *tolerance and later governs the region arcs: 0.02 and 0.04 give 0.03.
void readRoughing(const Params &p, Blocks *b, double *tolerance) {
  const char *R = "HrizontalRoughing";
  const double intol = p.real(R, "Intol"), outtol = p.real(R, "Outtol");
  b->setd(CUT_INTOL, intol);
  b->setd(CUT_OUTTOL, outtol);
  b->setd(CUT_STOCK, p.real(R, "Stock"));
  *tolerance = (intol + outtol) / 2;

  // Offsets are the default, for a missing or unknown cut type too.
  int pattern = 1;
  if (p.text(R, "CutType", "Linear")) pattern = 0;
  if (p.text(R, "CutType", "ModelOffset")) pattern = 2;
  b->seti(CUT_PATTERN, pattern);
  // Two fields come from one word: "Climb" gives direction 0 and one way, "Mix" gives 2 and
  // zigzag. With no known word the result is direction 0 with zigzag.
  int method = 0, oneWay = 0;
  if (p.text(R, "CutDirection", "Climb")) method = 0, oneWay = 1;
  if (p.text(R, "CutDirection", "Conventional")) method = 1, oneWay = 1;
  if (p.text(R, "CutDirection", "Mix")) method = 2, oneWay = 0;
  b->seti(CUT_DIRECTION, method);
  b->seti(CUT_ZIG, oneWay);
  // The start field has two meanings, a corner from 0 to 3 for lines and inside or outside for the
  // offset patterns, so the pattern must be settled before this.
  if (pattern == 0) {
    if (p.text(R, "LinearCleanupPass", "On")) b->seti(CUT_CLEANUP, 1);
    b->setd(CUT_ANGLE, p.real(R, "LinearAngleOfCuts"));
    // The corner's place in the list is the stored value, so the list order matters. "UpperRight"
    // gives 2, and an unknown name stays at 0, the lower left.
    int corner = 0;
    const char *corners[4] = {"LowerLeft", "LowerRight", "UpperRight", "UpperLeft"};
    for (int i = 0; i < 4; ++i)
      if (p.text(R, "LinearStartPoint", corners[i])) corner = i;
    b->seti(CUT_START, corner);
  } else {
    b->seti(CUT_START, p.text(R, "PocketStartPoint", "Inside") ? 0 : 1);
  }
  double v = 0;
  // The mode is switched on only together with a readable distance; otherwise both stay 0. The
  // stepdown below works the same way.
  if (p.read(R, "StepoverControlDistance", &v)) {
    b->seti(CUT_STEPOVER_MODE, 1);
    b->setd(CUT_STEPOVER, v);
  }
  if (p.read(R, "StepdownControlDistance", &v)) {
    b->seti(CUT_STEPDOWN_MODE, 1);
    b->setd(CUT_STEPDOWN, v);
  }
  b->seti(CUT_LEVEL_ORDER, p.text(R, "CutLevelsOrdering", "DepthFirst") ? 1 : 0);
  // For any other type the run demands a level file instead, and these limits stay unset.
  if (p.text(R, "CutLevelsType", "Normal")) {
    if (p.text(R, "CutLevelsTop", "On")) b->seti(CUT_TOP_FLAG, 1);
    // Stored even when the top flag is off; the flag alone tells whether a limit was asked for.
    // The bottom value is treated alike.
    b->setd(CUT_TOP, p.real(R, "CutLevelsTopValue"));
    if (p.text(R, "CutLevelsBottom", "On")) b->seti(CUT_BOTTOM_FLAG, 1);
    b->setd(CUT_BOTTOM, p.real(R, "CutLevelsBottomValue"));
    if (p.text(R, "CutLevelsClearFlats", "On")) b->seti(CUT_CLEAR_FLATS, 1);
  }

  // Each known type stores its kind code and just the values that go with it. Anything else leaves
  // kind 0.
  int ramp = 0;
  if (p.text(R, "EngageRetractInMaterialType", "RampPath")) {
    ramp = 2;
    b->setd(ER_RAMP_ANGLE, p.real(R, "RampPathAngle"));
    b->setd(ER_RAMP_HEIGHT, p.real(R, "RampPathHeight"));
  } else if (p.text(R, "EngageRetractInMaterialType", "RampLinear")) {
    ramp = 7;
    b->setd(ER_RAMP_ANGLE, p.real(R, "RampPathAngle"));
    b->setd(ER_RAMP_DISTANCE, p.real(R, "RampPathDistance"));
  } else if (p.text(R, "EngageRetractInMaterialType", "RampHelix")) {
    ramp = 8;
    b->setd(ER_RAMP_ANGLE, p.real(R, "RampPathAngle"));
    b->setd(ER_RAMP_RADIUS, p.real(R, "RampPathRadius"));
    b->setd(ER_RAMP_HEIGHT, p.real(R, "RampPathHeight"));
  } else if (p.text(R, "EngageRetractInMaterialType", "VerticalApproach")) {
    ramp = 1;
    b->setd(ER_VERTICAL_IN_MATERIAL, p.real(R, "VerticalApproachDistance"));
  }
  b->seti(ER_RAMP_KIND, ramp);
  int inAir = 0;
  if (p.text(R, "EngageRetractInAir", "LinearExtension")) {
    inAir = 6;
    b->setd(ER_IN_AIR_EXTENSION, p.real(R, "LinearExtensionDistance"));
  } else if (p.text(R, "EngageRetractInAir", "VerticalApproach")) {
    inAir = 1;
    b->setd(ER_IN_AIR_VERTICAL, p.real(R, "VerticalApproachDistance2"));
  }
  b->seti(ER_IN_AIR_KIND, inAir);
  // A missing or unknown value gives low links, not the clearance plane.
  b->seti(ER_CUT_TRANSFER, p.text(R, "CutTransfer", "ClearancePlane") ? 0 : 1);
  // Corner rounding of the regions is on unless the job says "Linear", so a missing key turns it
  // on.
  b->seti(CUT_CORNER_ROUNDING, p.text(R, "PickType", "Linear") ? 0 : 1);

  const double radius = p.real(R, "InCornerRadius");
  b->setd(CUT_ROUNDING_RADIUS, radius);
  b->setd(CUT_ROUNDING_MIN_RADIUS, p.real(R, "InCornerRadiusMini"));
  b->setd(CUT_ACUTE_ANGLE, p.real(R, "InR_AcuteAngle"));
  b->setd(CUT_OBTUSE_ANGLE, p.real(R, "InR_ObtuseAngle"));
  // The radii and angles above are stored in any case; only a radius above the bound switches
  // rounding on.
  if (radius > kSamePoint) b->seti(CUT_ROUNDING, 1);
  const int planes = p.integer(R, "ArcApproxPlane");
  b->seti(CUT_ARC_FIT_PLANE, planes);
  // With plane 0 the fit values are not read and stay 0.
  if (planes != 0) {
    b->setd(CUT_ARC_FIT_TOLERANCE, p.real(R, "ArcApproxTol"));
    b->setd(CUT_ARC_FIT_MIN_LENGTH, p.real(R, "ArcApproxMinLength"));
    b->setd(CUT_ARC_FIT_MAX_RADIUS, p.real(R, "ArcApproxMaxRadius"));
  }

  // The retract in material and the departure copy the engage half.
  b->seti(ER_RETRACT_RAMP_KIND, ramp);
  // Unlike on the engage side, the distances and angles from here on are stored whatever kind was
  // chosen, so the kind field must be looked at before they are used.
  b->setd(ER_RETRACT_VERTICAL, p.real(R, "VerticalApproachDistance"));
  b->setd(ER_RETRACT_RAMP_DISTANCE, p.real(R, "RampPathDistance"));
  b->setd(ER_RETRACT_RAMP_ANGLE, p.real(R, "RampPathAngle"));
  b->seti(ER_DEPART_KIND, inAir);
  b->setd(ER_DEPART_EXTENSION, p.real(R, "LinearExtensionDistance"));
  b->setd(ER_DEPART_VERTICAL, p.real(R, "VerticalApproachDistance2"));
}

// Fills the blocks from the pencil section, with the same mean as the arc tolerance. It sets no
// stepover, stepdown, level or pattern fields, which keep the zeros of the fresh blocks.
void readPencil(const Params &p, Blocks *b, double *tolerance) {
  const char *P = "PencilParameter";
  const double intol = p.real(P, "Intol"), outtol = p.real(P, "Outtol");
  b->setd(CUT_INTOL, intol);
  b->setd(CUT_OUTTOL, outtol);
  b->setd(CUT_STOCK, p.real(P, "Stock"));
  *tolerance = (intol + outtol) / 2;

  int method = 0;
  if (p.text(P, "CutDirection", "Conventional")) method = 1;
  if (p.text(P, "CutDirection", "Mix")) method = 2;
  b->seti(CUT_DIRECTION, method);
  const double slope = p.real(P, "SslantJudgmentAngle");
  b->setd(CUT_STEEP_ANGLE, slope);
  // A slope limit of 90 leaves the multiple passes off, and then the two lengths are not read.
  if (std::fabs(slope - 90.0) > *tolerance) {
    b->seti(CUT_SPLIT_AT_ANGLE, 1);
    b->setd(CUT_SHALLOW_LENGTH, p.real(P, "GradualIntact"));
    b->setd(CUT_STEEP_LENGTH, p.real(P, "SteepIntact"));
  }
  b->seti(CUT_STEEP_DIRECTION, p.text(P, "CutType", "Decline") ? 1 : 0);
  b->seti(CUT_FLAT_STEEP_OUTPUT, 0);
  double valley = 0;
  double reference = 180.0;
  // Only a valley angle from 0 to just under 180 is used, turned into its supplement: 40 gives
  // 140. A missing angle, 180 or -5 keeps the reference at 180.
  if (p.read(P, "ValleyAngle", &valley) && 180.0 - valley >= kTiny && 180.0 - valley <= 180.0)
    reference = 180.0 - valley;
  b->setd(CUT_MAX_INCLUDED_ANGLE, reference);
  b->setd(CUT_ANGLE, p.real(P, "AngleRemovePath"));

  // With no known type the engage kind is 0 as for the vertical approach, but the lift stays off.
  if (p.text(P, "EngageRetractType", "VerticalApproach")) {
    b->seti(ER_ENGAGE_KIND, 0);
    b->seti(ER_APPROACH_ON, 1);
    b->setd(ER_APPROACH_DISTANCE, p.real(P, "VerticalApproachDistance"));
  } else if (p.text(P, "EngageRetractType", "RadicalExtension")) {
    b->seti(ER_ENGAGE_KIND, 3);
    b->setd(ER_ENGAGE_RADIUS, p.real(P, "RadicalExtensionR"));
  } else if (p.text(P, "EngageRetractType", "Ramp")) {
    b->seti(ER_ENGAGE_KIND, 2);
    b->setd(ER_ENGAGE_ANGLE, p.real(P, "RampPathAngle"));
    b->setd(ER_ENGAGE_LENGTH, p.real(P, "RampPathDistance"));
  }
  // Pencil jobs take low links; no transfer key is read for them.
  b->seti(ER_CUT_TRANSFER, 1);
}

// Starts from a default plane, so an unknown or missing type leaves no mode chosen. The part and
// stock types read the same ZDist key but store it in different fields.
void readClearance(const Params &p, ClearancePlane *c) {
  const char *C = "ClearancePlane";
  *c = ClearancePlane{};
  if (p.text(C, "ClearancePlaneType", "AbsoluteZValue")) {
    c->mode = 3;
    c->absolute = p.real(C, "ZValue");
  } else if (p.text(C, "ClearancePlaneType", "PartMaxZDist")) {
    c->mode = 1;
    c->partDistance = p.real(C, "ZDist");
  } else if (p.text(C, "ClearancePlaneType", "StockMaxZDist")) {
    c->mode = 2;
    c->stockDistance = p.real(C, "ZDist");
  }
}

// Outputs held while the run builds them; whatever is still held at the end is freed.
struct Outputs {
  GeomSet *part = nullptr;
  TraceList regions = nullptr;
  Stock *stock = nullptr;
  ToolRef *tool = nullptr;
  Mop *mop = nullptr;
  ElemArray *levels = nullptr;

  // The operation goes first because it was built from the tool and regions freed after it. This
  // also runs with null members, on early returns and after the handover.
  ~Outputs() {
    mopFree(&mop);
    traceFreeList(&regions);
    stockFree(&stock);
    ToolFree(&tool);
    geomFree(&part);
    arrayFree(levels);
  }
};

bool finite(const Point3 &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A curve being read from a region file.
struct OpenCurve {
  // Null while no curve is open. The destructor frees a curve that was never passed to a list.
  Trace *trace = nullptr;
  // The last point stored; it means nothing while the ring is empty, so add checks the count
  // first.
  Point3 last{};

  ~OpenCurve() { ringFree(&trace); }
  // Drops a point that repeats the last stored one, unless always is set, and reports success for
  // it. A dropped point does not move last, so small steps are measured from the stored point and
  // add up.
  int add(const Point3 &p, bool always) {
    if (!always && ringCount(trace) > 0 && dist(p) <= kSamePoint) return ST_OK;
    TracePoint t{};
    t.x = p.x, t.y = p.y, t.z = p.z;
    const int status = ringAppend(trace, &t);
    if (status == ST_OK) last = p;
    return status;
  }
  double dist(const Point3 &p) const { return std::sqrt((p.x - last.x) * (p.x - last.x) + (p.y - last.y) * (p.y - last.y) + (p.z - last.z) * (p.z - last.z)); }
};

// The points of an arc record: start, end, centre, and the axis point whose z picks the turning
// sense (0 or more clockwise). A half circle is built as two quarters about its midpoint.
int arcPoints(double tolerance, Point3 start, Point3 end, Point3 centre, const Point3 &axis, ElemArray *points,
              std::vector<Point3> *out) {
  const int clockwise = axis.z >= 0 ? 1 : 0;
  // Takes the ends by value and copies the centre, so whatever the arc functions do to them cannot
  // reach the other half. Points are appended to *out, which lets two calls build one arc.
  auto stroke = [&](Point3 a, Point3 b) {
    Point3 c = centre;
    Arc arc{};
    PlaneFrame frame{};
    int status = cvArcFromCenterAndEnds(clockwise, &c, &a, &b, &arc, &frame);
    if (status == ST_OK) status = cvArcToPoints3D(tolerance, &arc, &frame, points);
    for (int i = 0; status == ST_OK && i < arrayCountElem(points); ++i)
      out->push_back(static_cast<const Point3 *>(points->data)[i]);
    return status;
  };
  out->clear();
  const double sx = start.x - centre.x, sy = start.y - centre.y;
  const double ex = end.x - centre.x, ey = end.y - centre.y;
  // Ends opposite each other about the centre give a cross product near 0 and a negative dot
  // product: from (1,0) to (-1,0) they are 0 and -1. Centre and ends then lie on one line, which
  // fixes no plane. Equal ends give a positive dot product and are not split.
  const double cross = sx * ey - sy * ex, dot = sx * ex + sy * ey;
  if (std::fabs(cross) <= kSamePoint * std::max(1.0, std::hypot(sx, sy)) && dot < 0) {
    // Turns the start vector by a quarter in the asked sense: (1,0) becomes (0,-1) clockwise and
    // (0,1) the other way. The midpoint takes the height of the start.
    const Point3 mid = clockwise ? Point3{centre.x + sy, centre.y - sx, start.z} : Point3{centre.x - sy, centre.y + sx, start.z};
    const int status = stroke(start, mid);
    // A midpoint given by both halves is left to the repeat test of the caller.
    return status == ST_OK ? stroke(mid, end) : status;
  }
  return stroke(start, end);
}

}  // namespace

// Works as a small state machine over the records: a start record closes the open curve and opens
// a new one, lines and arcs extend it, and other types close it. *out is appended to, not cleared.
int BrixBatchJobReadRegions(const char *path, double tolerance, TraceList *out) {
  if (!path || !out) return STATUS_ERR(ST_BAD_ARGS);
  PathFile *file = ulmo_fsls_io_PathOpen(path, "r");
  if (!file) return STATUS_ERR(ST_FILE_NOT_FOUND);
  ElemArray *points = nullptr;
  int status = arrayCreateElem(sizeof(Point3), kArcPointsBlock, kArcPointsBlock, &points);
  OpenCurve curve;
  std::vector<Point3> arc;
  int type = 0;
  Point3 p[4] = {};
  // The pointer is cleared after the append so that neither ringFree nor the destructor frees a
  // curve the list now holds. A curve without points is freed instead of appended.
  auto finishCurve = [&]() {
    if (curve.trace && ringCount(curve.trace) > 0) {
      status = traceListAppendTrace(curve.trace, out);
      curve.trace = nullptr;
    }
    ringFree(&curve.trace);
  };
  while (status == ST_OK && ulmo_fsls_io_PathRead(file, &type, &p[0], &p[1], &p[2], &p[3])) {
    // The status stays ST_OK, so curves finished earlier are kept, while the one still open is
    // dropped.
    if (!finite(p[0]) || !finite(p[1]) || !finite(p[2]) || !finite(p[3])) break;   // damaged: stop here
    if (type == REGION_START) {
      finishCurve();
      if (status == ST_OK) status = ringCreate(int(sizeof(TracePoint)), &curve.trace);
    } else if (!curve.trace) {
      // Skips lines and arcs before the first start record, after a closing record, and for the
      // rest of a curve dropped because of a bad arc.
      continue;
    } else if (type == REGION_LINE) {
      // The start usually repeats the previous end and is then left out, while the end is stored
      // in any case. Lines (0,0)-(1,0) and (1,0)-(1,1) give three points.
      status = curve.add(p[0], false);
      if (status == ST_OK) status = curve.add(p[1], true);
    } else if (type == REGION_ARC) {
      // An arc that cannot be made drops the curve it belongs to.
      if (arcPoints(tolerance, p[0], p[1], p[2], p[3], points, &arc) != ST_OK) {
        ringFree(&curve.trace);
        continue;
      }
      for (size_t i = 0; i < arc.size() && status == ST_OK; ++i) status = curve.add(arc[i], false);
    } else {
      finishCurve();
    }
  }
  ulmo_fsls_io_PathClose(file);
  arrayFree(points);
  return status == ST_OK ? ST_OK : STATUS_ERR(status);
}

int BrixBatchJobReadLevels(const char *path, ElemArray **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  FILE *file = path ? std::fopen(path, "r") : nullptr;
  // Not an error here; the caller has to look at *out to learn whether there are levels.
  if (!file) return ST_OK;
  std::string line;
  std::vector<double> levels;
  long count = 0;
  if (numtextReadLine(file, &line)) {
    // A count standing beyond this length is cut off and not seen.
    if (line.size() > kLevelHeaderChars) line.resize(kLevelHeaderChars);
    // Three words, then the count.
    const char *s = line.c_str();
    int words = 0;
    // Stops just behind the third word; strtol then skips the blanks itself. "Z Level Table 12"
    // gives 12.
    while (words < 3) {
      while (*s == ' ' || *s == '\t') ++s;
      if (!*s) break;
      while (*s && *s != ' ' && *s != '\t') ++s;
      ++words;
    }
    char *end = nullptr;
    // strtol sets errno only on a failure, so an old ERANGE would otherwise be taken for one of
    // its own.
    errno = 0;
    if (words == 3) count = std::strtol(s, &end, 10);
    // The upper limit matters because the count becomes an int below. Negative counts pass here
    // and are refused with 0 later.
    if (words < 3 || end == s || errno == ERANGE || count > INT_MAX) count = 0;
  }
  // The count is only believed as far as the lines that follow.
  while (count > 0 && static_cast<long>(levels.size()) < count && numtextReadLine(file, &line)) {
    char *end = nullptr;
    const double v = numtextParseDouble(line.c_str(), &end);
    // One unreadable, infinite or NaN line ends the reading. The table is then too short and is
    // refused as a whole.
    if (end == line.c_str() || !std::isfinite(v)) break;
    levels.push_back(v);
  }
  std::fclose(file);
  // All or nothing: a count of 5 with four good lines gives no array, while lines after the fifth
  // are ignored.
  if (count <= 0 || static_cast<long>(levels.size()) < count) return ST_OK;
  ElemArray *array = nullptr;
  const int n = static_cast<int>(count);
  int status = arrayCreateElem(sizeof(double), n, n, &array);
  for (int i = 0; i < n && status == ST_OK; ++i) status = arrayAppendElem(&levels[i], array);
  if (status != ST_OK) {
    arrayFree(array);
    return STATUS_ERR(status);
  }
  *out = array;
  return ST_OK;
}

int BrixBatchJobWriteLevels(const char *path, const ElemArray *levels) {
  if (!path || !levels) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return status;
  const int n = arrayCountElem(levels);
  // The reader skips exactly three words before the count, so the wording may change but not the
  // number of words. An empty array writes count 0, which reads back as null.
  safeWriterCheck(&writer, numtextPrint(writer.file, "Z Level Table %d\n", n) >= 0);
  // Seventeen significant digits are enough for a double to read back as the same value.
  for (int i = 0; i < n; ++i)
    safeWriterCheck(&writer,
                    numtextPrint(writer.file, "%.17g\n", static_cast<const double *>(levels->data)[i]) >= 0);
  // Failed prints are not returned one by one; the caller gets the status of the commit.
  return safeWriterCommit(&writer);
}

int BrixBatchJobInterfaceRun(const char *path, GeomSet **part, TraceList *regions, Stock **stock, ToolRef **tool,
                             Mop **mop) {
  if (!path || !part || !regions || !stock || !tool || !mop) return STATUS_ERR(ST_BAD_ARGS);
  *part = nullptr;
  *regions = nullptr;
  *stock = nullptr;
  *tool = nullptr;
  *mop = nullptr;
  // Must live as long as p, which only points to its parameters.
  CBrixBatchJob job(path);
  const Params p{job.params};
  Outputs o;
  int status = readPart(p, path, &o.part);
  // Every early return from here on relies on the destructor of o to free what was built so far.
  if (status != ST_OK) return status;
  if ((status = makeTool(p, &o.tool)) != ST_OK) return status;

  double probe = 0;
  // The presence of a readable Intol picks the operation, its value is not used here. If both
  // sections have one, roughing wins.
  const bool rough = p.read("HrizontalRoughing", "Intol", &probe);
  const bool pencil = !rough && p.read("PencilParameter", "Intol", &probe);
  if (!rough && !pencil) return STATUS_ERR(BRIX_ST_NO_OPERATION);

  Blocks blocks{};
  if (rough) {
    // Only roughing jobs get a stock. It needs the part for its box, and a null result does not
    // stop the job.
    o.stock = makeStock(p, path, o.part);
    readRoughing(p, &blocks, &job.regionTolerance);
    if (!p.text("HrizontalRoughing", "CutLevelsType", "Normal")) {
      const char *name = p.string("HrizontalRoughing", "ZDepthTableFileName");
      if (name) BrixBatchJobReadLevels(jobFile(path, name).c_str(), &o.levels);
      // A missing or refused level file is an error here, although the reader reported success,
      // because without "Normal" levels the operation would have none.
      if (!o.levels) return STATUS_ERR(BRIX_ST_NO_OPERATION);
    }
  } else {
    readPencil(p, &blocks, &job.regionTolerance);
  }

  // The status is not looked at: a region file that cannot be opened leaves the list empty, and
  // the job goes on.
  if (const char *name = p.string("Regions", "RegionsFileName"))
    BrixBatchJobReadRegions(jobFile(path, name).c_str(), job.regionTolerance, &o.regions);

  ClearancePlane clearance;
  readClearance(p, &clearance);
  MopFeeds feeds{};
  feeds.engageFeed = feeds.cutFeed = feeds.retractFeed = kFeed;
  feeds.rapidTransfer = 1;

  const int type = rough ? (p.text("HrizontalRoughing", "ReRoughing", "On") ? MOP_HORIZONTAL_REROUGHING
                                                                             : MOP_HORIZONTAL_ROUGHING)
                         : MOP_PENCIL_TRACING;
  // The operation gets the regions as a const list. The caller receives both and frees them
  // separately, as Outputs does on a failure.
  status = mopUpdateMill(type, rough ? "ROUGH" : "PENCIL", o.tool, &blocks.cut, &blocks.engRet, &clearance, &feeds,
                         static_cast<const TraceListNode *>(o.regions), nullptr, &o.mop);
  if (status != ST_OK) return status;
  // The operation takes over the level array, so o.levels must be cleared or the destructor would
  // free it a second time. It is null for pencil jobs and for normal levels.
  o.mop->userLevels = o.levels;
  o.levels = nullptr;

  *part = o.part;
  *regions = o.regions;
  *stock = o.stock;
  *tool = o.tool;
  *mop = o.mop;
  // Nothing can fail any more. Without clearing these, the destructor would free what the caller
  // has just been given.
  o.part = nullptr;
  o.regions = nullptr;
  o.stock = nullptr;
  o.tool = nullptr;
  o.mop = nullptr;
  return ST_OK;
}

// Returns the static table itself, which must not be freed. The count may be left out with null.
const BrixBlockField *BrixBatchJobFields(size_t *count) {
  if (count) *count = FIELD_COUNT;
  return kFields;
}

// Needs the full name with its prefix, in exact case: "cut.topZ" finds block 0, offset 336, a
// double.
const BrixBlockField *BrixBatchJobFindField(const char *name) {
  if (!name) return nullptr;
  for (const BrixBlockField &f : kFields)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// The entry should come from the table, since its block and offset are used as they are.
int BrixBatchJobGetField(const Mop *mop, const BrixBlockField *field, double *value) {
  if (!mop || !mop->millParams || !field || !value) return STATUS_ERR(ST_BAD_ARGS);
  const unsigned char *bytes = blockBytes(&mop->millParams->cut, &mop->millParams->engRet, field->block) + field->offset;
  if (field->isDouble) {
    std::memcpy(value, bytes, sizeof *value);
  } else {
    int32_t v = 0;
    std::memcpy(&v, bytes, sizeof v);
    *value = v;
  }
  return ST_OK;
}

int BrixBatchJobSetField(Mop *mop, const BrixBlockField *field, double value) {
  if (!mop || !mop->millParams || !field) return STATUS_ERR(ST_BAD_ARGS);
  unsigned char *bytes = blockBytes(&mop->millParams->cut, &mop->millParams->engRet, field->block) + field->offset;
  if (field->isDouble) {
    std::memcpy(bytes, &value, sizeof value);
    return ST_OK;
  }
  // Must come before the cast, which is undefined for values outside the int range. The negated
  // form refuses NaN as well. 2.9 is stored as 2 and -2.9 as -2, while 2147483647.5 is refused.
  if (!(value >= INT32_MIN && value <= INT32_MAX)) return STATUS_ERR(ST_BAD_ARGS);
  const int32_t v = static_cast<int32_t>(value);
  std::memcpy(bytes, &v, sizeof v);
  return ST_OK;
}
