#pragma once
// Simulation kit: a stock turned about the spindle axis, held as its half-profile in the XZ plane
// (x the radius, never below 0; z the axis), cut by tool outlines swept along straight moves.
//
// Coordinates: the profile lives on an integer grid whose unit is a thousandth of the stock's
// tolerance, or coarser when the stock is large, but never coarser than a twentieth of the
// tolerance (a stock too large for that is refused with ST_BAD_TOLERANCE). The profile is split
// into square tiles so that a cut only visits the tiles its swept outline reaches: the cost of a
// move follows the vertices near it, not the moves cut before.
//
// Cutting: the outline swept along a move is the Minkowski sum of the outline with the move plus
// the outline at both ends; it is taken from the stock (its part beyond the axis mirrored, since
// the stock turns). After a cut, vertices within a tenth of the tolerance of the line through
// their neighbours are dropped, so the vertex count follows the shape, not the number of cuts.
// Threads are cut as plain grooves: the spindle angle of a threading move is accepted and not
// used.
//
// Clashes: before a move is cut, the swept holder (and the swept tool, when asked) is a clash when
// it overlaps the stock by more than tolerance² plus the grid's rounding along its outline. On a
// solid such an overlap with its envelope is confirmed by the revolved swept outline's overlap
// with the solid itself (more than tolerance³ of volume; the gathered moves are cut first).
//
// Solids: a stock that is not turned (a sampled stock from a height grid), or a turned stock once a
// drill leaves the spindle axis, is an Open CASCADE solid. Drill moves on a solid cut the drill's
// swept volume at once; turning moves on a solid cut their swept areas from the profile envelope
// at once (which judges turning clashes quickly) and gather them for the solid, revolved and cut
// in one boolean when the stock is next measured, meshed, sliced, written or flushed. A boolean
// that fails gives ST_KIT_FAILURE and leaves the solid as it was (a batch that fails is dropped).
//
// Everything returns a status (ST_OK, ST_BAD_ARGS for null or invalid arguments, ST_NO_MEMORY,
// ST_BAD_TOLERANCE, ST_KIT_FAILURE, file statuses) unless said otherwise. Nothing half-built is
// handed out.

#include <cstdint>

#include "core/bs.h"
#include "core/fileio.h"
#include "trace/trace.h"

struct GeomSet;
struct Mesh;

// The kit's own failure: its solid modelling gave up (an exception, or an algorithm that ended not
// done); the stock is unchanged.
enum : int { ST_KIT_FAILURE = -300 };

// The stock, a tool or holder outline, and the spatial index of a part mesh. Opaque.
struct SimkitStock;
struct SimkitTool;
struct SimkitPart;

// Clash bits of a move.
enum : int32_t {
  SIMKIT_CLASH_TOOL = 0x1,     // the tool overlapped the stock on a move that checks the tool
  SIMKIT_CLASH_HOLDER = 0x2,   // the holder overlapped the stock
};

// Facets round of the display mesh.
enum : int32_t { SIMKIT_DISPLAY_FACETS = 36 };

// Comparison bands by the limits {-t, -t/3, t/3, t} of a signed distance d (negative inside the
// part): below -t, up to -t/3, within ±t/3, up to t, beyond t.
enum : int32_t {
  SIMKIT_BAND_GOUGE = 0,       // d < -t
  SIMKIT_BAND_UNDER = 1,       // -t <= d < -t/3
  SIMKIT_BAND_ON = 2,          // -t/3 <= d <= t/3
  SIMKIT_BAND_OVER = 3,        // t/3 < d <= t
  SIMKIT_BAND_EXCESS = 4,      // d > t
  SIMKIT_BAND_COUNT = 5,
};

// The kit's file: "SPSIMKIT", int32 version, then records of int32 tag, int32 payload length and
// payload, little-endian, up to the end record. Version 2 files may hold a solid.
enum : int32_t { SIMKIT_FILE_VERSION = 2 };

// Most cells a sampled stock takes.
enum : int64_t { SIMKIT_MAX_SAMPLES = 16 * 1024 * 1024 };

// A height grid for a sampled stock: cell (i, j) covers [minX + i stepX, minX + (i + 1) stepX] x
// [minY + j stepY, minY + (j + 1) stepY] and holds material from baseZ up to its height. Heights
// are in the kit's order: for each y index all x indices (heights[j * countX + i]). Cells at or
// below baseZ (within a tenth of the tolerance) hold nothing.
struct SimkitSampledGrid {
  double minX, minY;
  double stepX, stepY;
  int32_t countX, countY;
  double baseZ;
  const double *heights;
};

// ---- Stock -----------------------------------------------------------------------------------

// A stock from a closed profile trace in XZ (its x and z are read; arcs become chords within the
// tolerance). Points within the tolerance below x = 0 are moved onto the axis. ST_BAD_ARGS for a
// null argument, a tolerance that is not finite and positive, a point further below the axis, a
// profile of no area or not closed within the tolerance; ST_BAD_TOLERANCE when the stock is too
// large for a grid unit of a twentieth of the tolerance.
int simkitStockCreate(double tolerance, const Trace *profile, SimkitStock **out);
// A copy that cuts on its own. ST_BAD_ARGS for null arguments.
int simkitStockCopy(const SimkitStock *stock, SimkitStock **out);
// Frees the stock and nulls the pointer; nothing for null.
void simkitStockFree(SimkitStock **stock);
// The tolerance the stock was made with; 0 for null.
double simkitStockTolerance(const SimkitStock *stock);
// The grid unit (length of one integer step); 0 for null.
double simkitStockUnit(const SimkitStock *stock);
// Vertices the stock holds over all its tiles (what a cut's cost follows). ST_BAD_ARGS for null.
int simkitStockVertexCount(const SimkitStock *stock, int64_t *count);

// The half-profile: one closed trace per loop in XZ (y 0), outer loops counter-clockwise in (x, z),
// holes clockwise; the list is emptied first and stays empty for a stock cut away. For a solid,
// its turned envelope. ST_BAD_ARGS.
int simkitStockProfile(const SimkitStock *stock, TraceList *out);
// Area of the half-profile (the profile's area, not the solid's volume; a solid's envelope).
// ST_BAD_ARGS for null.
int simkitStockArea(const SimkitStock *stock, double *area);
// Box of the revolved stock: x and y within ±(largest radius), z over the profile; a solid's own
// box; the empty box (bsInitBox) for a stock cut away. ST_BAD_ARGS for null, ST_KIT_FAILURE.
int simkitStockBounds(const SimkitStock *stock, BBox *out);

// A sampled stock: a solid of the grid's columns, cells of equal height (within a tenth of the
// tolerance) merged into blocks so that a flat grid gives a box. It turns about the z axis like any
// stock (its envelope is the cylinder round its columns). ST_BAD_ARGS for null arguments, counts
// below 1 or above SIMKIT_MAX_SAMPLES, steps that are not positive, values that are not finite or
// a grid without material; ST_KIT_FAILURE.
int simkitStockCreateSampled(double tolerance, const SimkitSampledGrid *grid, SimkitStock **out);
// 1 when the stock is a solid, else 0 (also for null).
int simkitStockIsSolid(const SimkitStock *stock);
// Cuts the turning moves a solid gathered (the bridge calls it when an operation ends; the calls
// that look at the stock do it themselves). ST_OK for a profile stock. ST_BAD_ARGS for null.
int simkitStockFlush(SimkitStock *stock);
// Volume of the stock: the revolved profile's (Pappus) or the solid's. ST_BAD_ARGS for null.
int simkitStockVolume(const SimkitStock *stock, double *volume);
// Faces of the solid; 0 for a profile stock. ST_BAD_ARGS for null.
int simkitStockFaceCount(const SimkitStock *stock, int64_t *faces);
// Booleans run on the solid since it was made (or read); 0 for a profile stock.
int simkitStockBooleanCount(const SimkitStock *stock, int64_t *count);

// ---- Tools and cuts --------------------------------------------------------------------------

// A tool or holder from a closed outline in XZ about its reference point (x and z of the trace are
// read; arcs become chords within the tolerance; either direction). ST_BAD_ARGS for null, a
// tolerance that is not finite and positive, fewer than three distinct points or no area.
int simkitToolCreate(double tolerance, const Trace *outline, SimkitTool **out);
// An on-axis drill from its half profile (points at x <= 0 from the top of the axis down to the
// tip on the axis, the tip at the reference point, as the drilling tool builds it): the profile and
// its mirror make the outline. The errors of simkitToolCreate.
int simkitToolCreateDrill(double tolerance, const Trace *halfProfile, SimkitTool **out);
// Frees the tool and nulls the pointer; nothing for null.
void simkitToolFree(SimkitTool **tool);

// One straight move of the tool's reference point from `from` to `to` (x and z read). First the
// clashes are judged against the stock as it is: the swept holder (when given) sets
// SIMKIT_CLASH_HOLDER, the swept tool SIMKIT_CLASH_TOOL when `checkTool` is set (a transfer move);
// then the swept tool is taken from the stock (the holder never cuts). *clashes (may be null)
// receives the bits. ST_BAD_ARGS for a null stock, tool or point, or a point that is not finite.
int simkitCutMove(SimkitStock *stock, const SimkitTool *tool, const SimkitTool *holder, const Point3 *from,
                  const Point3 *to, int checkTool, int32_t *clashes);
// A threading move: cut as a plain groove along the move; the spindle angle is not used.
int simkitCutThreadMove(SimkitStock *stock, const SimkitTool *tool, const SimkitTool *holder, const Point3 *from,
                        const Point3 *to, double spindleAngle, int checkTool, int32_t *clashes);

// A drilling move of the tool's reference point from `from` to `to` (x, y and z) with the tool's
// axis (from the tip towards the shank; any length but zero). The drill and the holder are taken
// as solids of revolution about that axis: the convex hull of their outlines (x the radius, z
// along the axis). A move along the axis sweeps the outline lengthened; any other move sweeps the
// convex solid (faceted within the stock's tolerance, inside the true one). On a profile stock a
// move on the spindle axis with the axis along ±z cuts the profile as simkitCutMove does; any other
// makes the stock a solid first. Clashes as simkitCutMove, judged on volume: more than
// tolerance³ of overlap. ST_BAD_ARGS for null or non-finite arguments or a null axis.
int simkitCutDrillMove(SimkitStock *stock, const SimkitTool *tool, const SimkitTool *holder, const Point3 *from,
                       const Point3 *to, const Point3 *axis, int checkTool, int32_t *clashes);

// ---- Section, mesh, STL ----------------------------------------------------------------------

// The section with the plane through `point` normal to `normal`, appended to the list as closed
// traces. A plane through the axis gives the profile and its mirror (one loop for a stock closed
// to the axis, two for a through bore), x of the profile along normal x axis; any other plane
// slices the mesh revolved at the stock's tolerance. A solid's section is its own: one closed trace
// per loop, curves as points within the tolerance, each vertex once and the first repeated at the
// end. ST_BAD_ARGS for null arguments or a null normal; ST_KIT_FAILURE.
int simkitStockSection(const SimkitStock *stock, const Point3 *point, const Point3 *normal, TraceList *out);
// Facets round that keep every chord of the largest radius within the facet tolerance (at least
// 8). ST_BAD_ARGS for null arguments or a tolerance that is not finite and positive.
int simkitStockFacetsFor(const SimkitStock *stock, double facetTolerance, int *facets);
// The revolved stock as a closed mesh named "Simulation Stock" with outward normals, `facets`
// sectors round (SIMKIT_DISPLAY_FACETS for display); a solid meshed so that a circle of its
// largest radius would get that many sectors (never finer than a tenth of its tolerance). ST_BAD_ARGS for facets outside 3 .. 1e6 or
// null arguments; ST_FAILURE for a stock cut away; ST_NO_MEMORY when it would not fit a mesh.
int simkitStockMesh(const SimkitStock *stock, int facets, Mesh **out);
// A binary STL file of the mesh revolved (or the solid meshed) at the facet tolerance, its 80-byte header holding the
// solid's name (cut to 80 bytes, padded with zeros); a temporary file renamed over the path. The
// errors of simkitStockFacetsFor and simkitStockMesh, ST_WRITE_FAILED / ST_DISK_FULL.
int simkitStockWriteStl(const SimkitStock *stock, double facetTolerance, const char *solidName, const char *path);

// ---- Comparison ------------------------------------------------------------------------------

// A spatial index over the live triangles of the set's meshes. ST_BAD_ARGS for null arguments,
// ST_FAILURE for a set without a live triangle.
int simkitPartCreate(const GeomSet *part, SimkitPart **out);
void simkitPartFree(SimkitPart **part);
// Signed distance from the point to the part: negative inside (behind the nearest triangle's
// outward side). ST_BAD_ARGS for null arguments.
int simkitPartDistance(const SimkitPart *part, const Point3 *point, double *distance);
// The band of a signed distance for the comparison tolerance t (SIMKIT_BAND_*).
int32_t simkitBandOf(double distance, double tolerance);
// For every vertex of any mesh: its signed distance to the part and its band. The arrays hold
// mesh->vertexCount entries (either may be null); deleted vertices get distance 0 and band -1.
// ST_BAD_ARGS for null mesh or part, or a tolerance that is not finite and positive.
int simkitCompareMesh(const Mesh *mesh, const SimkitPart *part, double tolerance, double *distances, int32_t *bands);

// ---- File ------------------------------------------------------------------------------------

// The stock into an open writer (a file of its own or a part file at its position). Write
// statuses.
int simkitStockWrite(const SimkitStock *stock, SafeWriter *writer);
// A stock read from the reader's budget; every length is checked against the bytes that remain:
// ST_READ_FAILED for a short or damaged file (nothing handed out).
int simkitStockRead(BinReader *reader, SimkitStock **out);
// The stock as a file of its own, through a temporary file renamed over the path.
int simkitStockSave(const SimkitStock *stock, const char *path);
// ST_FILE_NOT_FOUND when the file cannot be opened, else simkitStockRead over the whole file.
int simkitStockLoad(const char *path, SimkitStock **out);
