#pragma once
// The post-processor's CL reader: reads a CL text file into a list of records, one record for
// each statement it understands, a few list-level values (name, frame, rotary axis) and a
// post-word record for every other statement with arguments. The list is the post-processor's
// own; it is not the main program's ClsList.
//
// One line is one statement (LF, CR LF or a lone CR ends it). A statement that cannot be read
// (missing values, a number out of range, binary data, an over-long line) is skipped; when a
// report is given it is counted there as a warning and named in its list file.

#include <cstdint>
#include <cstdio>

#include "core/bslist.h"

// Record types. 8, 9 and 18 are not used.
enum PostClsRecordType : int32_t {
  PCLS_RAPID = 1,
  PCLS_FEDRAT = 2,
  PCLS_GOTO = 3,
  PCLS_CIRCLE = 4,
  PCLS_PAINT = 5,
  PCLS_POST_WORD = 6,
  PCLS_CYCLE = 7,
  PCLS_GOTO_AXIS = 10,
  PCLS_HELIX = 11,
  PCLS_SPIRAL = 12,
  PCLS_ROTABL = 13,
  PCLS_ROTHED = 14,
  PCLS_FEDSET = 15,
  PCLS_STKBOX = 16,
  PCLS_TLCHPT = 17,
  PCLS_THREAD = 19,
};

// Drill-family cycles.
enum CycleFamily : int32_t {
  CYCLE_OTHER = -1,
  CYCLE_DRILL = 100,
  CYCLE_TAP = 110,
  CYCLE_BORE = 120,
  CYCLE_BACK_BORE = 130,
};

// FEDSET kinds.
enum PostClsFeedKind : int32_t {
  PCLS_FEED_PLUNGE = 1,
  PCLS_FEED_APPROACH = 2,
  PCLS_FEED_ENGAGE = 3,
  PCLS_FEED_CUT = 4,
  PCLS_FEED_RETRACT = 5,
  PCLS_FEED_DEPART = 6,
  PCLS_FEED_TRANSFER = 7,
};

// One record: list links, type and its payload (zero-filled; none for RAPID). Records are cut
// from blocks the list owns and the payload may share the record's room: records are made and
// freed by the functions below only, and a record lives as long as its list.
struct PostClsRecord {
  void *next;
  void *prev;
  PostClsRecordType type;
  void *payload;
};

// The list header.
struct PostClsList {
  char name[256];         // set by TOOL
  char toolName[80];      // set by TOOL
  double origin[3];       // MSYS origin
  double matrix[9];       // MSYS axes, row-major: rows X, Y, Z
  BsList records;         // PostClsRecord, in file order
  BsList spare;           // recycled nodes, reused first
  double rotaryAxis[3];   // ROTAXS
  double rotaryCentre[3]; // ROTCTR
  void *store;            // the blocks the records are cut from, freed with the list
};

// Payloads.
struct PostClsFeedRate {   // 2 FEDRAT
  double feed;
  char units[12];
};

struct PostClsPoint {      // 3 GOTO, 17 TLCHPT
  double x, y, z;
};

struct PostClsCircle {     // 4 CIRCLE, HPARMS, SPARMS
  double x, y, z;          // centre
  double i, j, k;          // axis
  double radius;
};

struct PostClsPaint {      // 5 PAINT
  char word[32];           // always "COLOR"
  int32_t colour;
};

struct PostClsPostWord {   // 6 any other statement with arguments
  char major[32];
  char minor[1024];
};

struct PostClsCycle {      // 7 CYCLE (active 0 and all zero for CYCLE/OFF)
  int32_t active;
  double toolAngle;        // CSINK included angle, degrees
  double diameter;         // CSINK: 2 depth tan(toolAngle / 2)
  int32_t family;          // CycleFamily
  int32_t kind;            // -1 when none was recognised
  double depth;
  double pitch;            // TPI
  double feed;             // IPM
  double clearance;        // CLEAR
  double increment;        // INCR
  double dwell;            // DWELL
  double orientation;      // ORIENT
};

struct PostClsPointAxis {  // 10 GOTO with tool axis
  double x, y, z;
  double i, j, k;
};

struct PostClsHelix {      // 11 HELIX
  double lead;
  double depth;            // total depth
};

struct PostClsSpiral {     // 12 SPIRAL
  double first;
  double second;
};

struct PostClsRotary {     // 13 ROTABL, 14 rotary head
  char axis[8];
  char mode[8];
  double angle;
  char direction[8];
  double feed;
};

struct PostClsFeedSet {    // 15 FEDSET
  double value;
  int32_t kind;            // PostClsFeedKind
  char units[12];
};

struct PostClsStockBox {   // 16 STKBOX
  double minX, minY, minZ;
  double maxX, maxY, maxZ;
};

struct PostClsThread {     // 19 CYCLE/THREAD
  int32_t kind;            // 0 AUTOMATIC, 1 BOXCYCLE, 2 SINGLEBLOCK
  int32_t side;            // 0 OD, 1 other
  int32_t hand;            // 1 RIGHT, -1 other
  int32_t direction;       // 0 CCLW, 1 other
  int32_t infeedType;
  int32_t finishCuts;
  double pitch;
  double angle;
  double majorDiameter;
  double minorDiameter;
  double depth;
  double length;
  double taper;
  double firstDepth;
  double finishStock;
  double minDepth;
};

// Where the reader reports what it skipped or cut. Both members may be left zero.
struct PostClsReport {
  FILE *listFile;   // gets one line per warning; null: none written
  int32_t warnings; // raised by one per warning
};

// Reads an open text file into a new list. 0 with the list; -2 for a null file or out-parameter
// (list null); -7 when the header cannot be allocated (list null) or a record cannot, -18 on a
// read error of the file (for both the list holds what was read so far). `report` may be null.
int clsParsePostText(FILE *file, PostClsList **list, PostClsReport *report = nullptr);
// Opens the path, reads it and closes it: the list, or null when the file cannot be opened or
// the reader failed.
PostClsList *clsPostReadTextFile(const char *path, PostClsReport *report = nullptr);

// A node from the spare list or a new one, self-linked, with a zero-filled payload of the
// type's size. 0; -2 for an unknown type or no list/out; -7 without memory.
int clsPostAllocRecord(PostClsRecordType type, PostClsList *list, PostClsRecord **record);
// Frees the payload of a record taken off the list and keeps the node on the spare list;
// nulls the pointer. 0; -2 when there is no list or the record is still linked to others.
int clsPostRecycleRecord(PostClsList *list, PostClsRecord **record);
// Frees the payload of a record taken off the list for good: its node is not used again and goes
// with the list's store. Nulls the pointer. ST_OK; ST_BAD_ARGS when the record is still linked to
// others.
int clsPostDropRecord(PostClsRecord **record);
// True when the payload lies right behind the record (both cut from the list's store): dropping
// such a record frees nothing.
inline bool clsPostPayloadInline(const PostClsRecord *record) {
  return record->payload == reinterpret_cast<const char *>(record) + sizeof(PostClsRecord);
}
// Frees every record of both lists with its payload, then the header; nulls the pointer.
int clsPostFree(PostClsList **list);
// Maps points, tool axes and circles through the list's MSYS frame, then resets the frame to
// the identity. A null list does nothing.
int clsPostApplyMsys(PostClsList *list);

// Echo of a record into the list file as the statement it came from; nothing for a null file,
// nor for a null payload where the record has one.
void clsPostEchoRapid(const void *payload, FILE *listFile);
void clsPostEchoFedrat(const PostClsFeedRate *payload, FILE *listFile);
void clsPostEchoGoto(const PostClsPoint *payload, FILE *listFile);
void clsPostEchoCircle(const PostClsCircle *payload, FILE *listFile);
void clsPostEchoPaint(const PostClsPaint *payload, FILE *listFile);
void clsPostEchoPostWord(const PostClsPostWord *payload, FILE *listFile);
void clsPostEchoNone(const void *payload, FILE *listFile);
void clsPostEchoGotoAxis(const PostClsPointAxis *payload, FILE *listFile);
void clsPostEchoHelix(const PostClsHelix *payload, FILE *listFile);
void clsPostEchoSpiral(const PostClsSpiral *payload, FILE *listFile);
void clsPostEchoRotabl(const PostClsRotary *payload, FILE *listFile);
void clsPostEchoRothed(const PostClsRotary *payload, FILE *listFile);
void clsPostEchoFedset(const PostClsFeedSet *payload, FILE *listFile);
void clsPostEchoStkbox(const PostClsStockBox *payload, FILE *listFile);
void clsPostEchoTlchpt(const PostClsPoint *payload, FILE *listFile);
void clsPostEchoThread(const PostClsThread *payload, FILE *listFile);
