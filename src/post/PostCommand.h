#pragma once
// Post words of a CL file (SPINDL, COOLNT, LOADTL, TLDATA, CUTTER, MODE) parsed into small
// records; the variable setters of the catalogue turn them into variable values.

#include <cstdint>

struct SpindleWord {
  int32_t speedMode;       // 7 RPM, 8 surface speed (CSS, SFM), 9 surface speed in metres (SMM)
  int32_t state;           // 1 ON, 2 OFF, 3 LOCK
  double lockValue;
  double offValue;
  double speed;
  double maxSpeed;         // the speed when the word names no maximum
  int32_t direction;       // 5 CLW, 6 CCLW
  double directionValue;
  double range;
  int32_t speedTypeCode;   // 10 RPM, 11 CSS
};

struct CoolantWord {
  int32_t mode;            // 1 MIST, 2 FLOOD, 3 THRU, 4 TAP, 5 ON, 6 OFF; 0 none named
  int32_t timing;          // 8 NOW, 7 NEXT
  double value;
};

struct ToolLoadWord {
  int32_t toolNumber;
  double length;
  int32_t adjustRegister;
  int32_t compensation;    // 1, 2 after OFF
  int32_t timing;          // 7 NEXT, 8 NOW
  int32_t manual;          // 2, 1 after MANUAL
  double radius;
  double previousRadius;
};

struct ToolDataWord {
  int32_t first;           // read and not used
  int32_t numFlutes;
  int32_t adjustRegister;
  int32_t cutcomRegister;
  double zOffset;
};

// value[0] is half the word's first value (the radius); value[6] its seventh value (the length).
struct CutterWord {
  double value[7];
};

struct UnitsWord {
  int32_t units;           // 1 inch, 4 millimetre
  int32_t timing;          // 7 NEXT, 8 NOW
};
