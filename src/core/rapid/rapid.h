#pragma once
// Interference model: a binary tree of oriented bounding boxes over the live triangles of a
// geometry set's meshes, or a model of one oriented box. Two models are tested against each
// other by descending both trees (separating-axis test on box pairs, exact triangle overlap at
// the leaves); the touching triangle pairs go into the module's contact list.
//
// A model is new (state 0), collecting (1, after rapidResetModel) or built (3, after
// rapidEndModel or rapidSetBox). The contact list, the query transform and the build work areas
// are module-wide: one build or query at a time, on one thread. The tree is built and descended
// with explicit stacks, so unbalanced splits cost no call depth.

#include <cstdint>

struct GeomSet;
struct Mesh;
struct MeshTriangle;
struct ChunkPtrArray;

// One triangle of a model; contacts name triangles by `index`, the entry's own position.
struct RapidTriangle {
  Mesh *mesh;
  MeshTriangle *triangle;
  int32_t index;
};

// One node of the tree. R holds the box's axes as columns (row-major), T its centre: for the
// root relative to the model's frame, for every other box relative to its parent's frame.
struct RapidBox {
  RapidBox *first;           // children, both null for a leaf
  RapidBox *second;
  double R[3][3];
  double T[3];
  double d[3];               // half sizes along the three axes
  RapidTriangle *triangle;   // the triangle of a leaf; null for inner boxes and a single box
};

struct RapidModel {
  int32_t isBox;             // 1 for a model of one oriented box
  RapidBox *boxes;           // the root first; room for twice the triangle count
  int32_t boxCapacity;       // twice the triangle count
  RapidTriangle *triangles;
  int32_t count;             // entries in use
  int32_t capacity;          // room; doubles when full, starting at 1
  int32_t state;             // 0 new, 1 collecting, 3 built
};

// Area-weighted moments of a triangle or of a set of triangles (work record of the build).
struct RapidMoment {
  double area;
  double first[3];           // one triangle: its centroid; a sum: the area-weighted centroid sum
  double second[3][3];
};

// A touching pair: triangle indexes in model 1 and model 2, -1 on the side of a single box.
struct RapidContact {
  int32_t first;
  int32_t second;
};

enum : int {
  RAPID_STATE_NEW = 0,
  RAPID_STATE_COLLECTING = 1,
  RAPID_STATE_BUILT = 3,
  RAPID_FIRST_CONTACT = 2,   // query flag: stop at the first contact
  RAPID_EMPTY_MODEL = 5,     // result of a build without a triangle (not a negative code)
};

// New model of the set's live triangles (an existing model in *out is freed first). 0, -2 for a
// null set or out, -7, or 5 when the set has no live triangle (*out stays null).
int rapidCreateModel(GeomSet *geometry, RapidModel **out);
// New model of one box: axes a and b (unit, perpendicular; the third axis is a x b), centre and
// full sizes along the axes (an existing model in *out is freed first). 0, -2 for null
// arguments, -7.
int rapidCreateBoxModel(const double a[3], const double b[3], const double centre[3], const double size[3],
                        RapidModel **out);
// Frees boxes, triangles and the model; nulls the pointer. Nothing for null.
void rapidFreeModel(RapidModel **model);
// Frees boxes and triangles, makes the contact list ready and starts collecting. 0 when the model
// was new or built, -2 when it was already collecting (the reset is done all the same); -2 for a
// null model, -7 when the contact list cannot be made.
int rapidResetModel(RapidModel *model);
// Appends a triangle (index = its position). -2 for null arguments or a model that is not
// collecting; -7.
int rapidAddTriangle(RapidModel *model, Mesh *mesh, MeshTriangle *triangle);
// Appends every live triangle of every mesh of the set, meshes in ring order. -2 for null
// arguments, when the contact list is not ready, or the model is built or a box; -7.
int rapidAddGeomSet(GeomSet *geometry, RapidModel *model);
// Builds the tree; state 3. 0 (also for a single box), -2 when the contact list is not ready or
// the model is not collecting, 5 for a model without triangles, -7.
int rapidEndModel(RapidModel *model);
// Makes the model one box (R = [a, b, a x b], T = centre, d = size / 2). -2 for null arguments or
// a model that is built already; -7.
int rapidSetBox(const double a[3], const double b[3], const double centre[3], const double size[3],
                RapidModel *model);

// Tests model 1 placed by (R1, T1, s1) against model 2 placed by (R2, T2, s2): a model point p
// lies at s R p + T. flag RAPID_FIRST_CONTACT stops at the first contact. Returns the number of
// contacts (the list is replaced), -2 when a model is not built, -7 when the list cannot grow.
int rapidCollide(const RapidModel *model1, const double R1[3][3], const double T1[3], double s1,
                 const RapidModel *model2, const double R2[3][3], const double T2[3], double s2, int flag);
// rapidCollide with both models where they are (identity, no translation, scale 1).
int rapidCollideAtRest(const RapidModel *model1, const RapidModel *model2, int flag);
// Clears the given lists (either may be null), queries all contacts at rest and appends for each
// contact the MeshTriangle of model 1 to list 1 and that of model 2 to list 2 (a -1 side adds
// nothing). 0, -2 (nothing collected), -7, or a failure of the append.
int rapidCollectContacts(const RapidModel *model1, const RapidModel *model2, ChunkPtrArray *list1,
                         ChunkPtrArray *list2);
// The contacts of the last query.
int rapidGetContactCount();
const RapidContact *rapidGetContacts();

// Steps of the build, open for tests.
// Eigenvectors (columns of vectors) and eigenvalues of the symmetric matrix a (destroyed) by the
// cyclic Jacobi method; returns the sweeps done, 50 (with a message on stderr) when it does not
// converge.
int rapidJacobi(double a[3][3], double vectors[3][3], double values[3]);
// Axes of a covariance matrix: the eigenvectors as columns of R, the largest eigenvalue's first.
// Returns the sweep count of the Jacobi method.
int rapidChooseSplitAxis(const double covariance[3][3], double R[3][3]);
// Separating-axis test of box A (half sizes a) and box B (half sizes b) whose axes are the
// columns of R and whose centre is T, both in A's frame. 0 when they overlap, else the number
// (1 to 15) of the first separating axis.
int rapidBoxesDisjoint(const double R[3][3], const double T[3], const double a[3], const double b[3]);
// 1 when the triangles P and Q touch or overlap (17-axis separating test), else 0.
int rapidTriangleOverlap(const double P1[3], const double P2[3], const double P3[3], const double Q1[3],
                         const double Q2[3], const double Q3[3]);
