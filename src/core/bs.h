#pragma once
// Small geometric and numeric helpers of the core: boxes, the tolerance table and units flag,
// rounding and comparison, vectors, angles, frames, rotations, colours and the basic palette.
// Geometric zero is 1e-14; the angle and frame functions treat vectors of length 1e-6 or less
// as null. Functions with an out flag set it to 1 or 0.

#include <cstdint>

// A point or a vector.
struct Point3 {
  double x, y, z;
};

// 3x3 matrix, row-major: m[row][column]. The frames built here hold the unit X axis in row 0,
// Y in row 1 and Z in row 2, so the matrix times a world vector gives its frame coordinates
// and the transposed matrix maps frame coordinates back.
struct Matrix3 {
  double m[3][3];
};

// Axis-aligned box. The empty box holds +DBL_MAX minima and -DBL_MAX maxima.
struct BBox {
  double minX, minY, minZ;
  double maxX, maxY, maxZ;
};

// Tolerances by index: 0 geometric zero, 1 coincidence (null vectors of bsNormalize),
// 6 angle snapping of arc parameters, 7 machining tolerance; 2 to 5 are read by nothing.
struct ToleranceTable {
  double values[8];
};

struct ColorRGB {
  uint8_t r, g, b;
};

// Components in [0, 1].
struct ColorRGBA {
  double r, g, b, a;
};

// Origin and three axes; the frame point (x, y, z) is origin + x xAxis + y yAxis + z zAxis.
struct PlaneFrame {
  Point3 origin;
  Point3 xAxis;
  Point3 yAxis;
  Point3 zAxis;
};

// Filled for the document's units by bsInitTolerances; starts with the inch values.
extern ToleranceTable g_toleranceTable;
// 1 metric, 0 inch; 0 until bsInitTolerances runs.
extern int g_metricUnits;

// Boxes.
BBox *bsInitBox(BBox *box);                                   // makes it empty, returns it
int bsIsBoxSet(const BBox *box);                              // 0 while any coordinate is still empty
void bsCopyBox(const BBox *source, BBox *destination);
void bsUnionBoxes(const BBox *a, const BBox *b, BBox *out);   // out may be a or b
void bsBoxesOverlap(const BBox *a, const BBox *b, int *overlap);     // closed intervals
void bsBoxesOverlapXY(const BBox *a, const BBox *b, int *overlap);
void bsBoxContainsPoint(const Point3 *p, const BBox *box, int *inside);
void bsBoxContainsPointXY(const Point3 *p, const BBox *box, int *inside);
void bsBoxContainsBoxXY(const BBox *inner, const BBox *outer, int *inside);
void bsExpandBox(BBox *box, const Point3 *margins);           // per-axis margin on both sides
void bsExpandBoxBy(BBox *box, double d);

// Tolerances and units.
void bsInitTolerances(int metric);                            // 0 inch, any other value metric
int bsIsMetric();
int bsGetTolerance(int index, double *value);                 // -2 outside 0..7
int bsSetTolerance(int index, double value);                  // -2 outside 0..7 or unless 0 < value < inf

// Numbers and names.
int bsEqual(double a, double b);                              // within 1e-14
int bsEqualTol(double a, double b, double tol);
int bsPointsEqualTol(const Point3 *p, const Point3 *q, double tol);   // per coordinate
int bsIsZeroVector(const Point3 *v);                          // every component within 1e-14
double bsRoundNearest(double x);                              // snaps within 1e-14; exact halves go down
double bsRoundDigits(double x, int n);                        // n decimal digits; n <= 0 rounds to an integer
int bsFileNameOffset(const char *path);                       // index behind the last '\' or '/'

// Vectors, angles and frames.
int bsNormalize(Point3 *v);                                   // -3 when within tolerance entry 1 of null
int bsArePointsCollinear(const Point3 *p0, const Point3 *p1, const Point3 *p2, int *collinear);
int bsTurnDirection2D(const Point3 *p0, const Point3 *p1, const Point3 *p2, int *turn);   // +1 left, -1 right, 0
// Radians from u to v in [0, 2 pi), counter-clockwise about `normal` (may be null: [0, pi]).
int bsAngleBetweenVectors(const Point3 *u, const Point3 *v, const Point3 *normal, double *angle);
// XY sine, cosine and degrees in [0, 360) of the turn from u to v; any output may be null.
int bsAngleBetweenVectors2D(const Point3 *u, const Point3 *v, double *sine, double *cosine, double *degrees);
int bsIsNonConvexPair(const Point3 *pa, const Point3 *na, const Point3 *pb, const Point3 *nb);
int bsArcAngleFromSagitta(double radius, double height, double *angle);
int bsFrameFromZAxis(const Point3 *z, Matrix3 *frame);
int bsFrameFromXZ(const Point3 *x, const Point3 *z, Matrix3 *frame);
int bsFrameFromXY(const Point3 *x, const Point3 *y, Matrix3 *frame);
void bsRotationMatrix(double cosine, double sine, const Point3 *unitAxis, Matrix3 *out);
void bsRotatePoint(const Point3 *p, const Point3 *unitAxis, double angle, Point3 *out);
void bsPlaneNormalFrom3Points(const Point3 *p0, const Point3 *p1, const Point3 *p2, Point3 *normal);
void bsMultiplyMatrices(const Matrix3 *a, const Matrix3 *b, Matrix3 *out);   // out may be a or b
int bsBisectVectors(const Point3 *u, const Point3 *v, Point3 *out);   // -3 for parallel or opposite

// Colours. A packed colour holds red in the lowest byte, then green, then blue.
void bsSetRGB(uint8_t r, uint8_t g, uint8_t b, ColorRGB *out);
void bsSetRGBA(double r, double g, double b, double a, ColorRGBA *out);   // clamped to [0, 1]
ColorRGB *bsRGBFromColorRef(ColorRGB *out, uint32_t colour);
uint32_t bsGetBasicColor(int index);                          // white outside 0..46
