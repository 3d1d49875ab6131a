#pragma once
// A uniform grid of square cells over the XY box of a part's geometry. Every cell holds lists of
// the mesh entities (or tool-offset entities) that can matter there. Mesh finishing merges the
// coincident vertices of large meshes through a vertex grid.

#include <cstdint>

#include "core/bs.h"
#include "core/darray.h"

struct ElemArray;
struct GeomSet;
struct Mesh;
struct MeshEdge;
struct MeshTriangle;
struct MeshVertex;
struct RapidModel;
struct TriangleOffset;
struct EdgeOffset;
struct VertexOffset;

// Entity kinds the cells hold.
enum : int32_t {
  GRID_VERTICES = 0x1,
  GRID_EDGES = 0x10,
  GRID_TRIANGLES = 0x100,
  GRID_TRIANGLE_OFFSETS = 0x1000,
  GRID_EDGE_OFFSETS = 0x10000,
  GRID_VERTEX_OFFSETS = 0x100000,
};

// One cell: a list per entity kind, null when the kind is not selected.
struct GridCell {
  int32_t reserved0;                  // zero
  int32_t reserved1;                  // zero
  ChunkPtrArray *vertices;            // MeshVertex *
  ChunkPtrArray *edges;               // MeshEdge *
  ChunkPtrArray *triangles;           // MeshTriangle *
  ChunkPtrArray *triangleOffsets;
  ChunkPtrArray *edgeOffsets;
  ChunkPtrArray *vertexOffsets;
};

struct Grid {
  int32_t stamp;          // change stamp, renewed at creation and at every clear
  int32_t kindFlags;      // GRID_* kinds the cells hold
  GeomSet *geometry;      // the geometry the grid was built for; not owned
  double cellSize;        // edge length of a cell
  double minX, maxX;      // the box's X range widened by one cell on each side
  double minY, maxY;
  double zMin, zMax;      // Z range accepted by the z filters
  int32_t nx, ny;         // cells along X and Y
  GridCell *cells;        // nx x ny cells; column ix, row iy at cells[ix * ny + iy]
};

// A record appended to the hit list of a range collection.
struct GridHit {
  int32_t reserved0;
  int32_t reserved1;
  int32_t kind;           // one GRID_* kind
  void *entity;           // the vertex, edge or triangle, or the offset record
  int32_t flags;          // zero; consumers mark processed hits with bit 2
  int32_t reserved2;
};

// New grid with empty lists of the selected kinds over the box (cells of about cellSize, at most
// about 100 along each side, one cell of margin all round). zRange (two doubles) may be null: the
// box's z range. The lists grow in blocks of the geometry's average triangle count per cell
// (20 to 100). A null box makes nothing and returns 0; -2 for no out, a box that is not finite,
// or a cell size that is not a positive finite length once the box has enlarged it (0 on a box
// with extent takes a hundredth of the extent); -7 (nothing stored) without memory.
int GRIDCreate(int kindFlags, GeomSet *geometry, const BBox *box, double cellSize, const double *zRange,
               Grid **out);
// Frees every list of every cell, the cells and the record; nulls the pointer.
void GRIDFree(Grid **grid);
// The cell of a point; a point on a cell border belongs to the lower cell.
void GRIDCellOfPoint(const Grid *grid, const Point3 *p, int *ix, int *iy);
// Files a live vertex whose z lies in the grid's z range into its cell. 0 for a null grid or
// vertex and for a grid without vertex lists; failures of the list pass up.
int GRIDAddVertex(Grid *grid, MeshVertex *vertex);

// Merges the coincident vertices of a mesh (within 1e-6 on each axis and 1e-6 apart) through a
// temporary vertex grid over the mesh's box. -9 for a null mesh, -7.
int GRIDMergeMeshVertices(Mesh *mesh);
// The merge itself over the vertices filed in the grid: each live vertex in array order takes
// over the live vertices that coincide with it (their edges are moved onto it, they are flagged
// deleted). Ends with the mesh's visit states reset. -9 for a null mesh or grid, -2 when no cell
// holds a vertex, -7.
int GRIDMergeVerticesByCell(Mesh *mesh, Grid *grid);

// Point hash: a grid whose nx cells (ny = 1) are the buckets; each bucket's vertex list is
// created on first use. Free it with GRIDFree. GRIDFindOrAddPoint files a vertex under the
// bucket of its cell in a lattice of cubes sixteen merge tolerances wide and searches the buckets
// of every cell within the tolerance, so it finds what a search of the whole array finds.
// New hash of bucketCount empty buckets. -2 for no out or a count that is not positive, -7.
int GRIDCreateHash(int bucketCount, Grid **out);
// Bucket of a point from the bit patterns of its coordinates in single precision (-0 hashes as
// +0); the end-point graph of traces files by it. 0 for a null point or no buckets.
unsigned GRIDHashPoint(unsigned bucketCount, const Point3 *p);
// The first vertex of the array (lowest address) listed in the hash whose x, y and z each lie
// within 1e-6 of p, as meshFindOrAddPoint finds it; otherwise the next record of the caller's
// array (vertices[*vertexCount], then *vertexCount grows by one) takes p and is listed in the
// hash. -2 for null arguments, a bucket count outside 1 .. the hash's
// buckets, or a full array (*vertexCount reached capacity): nothing changes then; -7.
int GRIDFindOrAddPoint(Grid *hash, int bucketCount, MeshVertex *vertices, int *vertexCount, int capacity,
                       const Point3 *p, MeshVertex **out);

// The holder of the interference model of one geometry set.
struct InterferenceModel {
  int32_t reserved0;      // zero
  int32_t reserved1;      // zero
  RapidModel *model;
  ChunkPtrArray *hits;    // hit list, 100 pointers a block
};

// Makes, remakes or clears the grid (the grid is remade with the box's own z range when
// GRIDNeedsRebuild says so, else its selected lists are cleared), then fills it. 0 and nothing
// for a null box; -2 for a null grid address; failures of creation and filling pass up.
int GRIDBuild(int kindFlags, GeomSet *geometry, const BBox *box, double cellSize, Grid **grid);
// 1 when the grid cannot be reused: null, built for another geometry or other kinds, with cells
// smaller than requested, or older than the geometry's stamp. Larger cells are reused.
int GRIDNeedsRebuild(int kindFlags, const GeomSet *geometry, const BBox *box, double cellSize, const Grid *grid);
// Files every entity of the selected kinds of the geometry's meshes, in the order vertices,
// edges, triangles, triangle offsets, edge offsets, vertex offsets; the first failure ends it.
// 0 for a null grid.
int GRIDFill(int kindFlags, GeomSet *geometry, Grid *grid);
// Empties the selected lists of every cell and restamps the grid. Nothing for null.
void GRIDClear(int kindFlags, Grid *grid);
// Cell range of the XY rectangle range = {x0, x1, y0, y1}: truncations clamped into the grid.
void GRIDGetCellRange(const Grid *grid, const double range[4], int *ix0, int *ix1, int *iy0, int *iy1);
// Appends to `hits` (an array of GridHit) one record per entity of the selected kinds met along
// the XY segment A-B: every entity once; offset entities that lie wholly on one side of the line
// through A and B are left out; vertices only with a vertex offset. The entities' collection
// marks are clear again on return. -2 for null arguments or an array of other elements; a failing
// append returns its status (the hits appended so far stay).
int GRIDCollectInRange(int kindFlags, const Point3 *A, const Point3 *B, Grid *grid, ElemArray *hits);

// Per-kind filing over the meshes of a set (ring order); each stops at the first failure.
int GRIDAddVertices(GeomSet *geometry, Grid *grid);
int GRIDAddEdges(GeomSet *geometry, Grid *grid);
int GRIDAddTriangles(GeomSet *geometry, Grid *grid);
int GRIDAddTriangleOffsets(GeomSet *geometry, Grid *grid);
int GRIDAddEdgeOffsets(GeomSet *geometry, Grid *grid);
int GRIDAddVertexOffsets(GeomSet *geometry, Grid *grid);
// One entity. Deleted entities, a null grid or entity and a grid without lists of the kind add
// nothing (0) unless said otherwise.
// A live edge with an edge offset (flag 8) whose z extent meets the grid's: cells near the edge.
int GRIDAddEdge(Grid *grid, MeshEdge *edge);
// A live triangle whose box meets the grid's z range: every cell of its XY box.
int GRIDAddTriangle(Grid *grid, MeshTriangle *triangle);
// Cells near the moved triangle or inside it, when its moved corners' z extent meets the grid's.
int GRIDAddTriangleOffset(Grid *grid, TriangleOffset *record);
// Cells near or inside the rectangle. -2 for a null grid, record or edge.
int GRIDAddEdgeOffset(Grid *grid, EdgeOffset *record);
// Cells whose centre lies within the circle widened by half a cell diagonal. -2 for a null grid,
// record or vertex.
int GRIDAddVertexOffset(Grid *grid, VertexOffset *record);

// Collision holder: the interference model of the set's live triangles and an empty hit list.
// -2 for null arguments, -7, or the model builder's result (5 for a set without live
// triangles); nothing stored on failure.
int GRIDCreateCollisionModel(GeomSet *geometry, InterferenceModel **out);
// Frees an existing holder and creates a new one.
int GRIDRebuildCollisionModel(GeomSet *geometry, InterferenceModel **model);
// Frees the model, the hit list and the holder; nulls the pointer. Nothing for null.
void GRIDFreeCollisionModel(InterferenceModel **model);

// Writes four log lines: the cell counts, the largest and the smallest non-zero entry counts of
// the offset lists, and the memory of the cells and their offset lists. Nothing for null.
void GRIDLogStatistics(const Grid *grid);
