#pragma once
// Drilling tool: drills, taps, boring and back-boring bars, center drills and reamers. The kind
// follows from the values; the record carries the tool's half profile (the outline in the XZ
// plane that the view revolves) and is stored in part files and tool libraries.

#include <cstdint>
#include <cstdio>

#include "trace/trace.h"

enum DrillKind : int32_t {
  DTOOL_OLD_DRILL = 10,        // kinds of older part files, converted by DToolUpgradeKind
  DTOOL_OLD_TAP = 11,
  DTOOL_OLD_BORE = 12,
  DTOOL_OLD_REVERSE_BORE = 13,
  DTOOL_DRILL = 20,            // "Drill"
  DTOOL_TAP = 21,              // "Tap"
  DTOOL_BORE = 22,             // "Bore"
  DTOOL_REVERSE_BORE = 23,     // "Reverse Bore"
  DTOOL_CENTER_DRILL = 24,     // "Center Drill"
  DTOOL_REAMER = 25,           // "Reamer"
};

// Bytes of a record by file version: below 4.0, below 5.0, current.
enum : int { DTOOL_RECORD_SIZE_V3 = 483, DTOOL_RECORD_SIZE_V4 = 1507, DTOOL_RECORD_SIZE = 1839 };

struct DrillTool {
  int32_t stamp;
  char name[129];
  int32_t extra;             // memory only
  int32_t units;             // 0 inch, 1 millimetre; memory only (the file record has no place for it)
  int32_t kind;              // DrillKind
  double radius;
  double spareValue;         // kept through refills, writes and reads
  double fluteLength;
  double length;
  double taperAngle;         // degrees; center drills
  double tipAngle;           // degrees; included angle of the point, 0 for taps, bores and reamers
  double pitch;              // taps; 0 bore, -1 back bore, -2 reamer (see the kind rule)
  int32_t modeFlag;          // 2 for mode 0, else 1
  int32_t fluteCount;
  int32_t toolNumber;
  int32_t adjustRegister;
  int32_t cutcomRegister;
  double zOffset;
  int32_t materialIndex;
  char materialName[258];
  double upperRadius;        // memory only
  double lowerRadius;        // memory only
  double spare[4];           // memory only, 0
  Trace *profile;            // half profile, owned; memory only
  int32_t coolant;           // 0 none, 1 flood, 2 mist, 3 through
  char comments[1024];
  double tipDiameter;        // center drills: pilot tip
  double shankDiameter;      // boring bars
  double tipLength;          // center drills: pilot tip length
};

int DToolCreate(const char *name, int mode, double diameter, double fluteLength, double length, double tipAngle,
                double pitch, double tipDiameter, double shankDiameter, double taperAngle, double tipLength,
                DrillTool **out);
int DToolInit(const char *name, int mode, double diameter, double fluteLength, double length, double tipAngle,
              double pitch, double tipDiameter, double shankDiameter, double taperAngle, double tipLength,
              DrillTool *tool);
int DToolUpdate(const char *name, int mode, double diameter, double fluteLength, double length, double tipAngle,
                double pitch, double tipDiameter, double shankDiameter, double taperAngle, double tipLength,
                DrillTool *tool);
// Copies every value into `destination` (a zero-filled record, or a tool whose profile is
// released first), rebuilds its profile and gives it a new stamp.
int DToolCopy(const DrillTool *source, DrillTool *destination);
int DToolFree(DrillTool **tool);
int DToolBuildProfile(double tolerance, DrillTool *tool);
int DToolWrite(FILE *stream, const DrillTool *tool);
int DToolRead(double version, FILE *stream, DrillTool **out);
void DToolUpgradeKind(DrillTool *tool);
