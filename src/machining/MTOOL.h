#pragma once
// Milling tool: the record of a rotating cutter (end mills flat, ball and corner radius, each also
// tapered; thread, face, dovetail and lollipop mills; user-defined tools), its geometric queries
// (cut width at a depth, radius at a height, height at a radius), enlarged copies, its outline
// (the half section in the XZ plane from the top on the axis down the outside to the tip) and its
// record in part files and tool libraries.

#include <cstdint>
#include <cstdio>

#include "core/bslist.h"
#include "trace/trace.h"

// Cutter kinds.
enum MillToolKind : int32_t {
  MTOOL_KIND_FROM_GEOMETRY = -1,  // create and refill only: a standard kind chosen from the values
  MTOOL_FLAT = 1,
  MTOOL_BALL = 2,
  MTOOL_CORNER_RADIUS = 3,
  MTOOL_TAPER_FLAT = 5,
  MTOOL_TAPER_BALL = 6,
  MTOOL_TAPER_CORNER_RADIUS = 7,
  MTOOL_THREAD_MILL = 8,
  MTOOL_FACE_MILL = 9,
  MTOOL_DOVETAIL = 10,
  MTOOL_LOLLIPOP = 11,
  MTOOL_USER_DEFINED = 12,
};

enum : int {
  MTOOL_ST_OFFSET_RADIUS = -101,     // an enlarged copy whose radius is gone
  MTOOL_RECORD_SIZE = 1831,          // bytes of a record (not kind 12) in the current layout
};

struct MillTool {
  int32_t stamp;
  char name[129];
  char userToolFile[1024];   // kind 12: the file the user outline came from
  int32_t userToolSource;    // kind 12: stored by the tool dialog with that file; memory only
  int32_t kind;              // MillToolKind
  double radius;
  double cornerRadius;       // = radius for a ball, 0 for a flat bottom
  double fluteLength;
  double length;
  double taperAngle;         // degrees
  double spareValue;         // stored only
  double zOffset;
  int32_t modeFlag;          // 2 for mode 0, else 1
  int32_t fluteCount;
  int32_t toolNumber;
  int32_t adjustRegister;
  int32_t cutcomRegister;
  int32_t materialIndex;
  char materialName[258];
  double topRadius;          // outline radius at the top of the flutes
  double profileRadius;      // radius at the tip from which the outline is built
  double cornerJoinRadius;   // tapered standard kinds: where the corner arc meets the taper
  double cornerJoinHeight;
  double taperHeight;        // fluteLength - cornerJoinHeight
  double taperTan, taperCos, taperSin;
  Trace *profile;            // the outline with its arcs as chords, owned
  Trace *exactProfile;       // the outline with its arcs (kind 12: the user curve), owned
  double offsetAllowance;    // growth of an enlarged copy
  int32_t hasInserts;
  double insertWidth;
  int32_t coolant;           // 0 none, 1 flood, 2 mist, 3 through
  char comments[1024];
  double pitch;              // thread mills
  double shankDiameter;
};

// A node of the old milling tool list.
struct MillToolListNode {
  MillToolListNode *next;
  MillToolListNode *prev;
  MillTool *tool;
};

int MTOOLCreate(const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                double length, double taperAngle, double spareValue, int hasInserts, double insertWidth,
                int kind, double shankDiameter, double pitch, const Trace *userProfile, MillTool **out);
int MTOOLInitStandard(const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                      double length, double taperAngle, double spareValue, int hasInserts, double insertWidth,
                      double shankDiameter, const Trace *userProfile, MillTool *tool);
int MTOOLInitOther(int kind, const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                   double length, double taperAngle, double spareValue, int hasInserts, double insertWidth,
                   double shankDiameter, double pitch, const Trace *userProfile, MillTool *tool);
int MTOOLUpdate(int kind, const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                double length, double taperAngle, double spareValue, int hasInserts, double insertWidth,
                double shankDiameter, double pitch, const Trace *userProfile, MillTool *tool);
int MTOOLUpdateStandard(const char *name, int mode, double diameter, double cornerRadius, double fluteLength,
                        double length, double taperAngle, double spareValue, int hasInserts, double insertWidth,
                        double shankDiameter, const Trace *userProfile, MillTool *tool);
int MTOOLUpdateOther(int kind, const char *name, int mode, double diameter, double cornerRadius,
                     double fluteLength, double length, double taperAngle, double spareValue, int hasInserts,
                     double insertWidth, double shankDiameter, double pitch, const Trace *userProfile,
                     MillTool *tool);
int MTOOLIsStandardKind(int kind);

// Copies every value into `destination` (a zero-filled record, or a tool whose outlines are
// released first), rebuilds its outline and gives it a new stamp.
int MTOOLCopy(const MillTool *source, MillTool *destination);
int MTOOLFree(MillTool **tool);
int MTOOLFreeList(BsList *list);   // list of MillToolListNode
// A new tool grown by `allowance` (negative shrinks), with its outline for the new size.
int MTOOLCreateOffset(const MillTool *source, double allowance, MillTool **out);
int MTOOLIsSameShape(const MillTool *a, const MillTool *b);

int MTOOLWrite(FILE *file, const MillTool *tool);
int MTOOLRead(double version, FILE *file, MillTool **out);
int MTOOLReadListOld(double version, FILE *file, BsList *out);   // list of MillToolListNode
void MTOOLUpgrade(MillTool *tool);

int MTOOLBuildProfile(double chordTolerance, const Trace *userProfile, MillTool *tool);

int MTOOLGetBallCutWidth(const MillTool *tool, double depth, double *width);
int MTOOLGetCutWidth(double depth, const MillTool *tool, double *width);
int MTOOLGetCutWidthTol(double depth, const MillTool *tool, double *width);
int MTOOLGetProfileAtHeight(const MillTool *tool, double height, double *radius);
int MTOOLGetHeightAtRadius(const MillTool *tool, double distance, double *height);
