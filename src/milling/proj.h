#pragma once
// The projection object: an operation's tool enlarged by the stock and half the tolerance band,
// the part, and a search structure over the part prepared for that tool (mode 0: the cell grid of
// the part's tool offsets, outline edges marked; mode 1: the part's interference model). On it the
// projectors drop the tool along segments and traces, vertically (mode 0) or radially about a
// rotary axis (mode 1), adaptively within the tolerance, locating the places where the contact
// jumps.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "milling/TPOS.h"

struct GeomSet;
struct Grid;
struct InterferenceModel;
struct MillTool;

enum : int32_t {
  PROJ_MODE_VERTICAL = 0,
  PROJ_MODE_RADIAL = 1,
};

// ProjPoint::state values.
enum : int32_t {
  PROJ_STATE_DROPPED = 1,
  PROJ_STATE_STEP_LOW = 2,    // the side of a located discontinuity reached first along the walk
  PROJ_STATE_STEP_HIGH = 3,   // the other side
};

struct Proj {
  int32_t stamp;                // newer than the part's stamp while up to date
  double intol, outol, stock;
  MillTool *tool;               // the enlarged tool (owned)
  GeomSet *part;                // not owned
  Grid *grid;                   // mode 0 (owned)
  int32_t mode;                 // PROJ_MODE_*
  InterferenceModel *model;     // mode 1 (owned)
  PlaneFrame *frame;            // the world frame (owned)
};

// Makes or updates *proj for the tool enlarged by (outol - intol) / 2 + stock. A kept object is
// rebuilt when mode, part, the part's stamp, the enlarged tool's shape, intol, outol or stock
// (exactly) differ; the statistics are logged on every call. -2 without part, tool or proj; the
// enlarging's failure (-101 when a ball's radius would vanish); -7; the services' failures. A
// failed rebuild frees the object and nulls *proj, so the next call starts over.
int projBuild(int mode, double intol, double outol, double stock, MillTool *tool, GeomSet *part, Proj **proj);
// Frees grid, model, tool, frame and record; nulls the pointer. Nothing for null.
void projFree(Proj **proj);
// Rebuilds the search structure when the part changed since the last build (the outline marks are
// not redone). -2 for null.
int projRefresh(Proj *proj);
// "Projection Object Statistics:" and the grid's and offsets' statistics. Nothing for null.
void projLogStatistics(const Proj *proj);
// Flags with MESH_EDGE_SILHOUETTE the edges that bound the part seen from above (probed at
// `distance` either side), then sets GEOM_FLAG_OUTLINES_MARKED. -2 without proj, part or grid.
int projMarkSilhouetteEdges(double distance, Proj *proj);
// The highest part surface point on the vertical line through (p->x, p->y), from the grid's
// triangles: *found 1 with *out written, else 0. -2 for null arguments.
int SPOSSurfaceHeight(const Point3 *p, Grid *grid, Point3 *out, int *found);

// ---------------------------------------------------------------------------------------------
// Vertical projection (mode 0).

struct SegmentProjector;
typedef int (*ProjAppendFn)(ElemArray *output, const ProjPoint *point);
typedef void (*ProjClearFn)(ElemArray *output);
typedef int (*ProjDropFn)(void *projector, ProjPoint *point);
typedef int (*ProjRefineFn)(void *projector, double tolerance, const ProjPoint *P, const ProjPoint *M,
                            const ProjPoint *N, double fraction, int *split, int *keep);

struct SegmentProjector {
  ProjPoint start, end;        // x, y used; z 0
  Point3 direction;            // unit XY direction
  double length;               // XY length
  Proj *proj;
  ElemArray *stack;            // pending points of the walk (ProjPoint)
  ElemArray *entities;         // GridHit
  ElemArray *crossings;        // OffsetCrossing
  TipSegments *segments;
  double segmentsLength;       // the XY length the tip segments were made for
  ElemArray *output;           // ProjPoint, the caller's
  ProjAppendFn append;
  ProjClearFn clear;           // null: the output is emptied
};

// A source writes the next point (and its flag) and returns nonzero while more may follow; zero
// ends the projection after the point it wrote, if any.
typedef int (*ProjPointSource)(void *data, Point3 *point, int *flag);
typedef int (*ProjConsumer)(void *data, const ProjPoint *point);

struct TraceProjector {
  SegmentProjector *segment;
  ElemArray *output;           // ProjPoint (owned)
  ProjPointSource source;
  void *sourceData;
  ProjConsumer consumer;
  void *consumerData;
};

int projAppendPoint(ElemArray *output, const ProjPoint *point);
void projClearPoints(ElemArray *output);

// -2 unless the proj has part, tool and grid, or for null output or out; -7.
int projCreateSegmentProjector(Proj *proj, ElemArray *output, ProjAppendFn append, ProjClearFn clear,
                               SegmentProjector **out);
void projFreeSegmentProjector(SegmentProjector **projector);
// Sets the segment (z dropped) and clears the output. -2 for null arguments or no proj; -7.
int projSetSegment(const Point3 *start, const Point3 *end, SegmentProjector *projector);
// Files the segment's offset entities and walks it at the mean tolerance, appending to the output.
int projProjectSegment(SegmentProjector *projector);
// The filing without the walk, for callers that drop at their own points.
int projCollectSegmentEntities(SegmentProjector *projector);
// The drop at the point's x, y on the current segment (state 1, contact flag by the result).
int projDropAtPoint(SegmentProjector *projector, ProjPoint *point);
// The adaptive walk from start to end at the tolerance (step: the smaller of the tool's radius and
// half the XY length; the made points keep start's z), the stack emptied first, every point handed
// to append with the output. Null drop and refine mean projDropAtPoint and projNeedsRefinement on a
// SegmentProjector. -2 for null arguments (but drop and refine); else the first failing status.
int projWalkSegment(double tolerance, const MillTool *tool, ElemArray *stack, void *projector, ProjDropFn drop,
                    ProjRefineFn refine, const ProjPoint *start, const ProjPoint *end, ElemArray *output,
                    ProjAppendFn append);
// The refinement test of the vertical walk (P current, M midpoint, N next).
int projNeedsRefinement(SegmentProjector *projector, double tolerance, const ProjPoint *P, const ProjPoint *M,
                        const ProjPoint *N, double fraction, int *split, int *keep);
// 1 when the contacts of A and B cannot lie on one smooth piece of surface.
int projIsDiscontinuity(const ProjPoint *A, const ProjPoint *B);
// x, y, z of the query at fraction f from a to b into out (f strictly inside (-1e-14, 1 + 1e-14)).
void projInterpolate(const ProjPoint *a, const ProjPoint *b, double f, ProjPoint *out);

int projCreateTraceProjector(Proj *proj, void *sourceData, ProjPointSource source, void *consumerData,
                             ProjConsumer consumer, TraceProjector **out);
void projFreeTraceProjector(TraceProjector **projector);
int projSetTraceSource(void *sourceData, ProjPointSource source, TraceProjector *projector);
// Projects the source's path segment by segment, each output point to the consumer in order.
// The first nonzero status.
int projProjectTrace(TraceProjector *projector);
// Raises the tips of the points below the line from A to B (XY distance along it).
void projLiftToLine(const Point3 *A, const Point3 *B, ElemArray *points);
// Bisects between A and B (both contacted) while they are tol apart in XY, keeping the side for
// which predicate(data, side, mid) holds; *found 1 when they came closer than tol.
int projBisectToPredicate(double tolerance, SegmentProjector *projector, void *data,
                          int (*predicate)(void *data, const ProjPoint *a, const ProjPoint *b), ProjPoint *A,
                          ProjPoint *B, int *found);
// Where the part ends between the contacted point and the start (which 0) or end (1) of the
// current segment: *found 1 with the last contacted point in *out.
int projFindContactEnd(int which, double tolerance, SegmentProjector *projector, const ProjPoint *contacted,
                       ProjPoint *out, int *found);

// ---------------------------------------------------------------------------------------------
// Radial projection about a rotary axis (mode 1).

struct RadialSegmentProjector {
  ProjPoint start, end;
  Point3 axisPoint, axisDirection;
  Proj *proj;
  ElemArray *stack;
  PtrArray *triangles;         // the triangles near the current drop
  ElemArray *output;           // the caller's
  ProjAppendFn append;
};

typedef int (*ProjRadialSource)(void *data, Point3 *point);

struct RadialTraceProjector {
  RadialSegmentProjector *segment;
  ElemArray *output;           // owned
  ProjRadialSource source;
  void *sourceData;
  ProjConsumer consumer;
  void *consumerData;
};

// -2 unless the proj has part, tool and grid or model, or for null output or out; -7.
int projCreateRadialSegmentProjector(const Point3 *axisPoint, const Point3 *axisDirection, Proj *proj,
                                     ElemArray *output, ProjAppendFn append, RadialSegmentProjector **out);
void projFreeRadialSegmentProjector(RadialSegmentProjector **projector);
int projSetRadialSegment(const Point3 *start, const Point3 *end, RadialSegmentProjector *projector);
int projProjectRadialSegment(RadialSegmentProjector *projector);
// Lowers the tool along the ray from the rotary axis through the query point until it touches the
// part; the tip never passes the axis. -2 without an interference model.
int projDropRadial(RadialSegmentProjector *projector, ProjPoint *point);
int projNeedsRadialRefinement(RadialSegmentProjector *projector, double tolerance, const ProjPoint *P,
                              const ProjPoint *M, const ProjPoint *N, double fraction, int *split, int *keep);
int projCreateRadialTraceProjector(const Point3 *axisPoint, const Point3 *axisDirection, Proj *proj,
                                   void *sourceData, ProjRadialSource source, void *consumerData,
                                   ProjConsumer consumer, RadialTraceProjector **out);
void projFreeRadialTraceProjector(RadialTraceProjector **projector);
int projSetRadialTraceSource(void *sourceData, ProjRadialSource source, RadialTraceProjector *projector);
// -2 without projector; -20 on abort; else the first nonzero status.
int projProjectRadialTrace(RadialTraceProjector *projector);

// Crossings of the line point + t direction with the sphere: 2 (t1 the larger root for a
// positive direction), 1 tangent, 0 none.
int projIntersectLineSphere(const Point3 *point, const Point3 *direction, const Point3 *centre, double radius,
                            double *t1, double *t2, Point3 *p1, Point3 *p2);
// Points of the line through A and B at `radius` from the line (linePoint, lineDirection), as
// fractions f1 <= f2 of AB: the number found (0 when AB is shorter than 1e-14 or too far).
int projIntersectLineCylinder(const Point3 *A, const Point3 *B, const Point3 *linePoint,
                              const Point3 *lineDirection, double radius, double *f1, double *f2, Point3 *p1,
                              Point3 *p2);
