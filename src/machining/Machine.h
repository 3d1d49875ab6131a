#pragma once
// The machine tool the part is programmed for: kind, tool-change point, two rotary axes, travel
// limits and the maximum spindle speed. The part file stores it as a 244-byte body, field by
// field, little-endian.

#include <cstdint>

#include "core/bs.h"

struct BinReader;
struct MeshTriangle;
struct SafeWriter;

struct MachineDef {
  int32_t kind;              // 0 three-axis, 1 four-axis (rotary axis A), 2 five-axis (axis B); 3 accepted when read
  Point3 toolChangePoint;
  Point3 rotaryCentreA;
  Point3 rotaryAxisA;
  Point3 rotaryCentreB;
  Point3 rotaryAxisB;
  BBox travel;
  int32_t maxRpm;
  int32_t spareValue;        // kept and stored; 1000 by default
};

// units: 0 inch, any other value millimetre.
int MachineCreate(int units, MachineDef **out);
// Everything but the tool-change point.
void MachineSetDefaults(int units, MachineDef *machine);
void MachineFree(MachineDef **machine);

// 0, or the writer's status (-17, -16 disk full); -2 for null arguments.
int MachineWrite(SafeWriter *writer, const MachineDef *machine);
// A new record through *out as soon as it exists, so a failed read leaves the partly read record
// with the caller. -18 for a short or damaged body (a value that is not a finite number); a kind
// outside 0..3 reads as 0. -7 when memory runs out.
int MachineRead(BinReader *reader, MachineDef **out);

// Copies the triangle's unit normal.
void meshGetTriangleNormal(const MeshTriangle *triangle, Point3 *out);
