// millrun JOB OUTDIR: runs a batch job from its parameter file and writes OUTDIR/job.txt, one
// "key value" line for each thing it built. When a milling driver is registered for the job's
// operation type, it builds the projection object as an operation manager would, runs the driver
// with the log in OUTDIR/run.log and writes OUTDIR/toolpath.cls. Prints "status N" last; the
// exit code is 0 for status 0, else 1 (2 for a wrong command line).
//
// An optional section [Harness] of the job sets MopType and overrides block fields by their names
// (the names job.txt prints, such as "cut.stepoverDistance").

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/array.h"
#include "core/bs.h"
#include "core/fileio.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "import/BrixBatchJob.h"
#include "import/ParamFileReader.h"
#include "machining/ClsHeader.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/clsfile.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/Path2.h"
#include "milling/Path4.h"
#include "milling/SBuff.h"
#include "milling/path.h"
#include "milling/proj.h"

namespace {

// What a driver gets: the pieces an operation manager hands the milling drivers.
struct MillRunInputs {
  Stock *stock;          // may be null
  GeomSet *part;
  Proj *proj;            // built for the operation's tool and cut block
  Mop *mop;              // type, blocks, clearance, feeds, user levels
  TraceList regions;     // the job's region curves (may be empty)
  ClsList *cls;          // holds the header records; the driver appends the moves
  const char *job;       // the job's parameter file
};

using MillDriver = int (*)(MillRunInputs *in);

struct DriverEntry {
  int type;              // MopType
  MillDriver run;
};

// The registered drivers, one entry per MopType; a driver is added here when it is built. The
// last entry ends the table.
int runParallelFinishing(MillRunInputs *in) {
  return pathParallelFinishing(in->stock, in->proj, &in->mop->millParams->cut, &in->mop->millParams->engRet,
                               in->mop->clearance, in->regions, in->cls);
}

int runEngraving(MillRunInputs *in) {
  return Path2Engraving(in->stock, in->part, nullptr, in->mop->tool, &in->mop->millParams->cut,
                        &in->mop->millParams->engRet, in->mop->clearance, in->regions, in->cls);
}

int run3AxisPocketing(MillRunInputs *in) {
  return path3AxisPocketing(in->stock, in->proj, 1.0, &in->mop->millParams->cut, &in->mop->millParams->engRet,
                            in->mop->clearance, in->regions, in->cls);
}

// Plunge roughing over the stock: its projection object from the stock's geometry, or from a
// block of its box.
int runPlungeRoughing(MillRunInputs *in) {
  if (!in->stock) return STATUS_ERR(ST_BAD_ARGS);
  GeomSet *block = nullptr;
  const GeomSet *shape = in->stock->geometry;
  int status = ST_OK;
  if (!shape) {
    BBox box{};
    const Point3 margin{0, 0, 0};
    status = stockGetBox(in->stock, &box);
    if (status == ST_OK) status = geomCreateBlock(&box, &margin, &block);
    shape = block;
  }
  Proj *stockProj = nullptr;
  if (status == ST_OK)
    status = projBuild(PROJ_MODE_VERTICAL, in->proj->intol, in->proj->outol, 0.0, in->proj->tool,
                       const_cast<GeomSet *>(shape), &stockProj);
  if (status == ST_OK)
    status = pathPlungeRoughing(in->stock, stockProj, in->proj, &in->mop->millParams->cut,
                                &in->mop->millParams->engRet, in->mop->clearance, in->regions, in->cls);
  projFree(&stockProj);
  geomFree(&block);
  return status;
}

// The 2½-axis region drivers take the projection object over (freed and nulled).
using RegionDriver = int (*)(const Stock *, const GeomSet *, const CurveSet *, MillTool *, MillCutParams *,
                             MillEngRetParams *, const ClearancePlane *, Proj **, TraceList, ClsList *);
template <RegionDriver driver>
int runRegionDriver(MillRunInputs *in) {
  return driver(in->stock, in->part, nullptr, static_cast<MillTool *>(in->mop->tool->tool), &in->mop->millParams->cut,
                &in->mop->millParams->engRet, in->mop->clearance, &in->proj, in->regions, in->cls);
}

// The profiling drivers' model probe value of millimetre jobs.
constexpr double kModelProbe = 1.016;
int runProfiling(MillRunInputs *in) {
  return Path2Profiling(kModelProbe, in->stock, in->part, nullptr, static_cast<MillTool *>(in->mop->tool->tool),
                        &in->mop->millParams->cut, &in->mop->millParams->engRet, in->mop->clearance, &in->proj,
                        in->regions, in->cls);
}
int runAdvancedProfiling(MillRunInputs *in) {
  return Path2AdvancedProfiling(kModelProbe, in->stock, in->part, nullptr,
                                static_cast<MillTool *>(in->mop->tool->tool), &in->mop->millParams->cut,
                                &in->mop->millParams->engRet, in->mop->clearance, &in->proj, in->regions, in->cls);
}

int runHolePocketing(MillRunInputs *in) {
  return Path2HolePocketing(in->stock, in->part, nullptr, static_cast<MillTool *>(in->mop->tool->tool),
                            &in->mop->millParams->cut, &in->mop->millParams->engRet, in->mop->clearance, in->regions,
                            in->cls);
}

int runThreadMilling(MillRunInputs *in) {
  return Path2ThreadMilling(in->stock, in->part, nullptr, static_cast<MillTool *>(in->mop->tool->tool),
                            &in->mop->millParams->cut, &in->mop->millParams->engRet, in->mop->clearance, in->regions,
                            in->cls);
}

// The scan step of the 3-axis drivers in millimetres; the level finishing drivers take two
// thirds of it.
constexpr double kScanStep = 1.016;

struct ScanBuffer {
  SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~ScanBuffer() { SBuffFree(&buffer); }
};

// Roughing and re-roughing: the material is the stock (the harness keeps no simulated stock of
// a previous operation, so re-roughing starts from the stock too), projected with the part's
// tolerances, allowance 0 (the stock's offset for a part-offset stock).
int runHorizontalRoughing(MillRunInputs *in) {
  if (!in->stock) return STATUS_ERR(ST_BAD_ARGS);
  GeomSet *material = in->stock->kind == STOCK_PART_OFFSET ? in->part : in->stock->geometry;
  const double allowance = in->stock->kind == STOCK_PART_OFFSET ? in->stock->offsetDistance : 0.0;
  Proj *stockProj = nullptr;
  int status = material ? projBuild(PROJ_MODE_VERTICAL, in->proj->intol, in->proj->outol, allowance, in->proj->tool,
                                    material, &stockProj)
                        : STATUS_ERR(ST_BAD_ARGS);
  ScanBuffer scan;
  if (status == ST_OK && !scan.buffer) status = STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK)
    status = pathHorizontalRoughing(in->mop->type == 1 ? 0 : 1, in->stock, kScanStep, in->proj, scan.buffer, stockProj,
                                    scan.buffer, &in->mop->millParams->cut, &in->mop->millParams->engRet,
                                    in->mop->clearance, in->regions, in->mop->userLevels, in->cls);
  projFree(&stockProj);
  return status;
}

int runHorizontalFinishing(MillRunInputs *in) {
  ScanBuffer scan;
  if (!scan.buffer) return STATUS_ERR(ST_NO_MEMORY);
  return pathHorizontalFinishing(nullptr, in->proj, kScanStep * 2 / 3, scan.buffer, &in->mop->millParams->cut,
                                 &in->mop->millParams->engRet, in->mop->clearance, in->regions, in->cls);
}

int runHorizontalHill(MillRunInputs *in) {
  ScanBuffer scan;
  if (!scan.buffer) return STATUS_ERR(ST_NO_MEMORY);
  return pathHorizontalHill(nullptr, &in->proj, kScanStep * 2 / 3, scan.buffer, nullptr, &in->mop->millParams->cut,
                            &in->mop->millParams->engRet, in->mop->clearance, in->regions, in->cls);
}

// Pencil tracing: the scan step of the level finishing drivers.
int runPencilTracing(MillRunInputs *in) {
  ScanBuffer scan;
  if (!scan.buffer) return STATUS_ERR(ST_NO_MEMORY);
  return pathPencilTracing(in->stock, kScanStep * 2 / 3, scan.buffer, in->proj, in->regions,
                           &in->mop->millParams->cut, &in->mop->millParams->engRet, in->mop->clearance, in->cls);
}

// Valley remachining: the manager projects the part with a temporary ball of the block's
// reference diameter (three times the operation tool's when the block holds none); the driver
// rebuilds that projection object for the operation's tool.
int runValleyRemachining(MillRunInputs *in) {
  double diameter = 0.0;
  std::memcpy(&diameter, reinterpret_cast<const unsigned char *>(&in->mop->millParams->cut) + 256, sizeof diameter);
  const auto *tool = static_cast<MillTool *>(in->mop->tool->tool);
  if (!(diameter > 0.0)) diameter = 6.0 * tool->radius;
  MillTool *temporary = nullptr;
  int status = MTOOLCreate("Temporary", 0, diameter, diameter / 2, 5 * diameter, 10 * diameter, 0.0, 0.0, 0, 0.0,
                           MTOOL_KIND_FROM_GEOMETRY, diameter, 0.0, nullptr, &temporary);
  Proj *proj = nullptr;
  if (status == ST_OK)
    status = projBuild(PROJ_MODE_VERTICAL, in->proj->intol, in->proj->outol, in->proj->stock, temporary, in->part,
                       &proj);
  ScanBuffer scan;
  if (status == ST_OK && !scan.buffer) status = STATUS_ERR(ST_NO_MEMORY);
  if (status == ST_OK)
    status = pathValleyRemachining(in->stock, kScanStep * 2 / 3, scan.buffer, static_cast<MillTool *>(in->mop->tool->tool),
                                   in->regions, &in->mop->millParams->cut, &in->mop->millParams->engRet,
                                   in->mop->clearance, &proj, in->cls);
  projFree(&proj);
  if (temporary) MTOOLFree(&temporary);
  return status;
}

// Plateau machining and parallel finishing of the steep areas: the manager's projection object
// is built with the operation's tool, so no real tool is handed on.
int runPlateauMachining(MillRunInputs *in) {
  ScanBuffer scan;
  if (!scan.buffer) return STATUS_ERR(ST_NO_MEMORY);
  return pathPlateauMachining(in->stock, kScanStep, scan.buffer, nullptr, &in->mop->millParams->cut,
                              &in->mop->millParams->engRet, in->mop->clearance, in->regions, &in->proj, in->cls);
}

int runParallelSteep(MillRunInputs *in) {
  ScanBuffer scan;
  if (!scan.buffer) return STATUS_ERR(ST_NO_MEMORY);
  return pathParallelSteep(in->stock, kScanStep, scan.buffer, nullptr, &in->mop->millParams->cut,
                           &in->mop->millParams->engRet, in->mop->clearance, in->regions, &in->proj, in->cls);
}

using PatternDriver = int (*)(const Stock *, Proj *, const MillCutParams *, const MillEngRetParams *,
                              const ClearancePlane *, TraceList, ClsList *);
template <PatternDriver driver>
int runPatternDriver(MillRunInputs *in) {
  return driver(in->stock, in->proj, &in->mop->millParams->cut, &in->mop->millParams->engRet, in->mop->clearance,
                in->regions, in->cls);
}

// The job's folder, where its file names start from.
std::string jobFolder(const char *job) {
  const std::string path = job;
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reverse post of [Harness] ToolpathFile (named from the job's folder), dropped onto the part.
int runReversePost(MillRunInputs *in) {
  ParamFileReader params;
  const char *file = nullptr;
  if (!params.Load(in->job) || !params.GetString("Harness", "ToolpathFile", &file)) return STATUS_ERR(ST_BAD_ARGS);
  const std::string path = jobFolder(in->job) + "/" + file;
  ClsList *read = nullptr;
  int status = pathReadToolpathFile(path.c_str(), 1, in->mop->name, "t", in->mop->tool, nullptr, nullptr, &read);
  if (status == ST_OK)
    status = pathReversePost(read, in->proj, &in->mop->millParams->cut, &in->mop->millParams->engRet,
                             in->mop->clearance, in->regions, in->cls);
  clsFree(&read);
  return status;
}

// Table rotation by [Harness] TableAngle (degrees) and TableDirection about the origin.
int runRotateTable(MillRunInputs *in) {
  ParamFileReader params;
  if (!params.Load(in->job)) return STATUS_ERR(ST_BAD_ARGS);
  RotateTableParams rotation{};
  params.GetDouble("Harness", "TableAngle", &rotation.angle);
  params.GetInt("Harness", "TableDirection", &rotation.direction);
  return pathRotateTable(0, nullptr, &rotation, in->cls);
}

// The rotary set-up of the fourth-axis drivers from [Harness]: RotaryAxisY (0: the X axis) and
// the centre RotaryCentreX, RotaryCentreY, RotaryCentreZ (default the origin).
int rotarySetup(const char *job, int *axisFlag, Point3 *centre) {
  ParamFileReader params;
  if (!params.Load(job)) return STATUS_ERR(ST_BAD_ARGS);
  *axisFlag = 0;
  *centre = Point3{0, 0, 0};
  params.GetInt("Harness", "RotaryAxisY", axisFlag);
  params.GetDouble("Harness", "RotaryCentreX", &centre->x);
  params.GetDouble("Harness", "RotaryCentreY", &centre->y);
  params.GetDouble("Harness", "RotaryCentreZ", &centre->z);
  return ST_OK;
}

// Fourth-axis finishing with a radial projection object of the part.
int runFourthAxisFinishing(MillRunInputs *in) {
  int axisFlag = 0;
  Point3 centre{};
  int status = rotarySetup(in->job, &axisFlag, &centre);
  Proj *radial = nullptr;
  if (status == ST_OK)
    status = projBuild(PROJ_MODE_RADIAL, in->proj->intol, in->proj->outol, in->proj->stock, in->proj->tool, in->part,
                       &radial);
  if (status == ST_OK)
    status = Path4ParallelFinishing(in->stock, radial, axisFlag, &centre, &in->mop->millParams->cut,
                                    &in->mop->millParams->engRet, in->mop->clearance, in->regions, in->cls);
  projFree(&radial);
  return status;
}

// Fourth-axis engraving of the regions, wrapped onto the part when cut.detectDepth is set.
int runFourthAxisEngraving(MillRunInputs *in) {
  int axisFlag = 0;
  Point3 centre{};
  int status = rotarySetup(in->job, &axisFlag, &centre);
  int32_t wrap = 0;
  std::memcpy(&wrap, reinterpret_cast<const unsigned char *>(&in->mop->millParams->cut) + 452, sizeof wrap);
  Proj *radial = nullptr;
  if (status == ST_OK && wrap)
    status = projBuild(PROJ_MODE_RADIAL, in->proj->intol, in->proj->outol, in->proj->stock, in->proj->tool, in->part,
                       &radial);
  if (status == ST_OK)
    status = Path4Engraving(in->stock, in->part, nullptr, radial, in->mop->tool, axisFlag, &centre,
                            &in->mop->millParams->cut, &in->mop->millParams->engRet, in->mop->clearance, in->regions,
                            in->cls);
  projFree(&radial);
  return status;
}

const DriverEntry kDrivers[] = {
    {10, runParallelFinishing},
    {40, runEngraving},
    {30, run3AxisPocketing},
    {3, runPlungeRoughing},
    {46, runPlungeRoughing},
    {34, runRegionDriver<Path2Pocketing>},
    {60, runRegionDriver<Path2AdvancedPocketing>},
    {35, runProfiling},
    {61, runAdvancedProfiling},
    {36, runRegionDriver<Path2Facing>},
    {38, runRegionDriver<Path2Remachining>},
    {50, runHolePocketing},
    {51, runThreadMilling},
    {1, runHorizontalRoughing},
    {45, runHorizontalRoughing},
    {11, runHorizontalFinishing},
    {23, runHorizontalHill},
    {2, runPencilTracing},
    {22, runValleyRemachining},
    {20, runPlateauMachining},
    {21, runParallelSteep},
    {31, runPatternDriver<pathRadialMachining>},
    {32, runPatternDriver<pathSpiralMachining>},
    {33, runPatternDriver<pathCurveMachining>},
    {37, runPatternDriver<pathBetweenCurves>},
    {80, runReversePost},
    {101, runRotateTable},
    {102, runFourthAxisFinishing},
    {103, runFourthAxisEngraving},
    {-1, nullptr},
};

MillDriver findDriver(int type) {
  for (const DriverEntry &e : kDrivers)
    if (e.run && e.type == type) return e.run;
  return nullptr;
}

std::string num(double v) {
  if (v == 0) v = 0;   // no negative zero
  char text[64];
  numtextFormat(text, sizeof text, "%.10g", v);
  return text;
}

std::string boxText(const BBox &b) {
  return num(b.minX) + " " + num(b.minY) + " " + num(b.minZ) + " " + num(b.maxX) + " " + num(b.maxY) + " " +
         num(b.maxZ);
}

struct Lines {
  std::string text;
  void add(const std::string &key, const std::string &value) { text += key + " " + value + "\n"; }
  void add(const std::string &key, double value) { add(key, num(value)); }
};

void describePart(const GeomSet *part, Lines *out) {
  BBox box{};
  geomGetBox(part, &box);
  int meshes = 0, triangles = 0;
  for (int i = 0; i < geomCountMeshes(part); ++i) {
    ++meshes;
    triangles += (*static_cast<Mesh *const *>(ringGetAt(part->meshes, i)))->triangleCount;
  }
  out->add("part.box", boxText(box));
  out->add("part.meshes", meshes);
  out->add("part.triangles", triangles);
}

void describe(const GeomSet *part, TraceList regions, const Stock *stock, const ToolRef *tool, const Mop *mop,
              Lines *out) {
  describePart(part, out);
  const auto *t = static_cast<const MillTool *>(tool->tool);
  out->add("tool.name", t->name);
  out->add("tool.kind", t->kind);
  out->add("tool.diameter", 2 * t->radius);
  out->add("tool.cornerRadius", t->cornerRadius);
  out->add("tool.taperAngle", t->taperAngle);
  out->add("tool.fluteLength", t->fluteLength);
  out->add("tool.length", t->length);
  if (stock) {
    BBox box{};
    stockGetBox(stock, &box);
    out->add("stock.kind", stock->kind);
    out->add("stock.box", boxText(box));
  } else {
    out->add("stock.kind", "none");
  }
  const ClearancePlane &c = *mop->clearance;
  out->add("clearance.mode", c.mode);
  out->add("clearance.absolute", c.absolute);
  out->add("clearance.partDistance", c.partDistance);
  out->add("clearance.stockDistance", c.stockDistance);
  const MopFeeds &f = *mop->feeds;
  out->add("feeds.engage", f.engageFeed);
  out->add("feeds.cut", f.cutFeed);
  out->add("feeds.retract", f.retractFeed);
  out->add("feeds.rapidTransfer", f.rapidTransfer);
  int index = 0;
  for (auto *n = static_cast<const TraceListNode *>(regions); n;
       n = n->next == regions ? nullptr : static_cast<const TraceListNode *>(n->next)) {
    ++index;
    const std::string key = "region." + std::to_string(index);
    const int count = ringCount(n->trace);
    out->add(key + ".points", count);
    const auto *first = static_cast<const TracePoint *>(ringGetAt(n->trace, 0));
    const auto *last = static_cast<const TracePoint *>(ringGetAt(n->trace, count - 1));
    out->add(key + ".first", num(first->x) + " " + num(first->y) + " " + num(first->z));
    out->add(key + ".last", num(last->x) + " " + num(last->y) + " " + num(last->z));
  }
  out->add("regions", index);
  out->add("operation.type", mop->type);
  out->add("operation.name", mop->name);
  const int levels = arrayCountElem(mop->userLevels);
  out->add("operation.levels", levels);
  for (int i = 0; i < levels; ++i)
    out->add("operation.level." + std::to_string(i + 1), static_cast<const double *>(mop->userLevels->data)[i]);
  size_t count = 0;
  const BrixBlockField *fields = BrixBatchJobFields(&count);
  for (size_t i = 0; i < count; ++i) {
    double v = 0;
    if (BrixBatchJobGetField(mop, &fields[i], &v) == ST_OK && v != 0) out->add(fields[i].name, v);
  }
}

// Fields of the hole and thread drivers that batch jobs do not set, for the [Harness] section.
const BrixBlockField kHoleFields[] = {
    {"cut.multipleSteps", 0, 56, 0},
    {"cut.stepoverPercent", 0, 80, 1},
    {"cut.cutCount", 0, 96, 0},
    {"cut.threadDiameter", 0, 744, 1},
    {"cut.startAngle", 0, 752, 1},
    {"cut.threadLeads", 0, 768, 0},
    {"cut.threadType", 0, 772, 0},
    {"cut.threadHand", 0, 776, 0},
    {"cut.threadCutWidth", 0, 784, 1},
    {"cut.holeDepth", 0, 792, 1},
    {"cut.holeDiameter", 0, 800, 1},
    {"engret.edgeClearance", 1, 8, 1},
    {"engret.retractKind", 1, 72, 0},
};

// Cut block fields that batch jobs do not name, set by offset from the [Harness] section.
struct ExtraCutField {
  const char *name;
  size_t offset;
  bool isDouble;
};
const ExtraCutField kExtraCutFields[] = {
    {"cut.cuttingBandWidth", 288, true}, {"cut.cutBothSides", 296, false}, {"cut.stepdownPercent", 312, true},
    {"cut.axisLow", 736, true},          {"cut.axisHigh", 744, true},      {"cut.startAngle", 752, true},
    {"cut.endAngle", 760, true},         {"cut.detectDepth", 452, false},  {"cut.levelCount", 320, false},
    {"cut.passCount", 96, false},        {"cut.stepoverPercent", 80, true},
};

void applyExtraCutFields(const ParamFileReader &params, Mop *mop) {
  auto *block = reinterpret_cast<unsigned char *>(&mop->millParams->cut);
  for (const ExtraCutField &f : kExtraCutFields) {
    double v = 0;
    if (!params.GetDouble("Harness", f.name, &v)) continue;
    if (f.isDouble) {
      std::memcpy(block + f.offset, &v, sizeof v);
    } else {
      const int32_t i = int32_t(v);
      std::memcpy(block + f.offset, &i, sizeof i);
    }
  }
}

// MopType and block fields from the job's [Harness] section.
int applyHarnessSection(const char *jobPath, Mop *mop) {
  ParamFileReader params;
  if (!params.Load(jobPath)) return STATUS_ERR(ST_FILE_NOT_FOUND);
  int type = 0;
  if (params.GetInt("Harness", "MopType", &type)) mop->type = type;
  if (mop->millParams) applyExtraCutFields(params, mop);
  size_t count = 0;
  const BrixBlockField *fields = BrixBatchJobFields(&count);
  for (size_t i = 0; i < count; ++i) {
    double v = 0;
    if (params.GetDouble("Harness", fields[i].name, &v)) {
      const int status = BrixBatchJobSetField(mop, &fields[i], v);
      if (status != ST_OK) return status;
    }
  }
  for (const BrixBlockField &field : kHoleFields) {
    double v = 0;
    if (params.GetDouble("Harness", field.name, &v)) {
      const int status = BrixBatchJobSetField(mop, &field, v);
      if (status != ST_OK) return status;
    }
  }
  return ST_OK;
}

int writeText(const std::string &path, const std::string &text) {
  SafeWriter writer;
  const int status = safeWriterOpen(path.c_str(), &writer);
  if (status != ST_OK) return status;
  safeWriterCheck(&writer, std::fwrite(text.data(), 1, text.size(), writer.file) == text.size());
  return safeWriterCommit(&writer);
}

int writeToolpath(const std::string &path, const Mop *mop) {
  SafeWriter writer;
  int status = safeWriterOpen(path.c_str(), &writer);
  if (status != ST_OK) return status;
  status = clsWriteApt(1, 1, nullptr, 0, nullptr, 0, mop, writer.file);
  if (status != ST_OK) {
    safeWriterAbandon(&writer);
    return status;
  }
  return safeWriterCommit(&writer);
}

// Runs the driver of the operation's type. `*ran` is false when none is registered.
int runDriver(const char *job, const std::string &outDir, GeomSet *part, TraceList regions, Stock *stock,
              ToolRef *tool, Mop *mop, bool *ran) {
  *ran = false;
  const MillDriver driver = findDriver(mop->type);
  if (!driver) return ST_OK;
  *ran = true;
  double intol = 0, outtol = 0, allowance = 0;
  for (const auto &[name, value] : {std::pair{"cut.intol", &intol}, {"cut.outtol", &outtol}, {"cut.stock", &allowance}})
    BrixBatchJobGetField(mop, BrixBatchJobFindField(name), value);
  Proj *proj = nullptr;
  int status = projBuild(PROJ_MODE_VERTICAL, intol, outtol, allowance, static_cast<MillTool *>(tool->tool), part, &proj);
  if (status == ST_OK)
    status = clsCreateForOperation(1, mop->name, static_cast<const MillTool *>(tool->tool)->name, tool, nullptr,
                                   nullptr, &mop->cls);
  if (status == ST_OK) {
    MillRunInputs in{stock, part, proj, mop, regions, mop->cls, job};
    status = driver(&in);
    proj = in.proj;  // null once a driver took it over, or rebuilt in its slot
  }
  projFree(&proj);
  const int written = writeToolpath(outDir + "/toolpath.cls", mop);
  return status != ST_OK ? status : written;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: millrun JOB OUTDIR\n");
    return 2;
  }
  const char *job = argv[1];
  const std::string outDir = argv[2];
  hostSetLogPath((outDir + "/run.log").c_str());
  GeomSet *part = nullptr;
  TraceList regions = nullptr;
  Stock *stock = nullptr;
  ToolRef *tool = nullptr;
  Mop *mop = nullptr;
  int status = BrixBatchJobInterfaceRun(job, &part, &regions, &stock, &tool, &mop);
  if (status == ST_OK) status = applyHarnessSection(job, mop);
  bool ran = false;
  if (status == ST_OK) {
    Lines lines;
    describe(part, regions, stock, tool, mop, &lines);
    lines.add("driver", findDriver(mop->type) ? "registered" : "none");
    status = writeText(outDir + "/job.txt", lines.text);
  }
  if (status == ST_OK) status = runDriver(job, outDir, part, regions, stock, tool, mop, &ran);
  if (status == ST_OK && !ran) std::printf("no driver for MopType %d\n", mop->type);
  mopFree(&mop);
  traceFreeList(&regions);
  stockFree(&stock);
  ToolFree(&tool);
  geomFree(&part);
  std::printf("status %d\n", status);
  return status == ST_OK ? 0 : 1;
}
