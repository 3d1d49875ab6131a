#pragma once
// Height-grid tool sweeps: a tool moved from one position to the next lowers every cell under
// the swept volume to the lowest point of the tool surface above it (with a 1e-6 threshold) and
// marks the cells it reaches with cut mark 2, or 3 for a transfer move. Only tools whose axis is
// vertical in the operation's frame cut; the cut is 2½-dimensional.
//
// The kernels take the tool surface and the statistics as arguments. The stepper's calls keep the
// tool and feed kind of the last move and the statistics of the run in the module (one
// simulation at a time, on the user-interface thread); CutSimResetSweep clears them.

#include <cstdint>

struct GBuff;
struct Point3;
struct SimStepper;
struct ToolRef;

// Shapes of a tool's lower end.
enum CutSimSweepShape : int32_t {
  SWEEP_SHAPE_NONE = 0,        // no surface: the grid is left alone
  SWEEP_SHAPE_FLAT = 1,        // height 0 out to the radius
  SWEEP_SHAPE_BALL = 2,        // R - sqrt(R^2 - d^2); R at the rim (R^2 - d^2 <= 1e-6)
  SWEEP_SHAPE_BULL_NOSE = 3,   // 0 inside R - r, then r - sqrt(r^2 - e^2) while that argument exceeds 1e-6
  SWEEP_SHAPE_CONE = 4,        // coneFactor * d out to the radius
};

// The tool surface as the grid sees it: its height above the tip at a distance d from the axis.
struct CutSimSweepTool {
  int32_t shape;          // CutSimSweepShape inside `radius`
  double radius;          // R; the tip radius R1 of a tapered tool
  double cornerRadius;    // r of the bull-nose shape
  double coneFactor;      // rise per unit distance of the cone
  int32_t tapered;        // 1: a flank from `radius` out to `topRadius`
  double taperStart;      // height of the flank at `radius`
  double taperGrowth;     // radius growth of the flank per unit height (above 0)
  double topRadius;       // R2
};

struct CutSimSweepStats {
  int64_t cellsEvaluated;   // cells under the swept band whose tool height was computed
  int64_t cellsLowered;
  double totalDepth;        // sum of the depths removed
  double maxDepth;
};

// The surface of the tool: milling kinds 1-3 and 5-7 and drill types 20-23 have one; other
// milling kinds, other drills and turning tools none. 1 with a surface, 0 without (out holds
// SWEEP_SHAPE_NONE then); 0 for null arguments.
int CutSimSweepToolOf(const ToolRef *tool, CutSimSweepTool *out);
// The height above the tip at XY distance d: 1 with *height, 0 where the tool has no surface.
int CutSimSweepToolHeight(const CutSimSweepTool *tool, double d, double *height);
// Sweeps the tool from start to end (tip points in the grid's coordinates) over the grid with
// the feed kind's cut mark; adds to the statistics (may be null). 1 when the move was swept, 0
// when it was skipped: no surface, no motion, in the air above the grid, or a grid without
// usable cells.
int CutSimSweepSegmentWith(GBuff *grid, const CutSimSweepTool *tool, int feedKind, const Point3 *start,
                           const Point3 *end, CutSimSweepStats *stats);

// Cuts the stepper's move (previousPoint to currentPoint, mapped from its list's frame into the
// grid's coordinates) into its model's grid with the current operation's tool and the stepper's
// feed kind. 0 without cutting when the stepper has no current operation, the operation no tool,
// the model no grid, the stepper no list, or the frame's tool axis is not vertical; else the
// result of the sweep.
int CutSimSweepMove(SimStepper *stepper);
// Sweeps with the tool and feed kind of the last CutSimSweepMove (0 when there was none).
int CutSimSweepSegment(GBuff *grid, const Point3 *start, const Point3 *end);
// Forgets the tool, the feed kind and the statistics of the run.
void CutSimResetSweep();
// The statistics since the last reset.
CutSimSweepStats CutSimSweepGetStats();
