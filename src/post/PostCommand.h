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

// Parsers of the minor texts of the post words. Each init sets the record's start values; each
// parser reads the comma-separated fields of the text into the record (a field that is not a
// number reads as 0) and returns 0, or -7 when the fields cannot be split for want of memory.
void PostCommandInitSpindle(SpindleWord *word);
void PostCommandInitCoolant(CoolantWord *word);
void PostCommandInitToolLoad(ToolLoadWord *word);
void PostCommandInitUnits(UnitsWord *word);
void PostCommandClearToolData(ToolDataWord *word);
void PostCommandClearCutter(CutterWord *word);
int PostCommandParseSpindle(const char *text, SpindleWord *word);
int PostCommandParseCoolant(const char *text, CoolantWord *word);
// state: the caller's parse state (0 at the start): which value a number is read into.
int PostCommandParseToolLoad(const char *text, ToolLoadWord *word, int *state);
int PostCommandParseUnits(const char *text, UnitsWord *word);
// Fewer than five (seven for the cutter) non-empty fields leave the record as it is.
int PostCommandParseToolData(const char *text, ToolDataWord *word);
int PostCommandParseCutter(const char *text, CutterWord *word);
