#pragma once
// Machining operations: the operation record with its parameter blocks, type classes, creation,
// update, copy and freeing, change stamps and change detection, the set-up frame, the drawing of
// a turning containment and three small text routines.

#include <cstddef>
#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/ring.h"
#include "trace/trace.h"
#include "turning/TPath.h"

struct ClsList;
struct MachineDef;
struct StockSnapshot;
struct ToolRef;

enum MopType : int32_t {
  MOP_HORIZONTAL_ROUGHING = 1,
  MOP_PENCIL_TRACING = 2,
  MOP_PLUNGE_ROUGHING = 3,
  MOP_PARALLEL_FINISHING = 10,
  MOP_HORIZONTAL_FINISHING = 11,
  MOP_PLATEAU_MACHINING = 20,
  MOP_PARALLEL_HILL = 21,
  MOP_VALLEY_REMACHINING = 22,
  MOP_HORIZONTAL_HILL = 23,
  MOP_POCKETING_3D = 30,
  MOP_RADIAL_MACHINING = 31,
  MOP_SPIRAL_MACHINING = 32,
  MOP_CURVE_MACHINING = 33,
  MOP_POCKETING_2D = 34,
  MOP_PROFILING_2D = 35,
  MOP_FACING_2D = 36,
  MOP_BETWEEN_CURVES = 37,
  MOP_REMACHINING = 38,
  MOP_ENGRAVING = 40,
  MOP_HORIZONTAL_REROUGHING = 45,
  MOP_PLUNGE_REROUGHING = 46,
  MOP_HOLE_POCKETING = 50,
  MOP_THREAD_MILLING = 51,
  MOP_ADVANCED_POCKETING = 60,
  MOP_ADVANCED_PROFILING = 61,
  MOP_REVERSE_POST = 80,
  MOP_DRILLING = 100,
  MOP_ROTATE_TABLE = 101,
  MOP_FOURTH_AXIS_PARALLEL = 102,
  MOP_FOURTH_AXIS_ENGRAVING = 103,
  MOP_TURN_ROUGHING = 104,
  MOP_TURN_FINISHING = 105,
  MOP_TURN_GROOVE_ROUGHING = 106,
  MOP_TURN_PARTING_OFF = 107,
  MOP_TURN_THREADING = 108,
  MOP_TURN_GROOVE_FINISHING = 109,
  MOP_TAPPING = 110,
  MOP_TURN_DRILLING = 111,
  MOP_TURN_TAPPING = 112,
  MOP_TURN_BORING = 113,
  MOP_TURN_REVERSE_BORING = 114,
  MOP_BORING = 120,
  MOP_REVERSE_BORING = 130,
  MOP_MACHINING_COORDINATES = 150,
  MOP_TURN_MACHINE_ZERO = 151,
  MOP_TURN_FOLLOW_CURVE = 201,
};

int mopIsFourthAxis(int type);

// The class of a type, which decides the blocks an operation has.
enum MopClass : int32_t {
  MOP_CLASS_UNKNOWN = -1,
  MOP_CLASS_MILLING = 1,
  MOP_CLASS_DRILLING = 2,
  MOP_CLASS_SETUP = 3,
  MOP_CLASS_TURNING = 4,
  MOP_CLASS_TURN_DRILLING = 5,
};

// Bits of mopGetChangedInputs.
enum : int {
  MOP_CHANGED_TOOL = 0x01,
  MOP_CHANGED_CUT = 0x02,
  MOP_CHANGED_ENGRET = 0x04,
  MOP_CHANGED_CLEARANCE = 0x08,
  MOP_CHANGED_FEEDS = 0x10,
  MOP_CHANGED_REGIONS = 0x20,
  MOP_CHANGED_TOOLPATH = 0x40,
};

// Clearance control (56-byte image). Turning modes: 0 automatic, 1 part maximum + distance,
// 2 stock maximum + distance, 3 absolute.
struct ClearancePlane {
  int32_t stamp;
  int32_t mode;
  double value;
  double absolute;
  double partDistance;
  double stockDistance;
  double partMaximum;
  double stockMaximum;
};

// Feeds and spindle (560-byte image).
struct MopFeeds {
  int32_t stamp;
  int32_t reserved4;
  double surfaceSpeed;
  char surfaceSpeedText[32];
  double feedPerTooth;
  char feedPerToothText[32];
  double spindleSpeed;           // rpm
  double maxSpindleSpeed;        // rpm
  double plungeFeed;
  double approachFeed;
  double engageFeed;
  double cutFeed;
  double retractFeed;
  double departFeed;
  double transferFeed;
  int32_t rapidTransfer;         // transfer moves go out as RAPID
  int32_t constantSurfaceSpeed;  // SPINDL/...CSS instead of RPM
  int32_t feedPerRevolution;     // feeds in MMPR/IPR
  int32_t reserved172;
  double ratios[4];              // 1.25, 0.75, 0.75, 2.0 from the feeds database
  double furtherValue;
  char furtherText[32];
  double furtherValues[3];
  double reserved272[24];
  int32_t spindleDirection;      // nonzero: counter-clockwise
  int32_t reserved468[23];
};

// Hole-making cycle (112-byte image).
struct HoleCycleParams {
  int32_t stamp;
  int32_t cycleKind;             // 100 drill, 110 tap, 120 bore, 130 back bore; 111..114 on the lathe
  double depth;
  int32_t dwellMode;             // 0 off, 2 time, 3 revolutions
  int32_t reserved20;
  double dwellTime;
  int32_t dwellRevolutions;
  int32_t drillType;
  double counterSinkDiameter;
  double peckIncrement;
  int32_t addTipLength;
  int32_t tapType;
  int32_t tapDirection;
  int32_t boreType;
  double orientAngle;            // degrees
  int32_t orientOn;
  int32_t reserved84;
  double sortStartAngle;         // degrees
  int32_t sortOrder;             // 0 low to high, 1 high to low
  int32_t sortPattern;           // 1 zig, 0 zigzag
  int32_t sortOn;
  int32_t removeDuplicates;
};

// Hole-making engage and retract (24-byte image).
struct HoleEngRetParams {
  int32_t stamp;
  int32_t transferMode;          // 1 skim, other values the clearance plane
  double approachDistance;
  double skimDistance;
};

// Milling parameter blocks as stored (840 and 392 bytes); the milling pages and drivers give
// the words after the stamp their meaning.
struct MillCutParams {
  int32_t stamp;
  int32_t reserved4;
  unsigned char body[832];
};

struct MillEngRetParams {
  int32_t stamp;
  int32_t reserved4;
  unsigned char body[384];
};

struct RotateTableParams {
  int32_t stamp;
  int32_t direction;             // nonzero turns the table the negative way
  double angle;                  // degrees
};

// The blocks of a milling and of a turning operation, each held as one heap block.
struct MillParamsBlock {
  MillEngRetParams engRet;
  MillCutParams cut;
};

struct TurnParamsBlock {
  TurnEngRetParams engRet;
  TurnCutParams cut;
};

struct TurnClearances {
  ClearancePlane outer;
  ClearancePlane inner;
  ClearancePlane face;
};

// The machining regions of an operation: links (TraceListNodes) to curves the model holds. The
// list owns the links, not the curves.
struct MopRegionList {
  int32_t stamp;
  TraceList links;
};

struct Mop {
  int32_t stamp;
  char name[259];
  char partName[259];
  int32_t type;                  // MopType
  char notes[1025];
  ToolRef *tool;                 // not owned
  int32_t toolStamp;
  MillParamsBlock *millParams;   // class 1
  HoleCycleParams *holeCycle;    // classes 2, 5
  HoleEngRetParams *holeEngRet;  // classes 2, 5
  ClearancePlane *clearance;     // classes 1, 2, 5
  MopFeeds *feeds;               // classes 1, 2, 4, 5
  MopRegionList *regions;        // classes 1, 2, 4, 5
  TurnParamsBlock *turnParams;   // class 4
  TurnClearances *turnClearance; // class 4
  StockSnapshot *snapshot;       // owned, never null
  RotateTableParams *rotateTable;// type 101
  PlaneFrame *frame;             // types 150, 151
  ClsList *cls;                  // owned; null until a toolpath exists
  int32_t programmedPoint;
  char outputPath[257];
  char postName[33];
  ElemArray *userLevels;         // horizontal roughing: Z levels (doubles) of a batch job, owned;
                                 // null when none; not stored in part files
};

// The operations of a part in machining order: a Ring of Mop pointers, owning the operations.
typedef Ring MopList;

static_assert(sizeof(ClearancePlane) == 56, "ClearancePlane is a 56-byte image");
static_assert(sizeof(MopFeeds) == 560 && offsetof(MopFeeds, cutFeed) == 128 && offsetof(MopFeeds, rapidTransfer) == 160 &&
                  offsetof(MopFeeds, ratios) == 176 && offsetof(MopFeeds, furtherText) == 216 &&
                  offsetof(MopFeeds, furtherValues) == 248 && offsetof(MopFeeds, spindleDirection) == 464,
              "MopFeeds is a 560-byte image");
static_assert(sizeof(HoleCycleParams) == 112 && offsetof(HoleCycleParams, dwellTime) == 24 &&
                  offsetof(HoleCycleParams, peckIncrement) == 48 && offsetof(HoleCycleParams, orientAngle) == 72 &&
                  offsetof(HoleCycleParams, sortStartAngle) == 88 && offsetof(HoleCycleParams, removeDuplicates) == 108,
              "HoleCycleParams is a 112-byte image");
static_assert(sizeof(HoleEngRetParams) == 24, "HoleEngRetParams is a 24-byte image");
static_assert(sizeof(MillCutParams) == 840 && sizeof(MillEngRetParams) == 392, "milling block images");
static_assert(offsetof(MillParamsBlock, cut) == 392 && offsetof(TurnParamsBlock, cut) == 312,
              "the cut block follows the engage/retract block");

// Classes.
int mopGetClassOfType(int type);            // MopClass, -1 for an unknown code
int mopGetClass(const Mop *mop);            // -1 for a null operation

// Create (*out stays null until success) and update (create when *out is null). `regions` is the
// first link of a region list (null: none); the new links point to the same curves.
int mopCreateMill(int type, const char *name, ToolRef *tool, const MillCutParams *cut,
                  const MillEngRetParams *engRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out);
int mopCreateDrill(int type, const char *name, ToolRef *tool, const HoleCycleParams *holeCycle,
                   const HoleEngRetParams *holeEngRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                   const TraceListNode *regions, const ClsList *cls, Mop **out);
int mopCreateTurn(int type, const char *name, ToolRef *tool, const TurnCutParams *cut,
                  const TurnEngRetParams *engRet, const ClearancePlane *odClearance,
                  const ClearancePlane *idClearance, const ClearancePlane *faceClearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out);
int mopCreateRotateTable(int type, const char *name, const RotateTableParams *rotateTable, const ClsList *cls,
                         Mop **out);
int mopCreateCoordSystem(int type, const char *name, const PlaneFrame *frame, Mop **out);
int mopUpdateMill(int type, const char *name, ToolRef *tool, const MillCutParams *cut,
                  const MillEngRetParams *engRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out);
int mopUpdateDrill(int type, const char *name, ToolRef *tool, const HoleCycleParams *holeCycle,
                   const HoleEngRetParams *holeEngRet, const ClearancePlane *clearance, const MopFeeds *feeds,
                   const TraceListNode *regions, const ClsList *cls, Mop **out);
int mopUpdateTurn(int type, const char *name, ToolRef *tool, const TurnCutParams *cut,
                  const TurnEngRetParams *engRet, const ClearancePlane *odClearance,
                  const ClearancePlane *idClearance, const ClearancePlane *faceClearance, const MopFeeds *feeds,
                  const TraceListNode *regions, const ClsList *cls, Mop **out);
int mopUpdateRotateTable(int type, const char *name, const RotateTableParams *rotateTable, const ClsList *cls,
                         Mop **out);
int mopUpdateCoordSystem(int type, const char *name, const PlaneFrame *frame, Mop **out);
int mopCopy(const Mop *source, Mop **out);
int mopFree(Mop **mop);
int mopSetRegions(Mop *mop, const TraceListNode *first);

// Lists: a new empty list, appending an operation (the list takes it), freeing with every operation.
int mopListCreate(MopList **out);
int mopListAppend(Mop *mop, MopList *list);
int mopListFree(MopList **list);

// Stamps and change detection.
int mopRestamp(Mop *mop);
int mopListRestamp(MopList *list);
int mopGetChangedInputs(const Mop *mop);
int mopGetNewestInputStamp(const Mop *mop);
int mopListGetNewestStamp(const MopList *list);
int mopHasSnapshot(const Mop *mop);
int mopIsSnapshotStale(const Mop *mop);

// Set-up frame of types 101, 150 and 151; -2 for any other operation.
int mopGetSetupFrame(const MachineDef *machine, const Mop *mop, PlaneFrame *out);

// Draws the containment of a turning operation in the view.
void mopDrawTurnBoundary(const Mop *mop);

// Text routines. mopCopyUntilChar copies the text before the first `ch` into dst (cut to fit
// dstSize, always terminated) and returns 1; without `ch` in src dst is untouched and it returns 0.
int mopCopyUntilChar(const char *src, int ch, char *dst, size_t dstSize);
void mopStripNewline(char *s);   // removes every trailing CR and LF
void mopToUpper(char *s);        // letters to upper case, in place
