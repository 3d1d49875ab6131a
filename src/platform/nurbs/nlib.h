#pragma once
// Our NURBS kernel: B-spline curves and surfaces (rational when they carry weights) held in kernel
// memory contexts, with the constructions, queries, evaluation, boxes, scaling and trimmed
// tessellation that the program's NURBS bridge calls. Built over Open CASCADE, which no caller
// sees: this header is plain.
//
// Contexts own everything made in them: records (curves, surfaces, tessellations) and the arrays
// handed out by the queries. N_enurbs releases all of it; a record is never freed by itself
// (U_kilcur and U_kilsur only drop its geometry).
//
// Every function that returns an int returns a code: 0 success, otherwise one of NK_* below.
// Callers look at the low 16 bits only. Nothing a kernel algorithm throws leaves this layer, and
// an output is written only on success.
//
// Knot vectors are flat: every knot repeated by its multiplicity, end knots included, so a curve
// of n + 1 poles and degree d has n + d + 2 knots.

enum : int {
  NK_OK = 0,
  NK_TESS_CHANGED = 1,   // tessellation failed after the surface was changed
  NK_BAD_ARGS = 2,       // null, out of range or inconsistent argument
  NK_NO_MEMORY = 3,
  NK_OUTSIDE = 4,        // evaluation outside the parameter range
  NK_NOT_DONE = 5,       // a kernel algorithm ended without a result
  NK_FAILURE = 6,        // a kernel algorithm failed
  NK_INVALID = 7,        // the record holds no geometry, or geometry that fails validation
};

struct NkContext;
struct NkCurve;
struct NkSurface;
struct NkTess;

struct NkPoint {
  double x, y, z;
};

// Three minimum and maximum pairs.
struct NkBox {
  double xmin, xmax, ymin, ymax, zmin, zmax;
};

// A curve recognised as a circle or an arc: the arc runs from centre + radius xDir by `sweep`
// degrees (0 < sweep <= 360) towards yDir, so end = centre + radius (cos a xDir + sin a yDir).
struct NkCircle {
  NkPoint centre;
  NkPoint start, end;
  NkPoint xDir, yDir;   // unit, in the circle's plane
  double radius;
  double sweep;
};

enum : int { NK_CURVE_OTHER = 0, NK_CURVE_CIRCLE = 2 };

// ---- Contexts and records ------------------------------------------------------------------------

int N_inurbs(NkContext **out);                        // a new empty context
int N_enurbs(NkContext **context);                    // frees all it holds and the context; nulls
// Moves every record and array of the source into the target; the source stays, empty.
int N_mgnurbs(NkContext *source, NkContext *target);
int N_ctxcnt(const NkContext *context);               // records and arrays held; 0 for null
long N_livcnt();                                      // records and arrays alive in the process

NkCurve *S_getcus(NkContext *context);                // empty records; null without memory
NkSurface *S_getsus(NkContext *context);
double *S_getr1d(NkContext *context, int last);       // last + 1 zeroed entries; null for last < 0
NkPoint *S_getp1d(NkContext *context, int last);

void U_inicur(NkCurve *curve);                        // drops any geometry
void U_inisur(NkSurface *surface);
void U_kilcur(NkCurve *curve);                        // drops the geometry; the record stays
void U_kilsur(NkSurface *surface);
int U_curcop(const NkCurve *source, NkCurve *target, NkContext *context);
int U_surcop(const NkSurface *source, NkSurface *target, NkContext *context);

// ---- Constructions -------------------------------------------------------------------------------

// Poles as x, y, z, w quadruples; the degree is knotCount - poleCount - 1. Weights other than 1
// make the curve rational.
int U_curspu(NkCurve *curve, int poleCount, const double *poles, int knotCount, const double *knots);
// Non-rational curve of lastPole + 1 poles.
int U_makcu2(int lastPole, const NkPoint *poles, int degree, const double *knots, NkCurve *curve);
// Rational curve from homogeneous coordinates (x w, y w, z w, w).
int U_makcu3(int lastPole, const double *xw, const double *yw, const double *zw, const double *w, int degree,
             const double *knots, NkCurve *curve);
// Degree-1 curve through lastPoint + 1 points, knots 0, 1, ..., lastPoint.
int N_igs106(int lastPoint, const NkPoint *points, NkCurve *curve);
// Ruled surface between two curves: v = 0 on a, v = 1 on b.
int N_igs118(const NkCurve *a, const NkCurve *b, NkSurface *surface);
// The profile turned about the axis from startAngle to endAngle (radians, right hand about
// axisStart -> axisEnd); u runs round the axis, v along the profile.
int N_igs120(NkPoint axisStart, NkPoint axisEnd, const NkCurve *profile, double startAngle, double endAngle,
             NkSurface *surface);
// Tabulated cylinder: the directrix swept by the vector from its start point to `end`; v = 0 on
// the directrix.
int N_igs122(const NkCurve *directrix, NkPoint end, NkSurface *surface);
// General curve: upper pole index, degree, lastPole + degree + 2 knots, weights (null: all 1),
// poles, and the parameter range [t0, t1] kept of it (the whole curve when it covers it).
int N_igs126(int lastPole, int degree, const double *knots, const double *weights, const NkPoint *poles, double t0,
             double t1, NkCurve *curve);
// General surface: upper pole indexes in u and v, degrees, flat knot vectors, weights (null: all
// 1) and poles with u running fastest (index i + (lastU + 1) j), the range kept of it.
int N_igs128(int lastU, int lastV, int degreeU, int degreeV, const double *uKnots, const double *vKnots,
             const double *weights, const NkPoint *poles, double u0, double u1, double v0, double v1,
             NkSurface *surface);
// Bilinear patch over the corners in grid order: (u0, v0), (u1, v0), (u0, v1), (u1, v1).
int N_cmsbil(const NkPoint corners[4], NkSurface *surface);
// Four-sided (Coons) surface over two pairs of opposite sides: u0 and u1 run in u, both starting on
// v0; v0 and v1 run in v, both starting on u0. The sides must meet at the four corners.
int N_ascblc(const NkCurve *u0, const NkCurve *u1, const NkCurve *v0, const NkCurve *v1, NkSurface *surface);
// Curve through lastPoint + 1 points. Degree 1: the polyline; otherwise the C2 cubic interpolant
// (raised to a higher degree when asked), with the end tangents when they are not zero.
int N_fitgcd(const NkPoint *points, int lastPoint, int degree, NkPoint startTangent, NkPoint endTangent,
             NkCurve *curve);
// A curve that stands for one point: degree 1, both poles at the point, knots 0, 0, 1, 1. The
// further arguments are the dimension and order of that form and must be 2 and 2.
int N_curpoi(double x, double y, double z, int dimension, int order, NkCurve *curve);
// The image of a model-space curve in the surface's parameter plane (x = u, y = v, z = 0) over the
// curve's whole range, within the tolerance, running the other way when reversed is not 0. On a
// surface closed in u or v the image is moved by the period where that brings its start nearer to
// startNear (may be null). NK_INVALID when it cannot be found.
int N_prjcur(const NkCurve *curve, const NkSurface *surface, double tolerance, int reversed, const NkPoint *startNear,
             NkCurve *out);
// NK_INVALID when the record holds no geometry or geometry that is not finite; the caller's name
// is for the kernel's own diagnostics.
int E_curdef(const NkCurve *curve, const char *caller);
int E_surdef(const NkSurface *surface, const char *caller);

// ---- Queries -------------------------------------------------------------------------------------

int U_curdeg(const NkCurve *curve, int *degree);
int U_curind(const NkCurve *curve, int *lastPole);
// The flat knot vector in an array of the context: knots[0 .. *lastKnot].
int U_curknt(const NkCurve *curve, NkContext *context, int *lastKnot, double **knots);
// Poles as x, y, z, w quadruples in an array of the context: *lastPole + 1 of them.
int U_curpwu(const NkCurve *curve, NkContext *context, int *lastPole, double **poles);
int U_curpar(const NkCurve *curve, double *t0, double *t1);
int U_surdeg(const NkSurface *surface, int *degreeU, int *degreeV);
int U_surknt(const NkSurface *surface, NkContext *context, int *lastU, double **uKnots, int *lastV,
             double **vKnots);
int U_surpku(const NkSurface *surface, int *lastPoleU, int *lastPoleV);
int U_surpar(const NkSurface *surface, double *u0, double *u1, double *v0, double *v1);
int U_iscurc(const NkCurve *curve);     // 1 when the ends meet, else 0 (also for no geometry)
int U_iscurp(const NkCurve *curve);     // 1 when periodic
int U_issurc(const NkSurface *surface); // bit 1: closed in u, bit 2: closed in v
int U_issurp(const NkSurface *surface); // bit 1: periodic in u, bit 2: periodic in v
// NK_CURVE_CIRCLE with the circle when the curve keeps within the tolerance of one circle and runs
// round it one way (a degree-2 rational arc, or any curve whose samples do); NK_CURVE_OTHER
// otherwise.
int N_curtyp(const NkCurve *curve, double tolerance, int *type, NkCircle *circle);

// ---- Evaluation, boxes, scaling ------------------------------------------------------------------

// out[0] the point, out[k] the k-th derivative, k <= derivatives <= 2. NK_OUTSIDE for a parameter
// outside the range (out untouched).
int N_curevn(const NkCurve *curve, double t, int derivatives, NkPoint *out);
// out[0] the point; with derivatives 1 also out[1] = dS/du, out[2] = dS/dv.
int N_surevn(const NkSurface *surface, double u, double v, int derivatives, NkPoint *out);
void A_extpoc(const NkPoint *record, double *x, double *y, double *z);
// The box of the control points, which holds the curve or surface.
int N_curbox(const NkCurve *curve, NkBox *box);
int N_surbox(const NkSurface *surface, NkBox *box);
void G_boxbre(const NkBox *box, NkPoint *minimum, NkPoint *maximum);
// Scales about the origin by sx, sy, sz.
int N_cursca(NkCurve *curve, double sx, double sy, double sz);
int N_sursca(NkSurface *surface, double sx, double sy, double sz);

// ---- Tessellation --------------------------------------------------------------------------------

// Meshes the surface within its trim loops. The loops are given as parameter-space curves
// (x = u, y = v; z ignored): loopCount loops, loop k made of curveCounts[k] curves taken in order
// from `curves`; the first loop bounds the face, the others are holes. No loops: the whole
// surface. Chord and angle tolerances drive the mesher; the kernel tolerance joins the trim
// curves. The result is a record of the context.
int N_tessur(NkContext *context, const NkSurface *surface, int loopCount, const int *curveCounts,
             NkCurve *const *curves, double chordTolerance, double angleTolerance, double kernelTolerance,
             NkTess **out);
// The mesh's vertices (model points and their u, v in uv as x, y) and its triangles as index
// triples, counter-clockwise seen against the surface normal. The arrays belong to the record.
int N_tesbat(const NkTess *tess, int *vertexCount, const NkPoint **points, const NkPoint **uv, int *triangleCount,
             const int **corners);
// The boundary edges (edges of one triangle only) as index pairs.
int N_tesbae(const NkTess *tess, int *edgeCount, const int **ends);
