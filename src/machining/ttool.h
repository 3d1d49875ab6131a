#pragma once
// Turning tool: one insert described by its kind and dimensions, its outline in the insert's own
// plane, the nose centre, the tip offset per approach type, the holder outline, and the record in
// part files and tool libraries.

#include <cstdint>
#include <cstdio>

#include "core/bs.h"
#include "trace/trace.h"

// Insert kinds (the names of the turning tool library).
enum TurnInsertKind : int32_t {
  TURN_INSERT_CIRCULAR = 31,       // "Circular Insert"
  TURN_INSERT_DIAMOND = 32,        // "Diamond Insert"
  TURN_INSERT_TRIANGULAR = 33,     // "Triangular Insert"
  TURN_INSERT_TRIGON = 34,         // "Trigon Insert"
  TURN_INSERT_SQUARE = 35,         // "Square Insert"
  TURN_INSERT_RECTANGULAR = 36,    // "Rectangular Insert"
  TURN_INSERT_PARALLELOGRAM = 37,  // "Parallelogram Insert"
  TURN_INSERT_LT_THREAD = 41,      // "LT Thread Insert"
  TURN_INSERT_THREAD = 42,         // "Thread Insert"
  TURN_INSERT_GROOVE = 43,         // "Groove Insert"
  TURN_INSERT_GROOVE_CHAMFER = 44, // "Groove Chamfer Insert"
  TURN_INSERT_GROOVE_ANGLE = 45,   // "Groove Angle Insert"
  TURN_INSERT_GROOVE_RADIUS = 46,  // "Groove Radius Insert"
  TURN_INSERT_GROOVE_ROUND = 47,   // "Groove Round insert"
  TURN_INSERT_PART_OFF = 48,       // "Part Off Insert"
};

// Orientation of a general insert.
enum TurnInsertOrientation : int32_t {
  TURN_ORIENT_OD_FORWARD = 0,   // "OD Forward"
  TURN_ORIENT_OD_BACKWARD = 1,  // "OD Backward"
  TURN_ORIENT_ID_FORWARD = 2,   // "ID Forward"
  TURN_ORIENT_ID_BACKWARD = 3,  // "ID Backward"
};

// Size of one turning tool record in a file.
enum : int { TTOOL_FILE_RECORD_SIZE = 2952 };

struct TurnTool {
  int32_t stamp;
  char name[129];
  char userToolFile[1024];   // kept through write and read; empty for turning tools
  int32_t reserved1;
  int32_t reserved2;
  int32_t insertKind;        // TurnInsertKind
  int32_t toolNumber;        // LOADTL number
  int32_t materialIndex;
  char materialName[258];
  Trace *outline;            // insert outline, owned; memory only
  int32_t coolant;           // 0 none, 1 flood, 2 mist, 3 through
  char comments[1024];
  double tipRadius;
  double inscribedCircle;
  double thickness;
  double tipWidth;
  double tipLength;
  double width;
  double length;
  double chamferAngle;       // degrees
  double tipAngle;           // degrees
  double reliefAngle;        // degrees
  double leadAngle;          // degrees
  double noseLength;
  int32_t orientation;       // TurnInsertOrientation
  double noseCentreX;
  double noseCentreY;
  int32_t offsetRegister;
  int32_t cutcomRegister;
  int32_t programPoint;      // 0 left, 1 center, 2 right
  Trace *linearOutline;      // outline with arcs as chords, owned; memory only
};

int ttoolCreate(const char *name, double tipRadius, double inscribedCircle, double thickness,
                double tipLength, double tipWidth, double length, double width, double noseLength,
                double chamferAngle, double tipAngle, double reliefAngle, double leadAngle,
                int orientation, int programPoint, int insertKind, TurnTool **out);
int ttoolInit(const char *name, double tipRadius, double inscribedCircle, double thickness,
              double tipLength, double tipWidth, double length, double width, double noseLength,
              double chamferAngle, double tipAngle, double reliefAngle, double leadAngle,
              int orientation, int programPoint, int insertKind, TurnTool *tool);
int ttoolUpdate(const char *name, double tipRadius, double inscribedCircle, double thickness,
                double tipLength, double tipWidth, double length, double width, double noseLength,
                double chamferAngle, double tipAngle, double reliefAngle, double leadAngle,
                int orientation, int programPoint, int insertKind, TurnTool **tool);
int ttoolFree(TurnTool **tool);

// Deep copy: a new record with its own outlines. Tool references copy turning tools through it.
int ttoolCopy(const TurnTool *source, TurnTool **out);

int ttoolBuildInsertProfile(double tolerance, TurnTool *tool);

int ttoolIsGroove(const TurnTool *tool);
int ttoolIsThread(const TurnTool *tool);
int ttoolIsParting(const TurnTool *tool);

void ttoolGetTipOffset(int approachType, const TurnTool *tool, Point3 *out);
int ttoolBuildOutline(int approachType, const TurnTool *tool, const Trace *insertOutline, Trace *out);

int ttoolWrite(FILE *stream, const TurnTool *tool);
int ttoolRead(double version, FILE *stream, TurnTool **out);
