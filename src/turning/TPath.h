#pragma once
// Lathe drivers: the parameter records they read, their status codes with the messages, the check
// of the entry and exit block, and the frame every driver runs in (first and last log line, busy
// bracket, clean-up of the list on failure).
//
// The drivers work in a plane frame whose x axis is the spindle axis (the lathe's Z) and whose y
// axis is the radius (the lathe's X), z = 0. Approach types: 0 outer diameter, 1 inner diameter,
// 2 face.

#include <cstddef>
#include <cstdint>

#include "trace/trace.h"

struct ClearancePlane;
struct ClsList;
struct MopFeeds;
struct Stock;
struct TurnTool;

// Status codes of the lathe drivers.
enum : int {
  TURN_ERR_POINT_NOT_ON_TRACE = -701,
  TURN_ERR_BAD_INPUTS = -702,
  TURN_ERR_BAD_CUT_DEPTH = -703,
  TURN_ERR_SAME_POINTS = -704,
  TURN_ERR_BAD_TOP_OF_CUT = -705,
  TURN_ERR_FINISH_STOCK = -706,
  TURN_ERR_BAD_PART_REGION = -707,
  TURN_ERR_NO_STOCK = -708,
  TURN_ERR_BAD_APPROACH = -709,
  TURN_ERR_BAD_CONTAINMENT = -711,
  TURN_ERR_BAD_PARTOFF_POINT = -801,
  TURN_ERR_BAD_THREAD_LENGTH = -810,
};

// Further statuses the lathe drivers raise.
enum : int {
  TURN_ERR_GOUGE = -47,             // "Tool path gouges into the part. Please check input parameters."
  TURN_ERR_BAD_STOCK_VALUES = -49,  // "Invalid stock (thickness) values specified!"
};

enum TurnApproachType : int32_t {
  TURN_APPROACH_OUTER = 0,
  TURN_APPROACH_INNER = 1,
  TURN_APPROACH_FACE = 2,
};

// One entry or exit move: kind 0 along the pass's tangent, 1 normal to it, 2 at `angle`.
struct EntryExitMove {
  int32_t kind;
  int32_t pad;
  double length;
  double angle;   // degrees
};

struct EntryExitMoves {
  EntryExitMove approach;
  EntryExitMove engage;
  EntryExitMove retract;
  EntryExitMove depart;
};

// Entry, exit and cut-transfer parameters (312 bytes; the part file holds this image).
struct TurnEngRetParams {
  int32_t stamp;
  int32_t cutTransfer;        // 1 skim at skimClearance, 0 clearance plane
  double skimClearance;
  double spare;
  EntryExitMoves outerMoves;  // approach type 0
  EntryExitMoves faceMoves;   // approach type 2
  EntryExitMoves innerMoves;  // approach type 1
};

// Cutting parameters of every lathe operation (928 bytes; the part file holds this image, so the
// offsets are fixed). The reserved words are zero.
struct TurnCutParams {
  int32_t stamp;
  int32_t reserved4;
  double tolerance;
  double stockAllowance;
  double stockAllowance2;
  int32_t compensation;          // 0 none, 1 on
  int32_t cutPattern;            // 0 linear cuts, 1 offset cuts
  int32_t reserved40[2];
  int32_t zigZag;
  int32_t approachType;          // TurnApproachType
  int32_t reserved56[2];
  int32_t cutDirection;          // 0 positive, 1 negative
  int32_t reserved68[4];
  int32_t useContainment;
  double containZ1;
  double containX1;
  double containZ2;
  double containX2;
  double snapEndZ;
  double snapEndX;
  double reserved136[7];
  double grooveOverlap;
  double grooveTolerance;
  double grooveAllowance;
  double grooveAllowance2;
  int32_t multiplePasses;
  int32_t topOfCutMode;          // 1 stock model, 0 topOfCut
  double topOfCut;
  int32_t totalDepthMode;        // 1 down to the part profile, 0 totalDepth
  int32_t reserved244;
  double totalDepth;
  double reserved256[2];
  int32_t depthPerCutMode;       // 1 depthPerCut, 0 numberOfPasses
  int32_t numberOfPasses;
  double depthPerCut;
  double reserved288[2];
  int32_t linearPatternOption;
  int32_t reserved308[5];
  int32_t grooveStepOverMode;
  int32_t passCount;
  double grooveStepPercent;
  double finishTotalDepth;
  double finishDepthPerCut;
  double grooveTotalWidth;
  double grooveStepPerCut;
  double grooveFirstPlunge;
  double grooveNextPlunge;
  double stubRadius;
  int32_t reserved400;
  int32_t threadCycle;           // 0 automatic, 1 box cycle passes, 2 single block
  int32_t threadHand;            // -1 right hand, 1 left hand
  int32_t reserved412;
  int32_t threadDepthMode;       // 0 equal steps
  int32_t threadFlag420;         // set to 1 by the thread sheet
  int32_t threadInfeed;
  int32_t threadFlag428;         // set to 1 by the thread sheet
  int32_t springPasses;
  int32_t threadFlag436;         // set to 0 by the thread sheet
  int32_t reserved440[2];
  double threadPitch;
  double threadTipAngle;
  double threadMajorDiameter;
  double threadMinorDiameter;
  double threadDepth;
  double threadLength;
  double threadTaperAngle;
  double threadPullOut;
  double threadFirstDepth;
  double threadZClearance;
  double threadXClearance;
  double threadFinishAllowance;
  double threadMinDepth;
  double reserved552[4];
  double partOffZ;
  double reserved592;
  int32_t dwellMode;             // 0 none, 1 dwellTime seconds, 2 dwellRevolutions turns
  int32_t reserved604;
  double dwellTime;
  double dwellRevolutions;
  double reserved624;
  double peckRetract;
  double reserved640[36];
};

static_assert(sizeof(EntryExitMove) == 24 && sizeof(EntryExitMoves) == 96, "entry and exit move images");
static_assert(sizeof(TurnEngRetParams) == 312, "TurnEngRetParams is a 312-byte image");
static_assert(offsetof(TurnEngRetParams, outerMoves) == 24 && offsetof(TurnEngRetParams, faceMoves) == 120 &&
                  offsetof(TurnEngRetParams, innerMoves) == 216,
              "move blocks of TurnEngRetParams");
static_assert(sizeof(TurnCutParams) == 928, "TurnCutParams is a 928-byte image");
static_assert(offsetof(TurnCutParams, tolerance) == 8 &&
                  offsetof(TurnCutParams, stockAllowance) == 16 &&
                  offsetof(TurnCutParams, stockAllowance2) == 24,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, compensation) == 32 &&
                  offsetof(TurnCutParams, cutPattern) == 36 &&
                  offsetof(TurnCutParams, zigZag) == 48,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, approachType) == 52 &&
                  offsetof(TurnCutParams, cutDirection) == 64 &&
                  offsetof(TurnCutParams, useContainment) == 84,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, containZ1) == 88 &&
                  offsetof(TurnCutParams, containX1) == 96 &&
                  offsetof(TurnCutParams, containZ2) == 104,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, containX2) == 112 &&
                  offsetof(TurnCutParams, snapEndZ) == 120 &&
                  offsetof(TurnCutParams, snapEndX) == 128,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, grooveOverlap) == 192 &&
                  offsetof(TurnCutParams, grooveTolerance) == 200 &&
                  offsetof(TurnCutParams, grooveAllowance) == 208,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, grooveAllowance2) == 216 &&
                  offsetof(TurnCutParams, multiplePasses) == 224 &&
                  offsetof(TurnCutParams, topOfCutMode) == 228,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, topOfCut) == 232 &&
                  offsetof(TurnCutParams, totalDepthMode) == 240 &&
                  offsetof(TurnCutParams, totalDepth) == 248,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, depthPerCutMode) == 272 &&
                  offsetof(TurnCutParams, numberOfPasses) == 276 &&
                  offsetof(TurnCutParams, depthPerCut) == 280,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, linearPatternOption) == 304 &&
                  offsetof(TurnCutParams, grooveStepOverMode) == 328 &&
                  offsetof(TurnCutParams, passCount) == 332,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, grooveStepPercent) == 336 &&
                  offsetof(TurnCutParams, finishTotalDepth) == 344 &&
                  offsetof(TurnCutParams, finishDepthPerCut) == 352,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, grooveTotalWidth) == 360 &&
                  offsetof(TurnCutParams, grooveStepPerCut) == 368 &&
                  offsetof(TurnCutParams, grooveFirstPlunge) == 376,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, grooveNextPlunge) == 384 &&
                  offsetof(TurnCutParams, stubRadius) == 392 &&
                  offsetof(TurnCutParams, threadCycle) == 404,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadHand) == 408 &&
                  offsetof(TurnCutParams, threadDepthMode) == 416 &&
                  offsetof(TurnCutParams, threadFlag420) == 420,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadInfeed) == 424 &&
                  offsetof(TurnCutParams, threadFlag428) == 428 &&
                  offsetof(TurnCutParams, springPasses) == 432,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadFlag436) == 436 &&
                  offsetof(TurnCutParams, threadPitch) == 448 &&
                  offsetof(TurnCutParams, threadTipAngle) == 456,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadMajorDiameter) == 464 &&
                  offsetof(TurnCutParams, threadMinorDiameter) == 472 &&
                  offsetof(TurnCutParams, threadDepth) == 480,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadLength) == 488 &&
                  offsetof(TurnCutParams, threadTaperAngle) == 496 &&
                  offsetof(TurnCutParams, threadPullOut) == 504,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadFirstDepth) == 512 &&
                  offsetof(TurnCutParams, threadZClearance) == 520 &&
                  offsetof(TurnCutParams, threadXClearance) == 528,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, threadFinishAllowance) == 536 &&
                  offsetof(TurnCutParams, threadMinDepth) == 544 &&
                  offsetof(TurnCutParams, partOffZ) == 584,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, dwellMode) == 600 &&
                  offsetof(TurnCutParams, dwellTime) == 608 &&
                  offsetof(TurnCutParams, dwellRevolutions) == 616,
              "TurnCutParams field offsets");
static_assert(offsetof(TurnCutParams, peckRetract) == 632,
              "TurnCutParams field offsets");

// The driver types with their log lines.
enum : int {
  TPATH_DRIVER_ROUGHING = 104,
  TPATH_DRIVER_FINISHING = 105,
  TPATH_DRIVER_GROOVE_ROUGHING = 106,
  TPATH_DRIVER_PARTING_OFF = 107,
  TPATH_DRIVER_THREADING = 108,
  TPATH_DRIVER_GROOVE_FINISHING = 109,
  TPATH_DRIVER_FOLLOW_CURVE = 201,
};

// The message the application shows for a turning status (-810 to -701); null outside that range.
const char *TPathGetErrorMessage(int status);

// 0 when the four lengths of the approach type's move block are 0 or more and, with cutTransfer
// 1, skimClearance is 0 or more; else -702 (also for a null block or an unknown approach type).
int TPathCheckEntryExitParams(int approachType, const TurnEngRetParams *engRet);

// The first or last log line of a driver type ("" for a type that is not a lathe driver).
const char *TPathGetLogLine(int driverType, int last);
// Writes the driver's first log line; every driver calls it before any check.
void TPathBeginDriver(int driverType);
// The end every driver reaches on every path: empties `cls` when the status is not 0, leaves the
// busy state, writes the last log line and returns the status.
int TPathEndDriver(int driverType, int status, ClsList *cls);
// -2 unless the list holds the MOTION/START post word after which the passes go.
int TPathCheckMotionStart(const ClsList *cls);

// Turn Roughing (operation type 104): removes the material between the first stock profile and
// the part profile in passes one depth of cut apart (linear or offset cuts), within the optional
// containment, and writes them with their entry and exit moves and the start and end moves into
// `cls`. The inputs are read, never changed. 0; -9 for a null argument (`stock` may be null);
// -48 without a part profile; -708 without a stock profile; -33, -49, -703, -709, -702, -711,
// -47, -1 (no region to machine), -7, and the statuses of the profile and clearance steps. A
// region whose passes cannot be built is left out with a log line and a warning to the user.
int TPathTurnRoughing(const Stock *stock, const TurnTool *tool, const TurnCutParams *cut, const TurnEngRetParams *engRet,
                      const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                      const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                      ClsList *cls);

// ---------------------------------------------------------------------------------------------
// Finishing and follow curve

// The passes that divide `total` into steps of `perCut`: 1 pass and step 0 without multiple
// passes; otherwise ceil((total - |tolerance|) / perCut) + 1 (a rest within the tolerance adds no
// pass). -2 for null outputs; TURN_ERR_BAD_CUT_DEPTH for a step not above 1e-14 or too many passes.
int TPathDividePasses(bool multiplePasses, double total, double perCut, double tolerance, int *passCount,
                      double *step);

// Passes of a multi-pass finish: the step count over the total depth, counted so that a rest
// within `tolerance` adds no pass, plus the pass on the profile; 1 pass and step 0 without
// multiple passes. -703 when multiple passes are on with a step not above 1e-14 or a count that
// does not fit an int.
int TPathFinishPassCount(const TurnCutParams *cut, double tolerance, int *passCount, double *step);

// Turn Finishing (operation type 105): passes along the part profile at the stock allowance,
// optionally only between the start and end points, one or several depth steps apart. Writes
// back the start point moved onto the profile, snapEndZ/snapEndX and passCount. 0; -9 for a null
// argument (`stock` may be null); -48 without a part profile; -702, -49, -703, -709, -33; -1 when
// nothing of the profile lies between start and end; -20 when the user aborts; -7.
int TPathTurnFinishing(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                       const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                       const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                       ClsList *cls);

// Turn Follow Curve (operation type 201): the tool drives along the selected curve as it is, or
// in several passes one step apart away from the material side (the farthest first), optionally
// zig-zag and between the start and end points. Writes back the start point, snapEndZ/snapEndX
// and passCount. 0; -9, -48, -703, -702, -709; -1 when nothing lies between start and end; -7.
int TPathTurnFollowCurve(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                         const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                         const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                         ClsList *cls);

struct PassRecord;
// The passes of follow curve in a new pass record: one nest node whose one group holds them
// (the curve itself, its copies farthest first, or with zig-zag all of them joined into one
// pass). Stores passCount. The curve list (its first trace is the curve) is read, never changed;
// the record owns copies. -9 for a null cut or tool; -48 without a curve; -703; -7.
int TPathFollowCurvePasses(TraceList curves, const TurnTool *tool, TurnCutParams *cut, PassRecord **out);

// ---------------------------------------------------------------------------------------------
// Parting off

// Turn Parting Off (operation type 107): one radial cut at partOffZ from the top of the part
// profile down to stubRadius, in one plunge or in pecks with a retract after each, the last peck
// ending on the stub radius. Changes in `cut`: pecking off for a peck distance not above 1e-6,
// peckRetract set to the peck distance when not above 1e-6, approachType set to 0. 0; -9, -48
// (no part profile, or the stub radius reaches the start of the cut), -702, -33, -801 (the stub
// radius reaches the clearance level), -7.
int TPathTurnPartingOff(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                        const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                        const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                        ClsList *cls);

// ---------------------------------------------------------------------------------------------
// Threading
//
// Threading writes the thread's data as one CYCLE post word for the post-processor, then the
// moves of every pass: engage to the pass depth, the cut along the thread, retract to the
// clearance radius and transfer back to the start. Depth lists are rings of PassRecord whose `z`
// holds the depth of a pass (freed with taftraceFreePassList).

// Turn Threading (operation type 108) between the start point (containZ1, containX1), which must
// lie on the part profile, and the end point (containZ2, containX2). Copies the tool's tipAngle
// into threadTipAngle. 0; -9, -48, -709, -702 from the checks; -33; -701 when the start point is
// off the profile; -810; -23; -7.
int TPathTurnThreading(const Stock *stock, const TurnTool *tool, TurnCutParams *cut, const TurnEngRetParams *engRet,
                       const MopFeeds *feeds, const ClearancePlane *odClearance, const ClearancePlane *idClearance,
                       const ClearancePlane *faceClearance, TraceList partRegions, TraceList stockProfiles,
                       ClsList *cls);

// Appends the pass depths to *depths: `first`, then steps of `first` (mode 0) or growing steps,
// the n-th step first x sqrt n (other modes), while the depth reaches no further than `total`
// (compared within the machining tolerance; a depth within it is `total` itself); one depth
// `total` when `first` reaches it. -23 for a first depth not above 1e-14 or too many passes to
// list; -7 (the depths made so far stay on the list).
int TPathMakeThreadDepths(int mode, double total, double first, BsList *depths);

// Builds the depths (one more at threadDepth when they stop short of it by more than `tolerance`
// and no spring passes follow) and writes them with the writer of threadCycle (2 single block,
// 1 box cycle, 0 automatic; another value writes nothing). -9 for a null argument, -48 for an
// empty part list; the statuses of the depths and the writers.
int TPathWriteThreadPasses(double tolerance, double clearance, const TurnTool *tool, const TurnCutParams *cut,
                           const TurnEngRetParams *engRet, const MopFeeds *feeds, const ClearancePlane *odClearance,
                           const ClearancePlane *idClearance, const ClearancePlane *faceClearance,
                           TraceList partList, ClsList *cls);

// The piece of *profile between the containment's start and end points, which are moved onto the
// profile and written back (the start into containZ1/X1, the end into snapEndZ/X); it replaces
// *profile. *backwards when the start lies after the end along the profile: the piece then runs
// from the start back to the end, or, with `forwardOnly`, forwards from the end to the start.
// first/second (may be null): the piece's first and last point. -1 when no piece remains; failures
// of locating the points.
int TPathTakeContainedPiece(bool forwardOnly, TurnCutParams *cut, Trace **profile, bool *backwards, Point3 *first,
                            Point3 *second);

// The three writers: the CYCLE/THREAD post word of their form, then the passes at the depths of
// the list and springPasses more at threadDepth; single block and box cycle bracket every cut by
// CYCLE/ON and CYCLE/OFF and end with CYCLE/THREAD,END, automatic writes CYCLE/ON after the first
// transfer and CYCLE/OFF after the last pass. The hand word is RIGHT for a right-hand thread
// (threadHand -1, or any value but 1) and LEFT for 1. -810 for a thread length, distance from
// start to end or axial length under 1e-6; -9 for a null argument; failures of the appends.
int TPathWriteThreadSingleBlock(const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds, BsList depths,
                                ClsList *cls);
int TPathWriteThreadBoxCycle(const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds, BsList depths,
                             ClsList *cls);
int TPathWriteThreadAutomatic(const TurnTool *tool, const TurnCutParams *cut, const MopFeeds *feeds, BsList depths,
                              ClsList *cls);
