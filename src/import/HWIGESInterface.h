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
