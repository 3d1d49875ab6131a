#pragma once
// CL record processing: one CL file from first to last statement. The file is read into a record
// list, a first pass collects what must be known before any output (stock box, part number and
// name, the order of the tools, the tool-change point), the moves are optionally transformed and
// subdivided, the start-up macro is written, and then the records are taken off the head of the
// list one by one, echoed into the list file and handed to the handler of their type.
//
// Record types are dispatched through a table of handlers (PostRecordHandler): moves and feeds,
// arcs, helices and spirals, rotary axes, cycles and post words each have their own.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ElemArray;
struct Point3;
struct PostClsList;
struct PostClsPoint;
struct PostClsPostWord;
struct PostClsRecord;
struct PostClsStockBox;
struct PostDefinition;
struct PostVarTable;
struct Ring;
struct SafeWriter;

// The state of one CL file, zero-filled at the start of each file.
struct ClFileState {
  char partNumber[1024];    // minor text of the last PARTNO
  char partName[1024];      // minor text of the last PARTNM
  ElemArray *toolNumbers;   // int32 tool numbers in LOADTL order (capacity 25, grow-by 25)
  int32_t firstToolSeen;
  double zScale;            // ZQPOST_ZSCALEFACTOR, 1 when unset
  int32_t angleModal;       // ZQPOST_ANGLE_MODAL, 0 when unset
  int32_t notFirstMove;     // 1 once the first GOTO was handled
  int32_t moveFlags;        // 2: a HELIX precedes the next CIRCLE; 4: a SPIRAL does
  int32_t cycleActive;      // set by the cycle handler
  int32_t xyOnly;           // 1 after the cycle look-ahead merged the next hole
  int32_t angleUnchanged;   // set by the tool-axis handler
  int32_t recordNumber;     // printed in front of each record echoed in the list file
  int32_t statement;        // number of the record being handled, from 0, list file or not
  int32_t havePoint;        // 1 once a GOTO gave lastPoint
  double lastPoint[3];      // the last GOTO's point, as the CL file gives it
  int32_t linearArc;        // 1: the last CIRCLE has no arc block and goes out as straight moves
  double arc[7];            // that CIRCLE: centre, axis, radius
  int32_t arcFlags;         // the move flags it came with
  int32_t arcStatement;     // its record number
  double helix[2];          // lead and total depth of the last HELIX
  double arcTolerance;      // chord tolerance of such arcs, in CL units
  int32_t polarXY;          // 1 when the motion blocks give X and Y as polar length and angle
};

// Statements of the CL files that could not be posted (the NC program lacks them).
struct PostUnposted {
  int32_t count = 0;
  std::vector<std::string> named;   // the first kPostUnpostedNamed of them, each with its reason
};
inline constexpr size_t kPostUnpostedNamed = 20;

// What a record handler works with.
struct PostClContext {
  ClFileState *state;
  PostClsList *list;        // the records not yet handled; handlers may take more off its head
  PostDefinition *post;
  PostVarTable *table;
  SafeWriter *nc;
  FILE *listFile;           // null when there is no list file
  PostUnposted *unposted;   // null when nobody asks
};

// Handles one record taken off the list (already numbered in the list file; the handler echoes
// it). 0, or -7 when memory ran out (the file's processing stops).
typedef int (*PostRecordHandler)(PostClContext *context, PostClsRecord *record);

// 1 when the file was processed, 0 when it cannot be read (the list file says so), -7 when memory
// ran out on the way. Statements that cannot be posted are counted and named in *unposted (may be
// null) and warned in the list file.
int postProcessClFile(const char *path, PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                      PostUnposted *unposted = nullptr);

// The tool-change macro when a new tool is pending; the number of blocks written.
int postWriteToolChange(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
// The coolant code waiting for immediate output. 1.
int postWriteCoolantNow(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
// The pending comment. 1.
int postWriteComment(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
// CUTCOM/LEFT, RIGHT or anything else (off): the compensation macro, never numbered. 0.
int postCutterCompensation(const PostClsPostWord *word, const PostDefinition *post, PostVarTable *table,
                           SafeWriter *nc, FILE *listFile);
// [STOCK_MIN_a], [STOCK_MAX_a], [STOCK_LENGTH_a] from a STKBOX box.
void postSetStock(const PostClsStockBox *box, const PostDefinition *post);
// [TOOL_CHG_PT_a] from a TLCHPT point.
void postSetToolChangePoint(const PostClsPoint *point, const PostDefinition *post);

// Subdivides the straight moves of the list that sweep around the Z axis so that no piece leaves
// its chord by more than the tolerance; the list keeps its order. 0, or -7 (the list then holds
// every record it held, some moves not subdivided).
int postLinearizeSweeps(double tolerance, PostClsList *list);
// The points from a to b (b last, a not included) that split the move; *out is a new Ring of
// Point3 that the caller frees. 0, -2, or -7.
int postSplitSegment(double tolerance, const Point3 *a, const Point3 *b, Ring **out);
// Appends the points from p towards q, one chord of sagitta `tolerance` apart at the distance of
// each from the Z axis. 0 or -7.
int postSplitBySagitta(double tolerance, const Point3 *p, const Point3 *q, Ring *points);

// LINTOL values below this are raised to it.
inline constexpr double kPostMinLintol = 1e-5;
// Without LINTOL, arcs that have no block go out as chords within the definition's resolution,
// at most this far (CL units) from the arc: well inside a finishing allowance.
inline constexpr double kPostArcTolerance = 0.01;
// An arc goes out as at most this many straight moves, whatever the tolerance.
inline constexpr double kPostMaxArcPieces = 100000.0;
