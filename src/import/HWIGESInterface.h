#pragma once
// IGES import: the file's length unit and the scale into the system's unit, and a small
// length-unit converter.

// Length-unit codes: 1 foot, 2 mile, 3 kilometre, 4 micron, 5 microinch, 6 mil, 7 inch,
// 8 millimetre, 9 centimetre, 10 metre; 0 and any other value mean no unit.
enum UnitCode {
  UNIT_NONE = 0,
  UNIT_FOOT = 1,
  UNIT_MILE = 2,
  UNIT_KILOMETRE = 3,
  UNIT_MICRON = 4,
  UNIT_MICROINCH = 5,
  UNIT_MIL = 6,
  UNIT_INCH = 7,
  UNIT_MILLIMETRE = 8,
  UNIT_CENTIMETRE = 9,
  UNIT_METRE = 10,
};

// Value in the unit to centimetres, and back; a code without a unit leaves the value unchanged.
double unitsToCentimetres(int code, double value);
double unitsFromCentimetres(int code, double value);
// *out = value converted from one unit to the other through centimetres; the value unchanged when
// either code is 0 (or unknown). 0; -2 for a null output.
int unitsConvert(int fromCode, double value, int toCode, double *out);
// *out = 8 (metric) for kilometre, micron, millimetre, centimetre and metre, 7 (inch) for every
// other code. 0; -2 for a null output.
int unitsSystemOf(int code, int *out);

// The unit of an IGES unit flag: *unitSystem 0 inch, 1 metric, -1 none (flag 3, unit given by
// name, and unknown flags), *scale the factor into inch or millimetre (1 without a unit).
// 0; -2 for a null output.
int HWIGESInterfaceGetUnitScale(int unitFlag, int *unitSystem, double *scale);
// *unitCode = the length-unit code of the IGES unit flag (0 without one), *converted = value taken
// from millimetre (metric 1) or inch (metric 0) into that unit. 0; -2 for a null output.
int HWInterfaceGetUnitCode(double value, int metric, int unitFlag, int *unitCode, double *converted);

struct GeomSet;

// Scales every surface of the set about the origin by the factor in x, y and z, and the model-space
// trim curves of surfaces whose trims are still to be applied (trimsResolved 0); parameter-space
// trim curves stay. Curves of a curve set are not touched. 0; -9 for a null set or a set without
// kernel context; the kernel's status when a scale fails.
int HWIGESInterfaceScaleGeometry(double scale, GeomSet *set);

// ---- Reading --------------------------------------------------------------------------------

#include <string>

#include "platform/translator/translator.h"

struct CurveSet;
struct PtrArray;

// Status of a file that holds no points, curves or surfaces.
enum : int { HWIGES_ST_NO_ENTITIES = -46, HWIGES_ST_NOTHING_LOADED = -56 };

// The IGES global section as read (callers use the unit flag).
struct IgesGlobalHeader {
  std::string senderId;
  std::string fileName;
  std::string systemId;
  std::string preprocessorVersion;
  double modelScale = 1;
  int unitFlag = 0;
  std::string date;
  double resolution = 0;
  double maxCoordinate = 0;
  std::string author;
  std::string organisation;
  int igesVersion = 0;
  std::string unitName;
};

// The translator's progress reports on the status-bar progress bar: StartCountdown sets the range
// 0 to n in steps of 1 at 0, Tick and Heartbeat step it; each answers HW_OK.
class CImportProgressTracker : public HwProgressTrackerInterface {
public:
  int StartCountdown(int count) override;
  int Tick() override;
  int Heartbeat() override;
  int EndCountdown() override;
};

// Flags of the readers.
enum : int { HWIMPORT_SURFACES = 1, HWIMPORT_CURVES = 2 };

// Reads an IGES file (in a busy state with the progress bar: "Reading File", then "Creating
// Objects"): surfaces and trimmed surfaces (flags bit 0) into a new *geometry, scaled into the
// file's unit system and their trims rebuilt; points and curves (bit 1) into a new *curves, in the
// file's unit (not scaled). Both sets are labelled with the file's unit system (inch when it has
// none). *tolerance comes in the document's unit (metric 1 millimetre, 0 inch) and goes out in the
// file's unit system; *unitCode is the file's length-unit code. 0; HW_FAILURE (1002) for an empty
// path; another kit code from the read or a surface conversion; -46 for a file without entities;
// -20 when the user aborts; -18, -7. What was made stays with the caller, also on failure.
int HWIGESInterfaceReadFile(const char *path, int flags, int metric, double *tolerance, int *unitCode,
                            IgesGlobalHeader *header, CurveSet **curves, GeomSet **geometry,
                            PtrArray *curveAttributes, PtrArray *surfaceAttributes);
// Strokes the curves (HWInterfaceFacetCurves), then facets the surfaces (NlibInterfaceMeshSurfaces)
// of the sets given; the first failure is returned.
int HWIGESInterfaceFacetGeometry(double tolerance, const IgesGlobalHeader *header, CurveSet *curves,
                                 GeomSet *geometry);

// What an open hands to the document: the sets (null when empty) with their attribute records.
struct HWImport {
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  PtrArray *curveAttributes = nullptr;
  PtrArray *surfaceAttributes = nullptr;
};

// The document's IGES open: reads everything (flags 3) at the document's tolerance, scales the
// curve set by the unit scale (the reader scaled the surfaces already), facets both at the
// tolerance in the file's unit system, frees a set that holds nothing. 0; -56 when the read or the
// faceting fails or neither set remains (nothing handed out). *status (may be null) gets the
// failing step's own status.
int HWIGESInterfaceOpen(const char *path, int metric, double tolerance, HWImport *out, int *status);
// Frees everything an open handed out and empties the record.
void HWInterfaceFreeImport(HWImport *import);

