/*
 * Gives named access to two parameter blocks, one for cutting and one for engaging and retracting,
 * without changing how they are stored. A caller reads a block into a layout, changes fields in
 * that copy and writes the copy back; until the write, the block keeps its old contents. The
 * static assertions tie both layouts to the size and offsets of the stored form, so a layout that
 * drifts stops the build instead of shifting values in existing files. A field named r and a
 * number has no meaning assigned here and is just carried along, the number being its offset.
 */
#pragma once
// The milling parameter blocks with their fields named. The blocks go into part files as raw
// images, so every offset below belongs to the file format; the layouts are copied to and from the
// stored blocks whole (same size, no padding of the compiler's own).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machining/mop.h"

// Fillers such as r36 are spelled out because the doubles sit on multiples of 8: cutDirection ends
// at 36, r36 takes 36 to 39 and samplingFactor starts at 40. As a real member, a filler is also
// carried by plain struct assignment, which the language does not promise for padding bytes.
struct MillCutLayout {
  // Copied with the rest, so a read, edit and write puts the old stamp back unless the caller sets
  // a new one in between.
  int32_t stamp;
  int32_t r4;
  double intol;                 // 8
  double outol;                 // 16
  double stock;                 // 24
  int32_t cutDirection;         // 32: 0 climb, 1 conventional, 2 mixed
  int32_t r36;
  double samplingFactor;        // 40
  double r48;
  int32_t zigPattern;           // 56
  int32_t startSide;            // 60
  int32_t stepoverMode;         // 64: 0 cuts, 1 distance, 2 percent, 3 scallop
  int32_t r68;
  double stepoverDistance;      // 72
  double stepoverPercent;       // 80
  double scallop;               // 88
  int32_t numberOfCuts;         // 96
  int32_t r100;
  double angle;                 // 104
  // Eight doubles, 64 bytes, lead from 112 to flatAngle at 176. To name one of them, split the
  // array and keep the total: naming the third leaves two before it, the new double at 128 and
  // five from 136.
  double r112[8];
  double flatAngle;             // 176
  double steepAngle;            // 184
  int32_t crossDirection;       // 192
  int32_t r196;
  double r200;
  double maxIncludedAngle;      // 208
  double r216;
  int32_t splitAtAngle;         // 224
  int32_t r228;
  double split232;              // 232
  double split240;              // 240
  int32_t flatSteepOutput;      // 248
  int32_t r252;
  double referenceDiameter;     // 256
  double value264;              // 264
  double value272;              // 272
  int32_t cutPattern;           // 280
  int32_t r284;
  double bandWidth;             // 288
  // This field and stepdownMode together fill the 8 bytes from 296 to 303, so the double after
  // them needs no filler.
  int32_t cutBothSides;         // 296
  int32_t stepdownMode;         // 300
  double stepdownDistance;      // 304
  double stepdownPercent;       // 312
  int32_t numberOfLevels;       // 320
  int32_t levelOrder;           // 324
  int32_t topFlag;              // 328
  int32_t r332;
  double topZ;                  // 336
  int32_t bottomFlag;           // 344
  int32_t r348;
  double bottomZ;               // 352
  int32_t clearFlats;           // 360
  int32_t cleanupPass;          // 364
  double r368;
  int32_t optimizedXY;          // 376
  int32_t cutRounding;          // 380
  double roundingRadius;        // 384
  double r392;
  double value400;              // 400
  double value408;              // 408
  int32_t arcFitPlane;          // 416
  int32_t r420;
  double fitTolerance;          // 424
  double value432;              // 432
  double value440;              // 440
  int32_t smoothConnections;    // 448
  int32_t useModelDepth;        // 452: also reverse post's and 4th-axis engraving's projection flag
  // Holds at most 255 characters and the terminator. The 256 bytes end at 712, a multiple of 8, so
  // the doubles after it follow directly.
  char toolpathFile[256];       // 456: reverse post, terminated
  double r712[3];
  double limit736;              // 736
  double limit744;              // 744
  double r752;
  double range760;              // 760
  double r768;
  int32_t value776;             // 776
  int32_t r780;
  double r784;
  double value792;              // 792: hole pocketing depth
  double value800;              // 800: hole pocketing diameter
  double value808;              // 808
  // Ends the image: 816 plus three doubles gives 840. No offset check covers this array, so the
  // size check alone guards its length.
  double r816[3];
};

// Follows the same conventions as the cut layout, except that a named field directly follows the
// stamp, so there is no filler at 4.
struct MillEngRetLayout {
  int32_t stamp;
  int32_t engageKind;           // 4
  double verticalApproach;      // 8
  double engageLength;          // 16
  double engageAngle;           // 24
  double engageRadius;          // 32
  int32_t approachOn;           // 40
  int32_t r44;
  double approachDistance;      // 48
  double r56;
  double engage64;              // 64
  // From here the retract side repeats the engage side 72 bytes further on: engageLength at 16
  // matches retractLength at 88, and approachDistance at 48 matches departureDistance at 120. The
  // kind breaks the pattern, 4 against 72, because the stamp takes the start of the first slot.
  int32_t retractKind;          // 72
  int32_t r76;
  double retractVertical;       // 80
  double retractLength;         // 88
  double retractAngle;          // 96
  double retractRadius;         // 104
  int32_t departureOn;          // 112
  int32_t r116;
  double departureDistance;     // 120
  double retract128;            // 128
  double retract136;            // 136
  int32_t rampKind;             // 144
  int32_t r148;
  double approach152;           // 152
  double rampHeight;            // 160
  double rampDistance;          // 168
  double rampAngle;             // 176
  double rampRadius;            // 184
  int32_t helixPitchChoice;     // 192
  int32_t r196;
  double helixAngle;            // 200
  double helixPitchHeight;      // 208
  double helixDiameter;         // 216
  int32_t engageInMaterial;     // 224
  int32_t choice228;            // 228
  double verticalInMaterial;    // 232
  double value240;              // 240
  double r248;
  double value256;              // 256
  int32_t choice264;            // 264
  int32_t r268;
  double r272[2];
  double value288;              // 288
  int32_t choice296;            // 296
  int32_t r300;
  double value304;              // 304
  double value312;              // 312
  int32_t airEngageMode;        // 320
  int32_t r324;
  double airLinearExtension;    // 328
  double airVerticalApproach;   // 336
  double linearExtension;       // 344
  double radialExtension;       // 352
  double extension360;          // 360
  double r368;
  int32_t eachLevel;            // 376
  int32_t cutTransfer;          // 380: 0 clearance plane, 1 skim
  // Ends the image at 392. A field appended after it would change the size and stop the build.
  double skimClearance;         // 384
};

// The condition is checked while compiling and costs nothing at run time. The message is pasted
// from the arguments, so a moved field reports, for example, "MillCutLayout.intol sits at 8".
#define MILL_AT(T, f, o) static_assert(offsetof(T, f) == (o), #T "." #f " sits at " #o)
// The read copies sizeof the layout and the write sizeof the block; these two checks make the
// numbers equal, so neither copy runs past its target or stops short.
static_assert(sizeof(MillCutLayout) == sizeof(MillCutParams), "MillCutLayout is the 840-byte image");
static_assert(sizeof(MillEngRetLayout) == sizeof(MillEngRetParams), "MillEngRetLayout is the 392-byte image");
// Size alone would miss two swapped doubles, which is why each named field after the stamp has its
// own check. Fillers are not checked: if r36 were deleted, the compiler would pad the gap and
// samplingFactor would still sit at 40, so the build would pass.
MILL_AT(MillCutLayout, intol, 8); MILL_AT(MillCutLayout, outol, 16); MILL_AT(MillCutLayout, stock, 24);
MILL_AT(MillCutLayout, cutDirection, 32); MILL_AT(MillCutLayout, samplingFactor, 40);
MILL_AT(MillCutLayout, zigPattern, 56); MILL_AT(MillCutLayout, startSide, 60); MILL_AT(MillCutLayout, stepoverMode, 64);
MILL_AT(MillCutLayout, stepoverDistance, 72); MILL_AT(MillCutLayout, stepoverPercent, 80);
MILL_AT(MillCutLayout, scallop, 88); MILL_AT(MillCutLayout, numberOfCuts, 96); MILL_AT(MillCutLayout, angle, 104);
MILL_AT(MillCutLayout, flatAngle, 176); MILL_AT(MillCutLayout, steepAngle, 184);
MILL_AT(MillCutLayout, crossDirection, 192); MILL_AT(MillCutLayout, maxIncludedAngle, 208);
MILL_AT(MillCutLayout, splitAtAngle, 224); MILL_AT(MillCutLayout, split232, 232); MILL_AT(MillCutLayout, split240, 240);
MILL_AT(MillCutLayout, flatSteepOutput, 248); MILL_AT(MillCutLayout, referenceDiameter, 256);
MILL_AT(MillCutLayout, value264, 264); MILL_AT(MillCutLayout, value272, 272); MILL_AT(MillCutLayout, cutPattern, 280);
MILL_AT(MillCutLayout, bandWidth, 288); MILL_AT(MillCutLayout, cutBothSides, 296);
MILL_AT(MillCutLayout, stepdownMode, 300); MILL_AT(MillCutLayout, stepdownDistance, 304);
MILL_AT(MillCutLayout, stepdownPercent, 312); MILL_AT(MillCutLayout, numberOfLevels, 320);
MILL_AT(MillCutLayout, levelOrder, 324); MILL_AT(MillCutLayout, topFlag, 328); MILL_AT(MillCutLayout, topZ, 336);
MILL_AT(MillCutLayout, bottomFlag, 344); MILL_AT(MillCutLayout, bottomZ, 352); MILL_AT(MillCutLayout, clearFlats, 360);
MILL_AT(MillCutLayout, cleanupPass, 364); MILL_AT(MillCutLayout, optimizedXY, 376);
MILL_AT(MillCutLayout, cutRounding, 380); MILL_AT(MillCutLayout, roundingRadius, 384);
MILL_AT(MillCutLayout, value400, 400); MILL_AT(MillCutLayout, value408, 408); MILL_AT(MillCutLayout, arcFitPlane, 416);
MILL_AT(MillCutLayout, fitTolerance, 424); MILL_AT(MillCutLayout, value432, 432); MILL_AT(MillCutLayout, value440, 440);
MILL_AT(MillCutLayout, smoothConnections, 448); MILL_AT(MillCutLayout, useModelDepth, 452);
MILL_AT(MillCutLayout, toolpathFile, 456);
MILL_AT(MillCutLayout, limit736, 736); MILL_AT(MillCutLayout, limit744, 744); MILL_AT(MillCutLayout, range760, 760);
MILL_AT(MillCutLayout, value776, 776); MILL_AT(MillCutLayout, value792, 792); MILL_AT(MillCutLayout, value800, 800);
MILL_AT(MillCutLayout, value808, 808);
// The same checks for the second layout; a newly named field should get a line here too.
MILL_AT(MillEngRetLayout, engageKind, 4); MILL_AT(MillEngRetLayout, verticalApproach, 8);
MILL_AT(MillEngRetLayout, engageLength, 16); MILL_AT(MillEngRetLayout, engageAngle, 24);
MILL_AT(MillEngRetLayout, engageRadius, 32); MILL_AT(MillEngRetLayout, approachOn, 40);
MILL_AT(MillEngRetLayout, approachDistance, 48); MILL_AT(MillEngRetLayout, engage64, 64);
MILL_AT(MillEngRetLayout, retractKind, 72); MILL_AT(MillEngRetLayout, retractVertical, 80);
MILL_AT(MillEngRetLayout, retractLength, 88); MILL_AT(MillEngRetLayout, retractAngle, 96);
MILL_AT(MillEngRetLayout, retractRadius, 104); MILL_AT(MillEngRetLayout, departureOn, 112);
MILL_AT(MillEngRetLayout, departureDistance, 120); MILL_AT(MillEngRetLayout, retract128, 128);
MILL_AT(MillEngRetLayout, retract136, 136); MILL_AT(MillEngRetLayout, rampKind, 144);
MILL_AT(MillEngRetLayout, approach152, 152); MILL_AT(MillEngRetLayout, rampHeight, 160);
MILL_AT(MillEngRetLayout, rampDistance, 168); MILL_AT(MillEngRetLayout, rampAngle, 176);
MILL_AT(MillEngRetLayout, rampRadius, 184); MILL_AT(MillEngRetLayout, helixPitchChoice, 192);
MILL_AT(MillEngRetLayout, helixAngle, 200); MILL_AT(MillEngRetLayout, helixPitchHeight, 208);
MILL_AT(MillEngRetLayout, helixDiameter, 216); MILL_AT(MillEngRetLayout, engageInMaterial, 224);
MILL_AT(MillEngRetLayout, choice228, 228); MILL_AT(MillEngRetLayout, verticalInMaterial, 232);
MILL_AT(MillEngRetLayout, value240, 240); MILL_AT(MillEngRetLayout, value256, 256);
MILL_AT(MillEngRetLayout, choice264, 264); MILL_AT(MillEngRetLayout, value288, 288);
MILL_AT(MillEngRetLayout, choice296, 296); MILL_AT(MillEngRetLayout, value304, 304);
MILL_AT(MillEngRetLayout, value312, 312); MILL_AT(MillEngRetLayout, airEngageMode, 320);
MILL_AT(MillEngRetLayout, airLinearExtension, 328); MILL_AT(MillEngRetLayout, airVerticalApproach, 336);
MILL_AT(MillEngRetLayout, linearExtension, 344); MILL_AT(MillEngRetLayout, radialExtension, 352);
MILL_AT(MillEngRetLayout, extension360, 360); MILL_AT(MillEngRetLayout, eachLevel, 376);
MILL_AT(MillEngRetLayout, cutTransfer, 380); MILL_AT(MillEngRetLayout, skimClearance, 384);
#undef MILL_AT

// Returns an independent copy of all 840 bytes, so changes to the result reach the block only
// through millCutWrite.
inline MillCutLayout millCutRead(const MillCutParams &block) {
  MillCutLayout out;
  // Copying bytes avoids reading the block through a pointer to an unrelated type, which the
  // aliasing rules forbid. It fills the whole of out, which is uninitialised until then.
  std::memcpy(&out, &block, sizeof out);
  return out;
}
// Replaces the whole block, stamp and r fields included. Start from millCutRead and change what is
// needed; a layout built from scratch would overwrite the carried values. The pointer must not be
// null.
inline void millCutWrite(const MillCutLayout &fields, MillCutParams *block) { std::memcpy(block, &fields, sizeof *block); }
inline MillEngRetLayout millEngRetRead(const MillEngRetParams &block) {
  MillEngRetLayout out;
  std::memcpy(&out, &block, sizeof out);
  return out;
}
inline void millEngRetWrite(const MillEngRetLayout &fields, MillEngRetParams *block) {
  // The size is that of the block, not of the pointer, so all 392 bytes are replaced, with the
  // same need to start from a read.
  std::memcpy(block, &fields, sizeof *block);
}
