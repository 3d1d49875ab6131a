#pragma once
// Cutter-location lists: the toolpath of one operation as a header and a circular list of
// records in machining order (moves, arcs, motion and feed changes, post words, cycles, table
// moves, dwells). Arc records hold only their circle; an arc starts at the point record just
// before it, ends at the point record just after it and runs counter-clockwise about its axis
// (equal start and end: a full circle). A point p of a list lies at origin + M^T p in the world,
// M being the row-major `matrix`.
//
// "Append" puts a record at the tail; "insert" puts it right after the record *cur and then sets
// *cur to the new record, so that a run of inserts stays in order. Removed and cleared nodes wait
// on the list's spare ring and come back zeroed.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"

struct ClsArcFitParams;
struct MachineDef;
struct RotateTableParams;

enum ClsRecordType : int32_t {
  CLS_RAPID = 1,
  CLS_FEDRAT = 2,
  CLS_GOTO = 3,
  CLS_CIRCLE = 4,
  CLS_FEED_KIND = 5,
  CLS_POST_WORD = 6,
  CLS_CYCLE = 7,
  CLS_MOTION = 8,
  CLS_ROTABL = 9,
  CLS_GOTO_AXIS = 10,
  CLS_HELIX = 11,
  CLS_SPIRAL = 12,
  CLS_TURN_CYCLE = 13,
  CLS_DWELL = 14,
  CLS_TURN_THREAD = 15,
};

// The kind of a move, held by CLS_MOTION records. 111 and 116 are unnamed engage and retract
// variants.
enum MotionType : int32_t {
  MOTION_PLUNGE = 96,
  MOTION_APPROACH = 97,
  MOTION_ENGAGE = 98,
  MOTION_DEPART = 99,
  MOTION_TRANSFER = 100,
  MOTION_CUT = 101,
  MOTION_CUT_TRANSITION = 102,
  MOTION_APPROACH_104 = 104,
  MOTION_APPROACH_105 = 105,
  MOTION_VERTICAL_ENGAGE = 106,
  MOTION_PATHRAMP_ENGAGE = 107,
  MOTION_LINEARRAMP_ENGAGE = 108,
  MOTION_HELIXRAMP_ENGAGE = 109,
  MOTION_HEXTENSION_ENGAGE = 110,
  MOTION_ENGAGE_111 = 111,
  MOTION_HRADIAL_ENGAGE = 112,
  MOTION_RAMP_ENGAGE = 113,
  MOTION_RADIAL_ENGAGE = 114,
  MOTION_RETRACT = 115,
  MOTION_RETRACT_116 = 116,
  MOTION_HRADIAL_RETRACT = 117,
  MOTION_DEPARTURE_118 = 118,
  MOTION_DEPARTURE_119 = 119,
  MOTION_ZLEVEL = 201,
  MOTION_TURN_APPROACH = 300,
  MOTION_TURN_ENGAGE = 301,
  MOTION_TURN_RETRACT = 302,
  MOTION_TURN_DEPART = 303,
};

// Selects the feed of a move, its display colour and its name.
enum FeedKind : int32_t {
  FEED_CUT = 1,
  FEED_INI_ENGAGE = 2,
  FEED_FIN_RETRACT = 3,
  FEED_ENGAGE = 4,
  FEED_TRANSFER = 5,
  FEED_RETRACT = 6,
  FEED_APPROACH = 7,
  FEED_PLUNGE = 8,
  FEED_DEPART = 9,
};

// Payloads by record type. "reserved" fields are zero.
struct ClsFedrat {             // CLS_FEDRAT
  double feed;
  int32_t feedFlag;
  char unitWord[12];
};

struct ClsGoto {               // CLS_GOTO
  double x, y, z;
  double reserved;
};

struct ClsCircle {             // CLS_CIRCLE
  double centre[3];
  double axis[3];              // normal of the arc plane, any length
  double radius;
  double reserved;
};

struct ClsFeedKindMark {       // CLS_FEED_KIND: word "COLOR" with a colour code
  char word[32];
  int32_t code;
  char reserved[12];
};

struct ClsPostWord {           // CLS_POST_WORD
  char major[32];
  char minor[1024];
};

struct ClsCycle {              // CLS_CYCLE
  int32_t kind;
  int32_t variant;
  int32_t tapVariant;
  int32_t reserved;
  double depth;
  double pitch;
  double cycleValue;
  double clearance;
  double peck;
  double dwell;
  double orient;
};

struct ClsRotabl {             // CLS_ROTABL
  int32_t axis;                // 0 A, 1 B, 2 C
  int32_t reserved;
  double centre[3];
  int32_t absolute;
  int32_t clockwise;
  double angle;                // degrees
};

struct ClsGotoAxis {           // CLS_GOTO_AXIS: position first, as in ClsGoto
  double x, y, z;
  double reserved;
  double i, j, k;
};

struct ClsHelix {              // CLS_HELIX
  double helixA, helixB;
};

struct ClsSpiral {             // CLS_SPIRAL
  double spiralA, spiralB;
};

struct ClsTurnCycle {          // CLS_TURN_CYCLE: 19 doubles' size
  ClsCycle cycle;
  double more[10];
};

struct ClsDwell {              // CLS_DWELL
  double seconds;
  double reserved;
};

struct ClsTurnThread {         // CLS_TURN_THREAD: 23 doubles' size
  ClsCycle cycle;
  double more[14];
};

// One record. CLS_RAPID has no payload; CLS_MOTION holds its MotionType in `motion` instead.
struct ClsRecord {
  ClsRecord *next;
  ClsRecord *prev;
  int32_t type;                // ClsRecordType
  union {
    void *payload;
    int32_t motion;
  };
  int32_t mark;                // 0 when new; the toolpath editor's flags
};

struct ClsList {
  int32_t stamp;
  int32_t flags;
  char name[256];
  char toolName[32];
  double toolRadius;
  double toolCornerRadius;
  double toolFluteLength;
  double toolTaperAngle;
  double toolTipAngle;
  double toolPitch;
  double origin[3];
  double matrix[9];
  BsList records;              // ClsRecord head, null when empty
  BsList spare;                // recycled nodes
};

// Lifecycle.
int clsCreate(ClsList **list);                                  // new list, or clears an existing one; new stamp
int clsClear(ClsList *list);                                    // records to spare, header kept
int clsFree(ClsList **list);
// Into an existing list the source's stamp and flags are kept; into a null pointer a new list
// gets a new stamp. A failure frees a new list and leaves an existing one with what was copied.
int clsCopy(const ClsList *source, ClsList **destination);

// Records. An allocated record is on no list; a null list only means no spare node to reuse.
int clsAllocRecord(int type, ClsList *list, ClsRecord **out);   // -2 for an unknown type
// Bytes of the payload block of a record type (0: none, the record holds its word); -2 for an
// unknown type.
int clsPayloadBytes(int type, size_t *size);
// A record on no list goes to spare (freed when the list is null); a null record is accepted.
int clsRecycleRecord(ClsList *list, ClsRecord **record);
int clsCopyRecord(const ClsRecord *source, ClsRecord *destination);
int clsDupRecord(const ClsRecord *source, ClsList *list, ClsRecord **out);

// Append and insert. Inserts give -9 without a current record. The point inserters drop a point
// within 1e-14 of the point record at or before the current record (0, current unchanged).
int clsAddMotion(int motionType, ClsList *list);
int clsAddMotionForFeedKind(int feedKind, ClsList *list);
int clsInsertMotion(int motionType, ClsList *list, ClsRecord **cur);
int clsInsertMotionForFeedKind(int feedKind, ClsList *list, ClsRecord **cur);
int clsAddPoint(const Point3 *point, ClsList *list);
int clsInsertPoint(const Point3 *point, ClsList *list, ClsRecord **cur);
int clsAddPointWithAxis(const Point3 *point, const Point3 *axis, ClsList *list);
int clsInsertPointWithAxis(const Point3 *point, const Point3 *axis, ClsList *list, ClsRecord **cur);
int clsAddMove(int feedKind, const Point3 *point, ClsList *list);
int clsInsertMove(int feedKind, const Point3 *point, ClsList *list, ClsRecord **cur);
int clsAddMoveWithAxis(int feedKind, const Point3 *point, const Point3 *axis, ClsList *list);
int clsInsertMoveWithAxis(int feedKind, const Point3 *point, const Point3 *axis, ClsList *list, ClsRecord **cur);
int clsAddPostWord(const char *major, const char *minor, ClsList *list);
int clsInsertPostWord(const char *major, const char *minor, ClsList *list, ClsRecord **cur);
// Post-word payloads made by the adders, the readers and clsSetPostWordRecord end with the minor
// text's terminator (a post word costs what it holds); only clsAllocRecord gives the whole field.
// clsSetPostWord writes the whole field, so it takes only such a full payload.
int clsSetPostWord(ClsPostWord *payload, const char *major, const char *minor);   // texts cut to fit
// Gives a post-word record a new payload sized for the texts (cut to fit); the old one is freed.
// -2 for a null record or one of another type, -7 without memory (the record is unchanged).
int clsSetPostWordRecord(ClsRecord *record, const char *major, const char *minor);
// Shrinks a post-word record's payload to end with the minor text's terminator (a text filling
// its field is cut to leave room for it). 0 also when there is nothing to shrink.
int clsFitPostWord(ClsRecord *record);
int clsAddArc(const Point3 *centre, const Point3 *axis, double radius, ClsList *list);
int clsAddArcThroughPoints(const Point3 *start, const Point3 *middle, const Point3 *end, ClsList *list);
// The full circle through the three points as arc, opposite point, arc; the caller appends the
// closing point.
int clsAddArcAndEndPoint(const Point3 *start, const Point3 *middle, const Point3 *end, ClsList *list);
int clsAddHelix(double a, double b, ClsList *list);
int clsAddSpiral(double a, double b, ClsList *list);
// Absolute table rotation by the operation's angle; its direction flag becomes `clockwise`.
int clsAddRotaryTable(int axis, const Point3 *centre, const RotateTableParams *params, ClsList *list);
int clsAddCycle(int kind, int variant, int tapVariant, double depth, double pitch, double cycleValue, double clearance,
                double peck, double dwell, double orient, ClsList *list);
int clsAddDwell(double seconds, ClsList *list);

// The circle through three points: world centre, unit axis (start -> middle -> end runs
// counter-clockwise about it) and radius; -12 for collinear points.
int clsArcFromThreePoints(const Point3 *start, const Point3 *middle, const Point3 *end, Point3 *centre, Point3 *axis,
                          double *radius);

// Unlinks `first` through `last` and puts them on spare; *before becomes the record before
// `first` (null when `first` was the head). When `last` is not met walking from `first` to the
// tail nothing is removed, *before is null and the result is -2.
int clsRemoveRange(ClsRecord *first, ClsRecord *last, ClsList *list, ClsRecord **before);

// Finders: null (or -1) for a null or empty list. None wraps past the tail.
ClsRecord *clsFindPostWord(const ClsList *list, ClsRecord *start, const char *major);
ClsRecord *clsFindFirstPoint(const ClsList *list);
ClsRecord *clsFindLastPoint(const ClsList *list);
ClsRecord *clsFindLastFeedOrRapid(const ClsList *list);
ClsRecord *clsFindPrevPoint(const ClsList *list, ClsRecord *record);
ClsRecord *clsFindMotionStart(const ClsList *list);
ClsRecord *clsFindBeforeMotionStart(const ClsList *list);
// Walking back from the record (or the tail): 5 at a rapid, 1 at a feed rate, else -1.
int clsFeedKindBefore(const ClsList *list, ClsRecord *record);
int clsFeedKindAtEnd(const ClsList *list);

// Motion-type and feed-kind vocabulary. Name buffers hold at least 32 characters.
void clsInitMotionNames();
int clsGetMotionColor(int feedKind);
void clsGetMotionName(int feedKind, char *text);
int clsGetMotionTypeName(int motionType, char *text);          // 1 named, 0 "UNKNOWN"
int clsMotionTypeToFeedKind(int motionType);                    // -1: no feed change
int clsFeedKindToMotionType(int feedKind);
int clsMotionTypeFromPointCode(int pointCode, int *motionType); // always 1
int clsColorCodeToFeedKind(int colorCode);

// Arcs as points. Start and end are copied as given; inner points lie in the centre's plane.
// Arcs whose sweep is 0 are full circles.
// Chords within the tolerance (at least 3); a tolerance too small for the radius falls back to
// the machining tolerance, and -33 when that is still too fine. `points` is emptied first.
int clsDivideArc(double tolerance, const ClsCircle *arc, const Point3 *start, const Point3 *end, ElemArray *points);
// Always 101 points; creates the array when *points is null.
int clsArcToPoints(const ClsCircle *arc, const Point3 *start, const Point3 *end, int *count, ElemArray **points);
// The point halfway along an arc record; -2 unless both neighbours are point records.
int clsGetArcMidPoint(const ClsRecord *arcRecord, Point3 *middle);

// Whole-list queries. Direction: 0, -2 for a null or empty list, -19 when no two consecutive
// points are more than 1e-14 apart. `payload` receives the point record's payload.
int clsGetStartDirection(const ClsList *list, void **payload, Point3 *point, Point3 *direction);
int clsGetEndDirection(const ClsList *list, void **payload, Point3 *point, Point3 *direction);
// Box of every move in world coordinates, arcs by 101 points each.
int clsGetBox(const ClsList *list, BBox *box);
// Next Z level after *cursor (from the head when null): 1 with the level's MOTION 201 record, the
// feed kind in force there, *cursor on the level's last record and the lowest cutting z (for a
// fourth-axis operation also the nearest distance of axis points to the first rotary axis;
// -DBL_MAX without cutting points); 0 when there is none.
int clsNextZLevel(int mopType, const MachineDef *machine, const ClsList *list, void *unused, ClsRecord **zRecord,
                  int *feedKind, ClsRecord **cursor, double *z);
// Next retract ... engage link between two passes from *cursor (the head when null): 1 with the
// retract and engage point records, points and directions; 0 when none is left.
int clsFindNextLink(const ClsList *list, void **retractPayload, Point3 *retractPoint, Point3 *retractDirection,
                    void **engagePayload, Point3 *engagePoint, Point3 *engageDirection, ClsRecord **cursor,
                    ClsRecord **retractRecord, ClsRecord **engageRecord);

// Bulk edits.
// Arcs become point runs within the tolerance, except arcs right after a helix or spiral record,
// at the head, or without a point record on both sides.
int clsLinearizeArcs(double tolerance, ClsList **list);
int clsRemoveDuplicateModes(ClsList *list);
int clsConvertColorRecords(ClsList *list);
// 0 inch, 1 millimetre; another value (-2) leaves the block untouched.
int clsGetArcFitDefaults(int metric, ClsArcFitParams *params);
