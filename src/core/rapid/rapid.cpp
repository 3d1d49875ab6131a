/*
 * Builds trees of oriented bounding boxes over mesh triangles and finds which triangles of two
 * placed models meet. A model is reset, given its triangles and then ended; ending it fits the
 * boxes from area moments and expresses every box below the root relative to its parent. A query
 * works out how the two roots lie to each other, walks both trees together, drops box pairs that a
 * separating axis parts and tests the triangles of the leaf pairs that remain. The contacts and
 * the transform of the running query are module variables, so queries must not overlap in time,
 * and a new query replaces the contacts of the one before. Corners are read from the mesh again
 * during a query, so the meshes must outlive the model and keep their shape after the build.
 */
#include "core/rapid/rapid.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/numtext.h"
#include "core/ring.h"
#include "core/status.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Module state.

struct ContactList {
  // Owned by this list and moved by realloc when addContact grows it, so a pointer from
  // rapidGetContacts may dangle after the next query.
  RapidContact *items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  // Set once the first block exists. rapidAddGeomSet and rapidEndModel refuse to work before that,
  // which is why rapidResetModel has to come first.
  bool ready = false;
  ~ContactList() { std::free(items); }
};
ContactList g_contacts;

// The running query: first-contact mode and the transform of model 1 into model 2's frame.
bool g_firstContact = false;
// A corner p of model 1 becomes g_ms * (g_mR p) + g_mT in model 2's own coordinates. rapidCollide
// sets all three before the descent and collideTriangles reads them.
double g_mR[3][3];
double g_mT[3];
double g_ms = 1.0;

constexpr int kFirstContacts = 100;

// Allocates the list on the first call and does nothing later, so each entry point that needs it
// can call it freely.
int makeContactsReady() {
  if (g_contacts.ready) return ST_OK;
  g_contacts.items = static_cast<RapidContact *>(std::calloc(kFirstContacts, sizeof(RapidContact)));
  if (g_contacts.items == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  g_contacts.capacity = kFirstContacts;
  g_contacts.count = 0;
  g_contacts.ready = true;
  return ST_OK;
}

// Appends one pair, doubling the block when it is full: 100, 200, 400 and so on. The old block
// stays in place until realloc has succeeded, so a failure keeps the contacts found so far.
int addContact(int first, int second) {
  if (g_contacts.items == nullptr) {
    g_contacts.items = static_cast<RapidContact *>(std::calloc(kFirstContacts, sizeof(RapidContact)));
    if (g_contacts.items == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    g_contacts.capacity = kFirstContacts;
    g_contacts.count = 0;
  }
  if (g_contacts.count >= g_contacts.capacity) {
    if (g_contacts.capacity > INT32_MAX / 2) return STATUS_ERR(ST_NO_MEMORY);
    const int32_t grown = g_contacts.capacity * 2;
    void *block = std::realloc(g_contacts.items, static_cast<size_t>(grown) * sizeof(RapidContact));
    if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    g_contacts.items = static_cast<RapidContact *>(block);
    // realloc leaves the new half undefined; clearing it keeps the unused entries zero, as calloc
    // made the first ones.
    std::memset(g_contacts.items + g_contacts.capacity, 0,
                static_cast<size_t>(grown - g_contacts.capacity) * sizeof(RapidContact));
    g_contacts.capacity = grown;
  }
  g_contacts.items[g_contacts.count].first = first;
  g_contacts.items[g_contacts.count].second = second;
  ++g_contacts.count;
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Small 3x3 algebra. Matrices are row-major; "columns" are the box axes.

// Plain minimum and maximum (the library's fmin and fmax are calls that care for NaN).
inline double lower(double a, double b) { return b < a ? b : a; }
// The bounding loops pass the running bound as a. A NaN in b makes the comparison false, so the
// bound stays as it was.
inline double upper(double a, double b) { return b > a ? b : a; }

void setIdentity(double m[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

// out = a b
void mul(const double a[3][3], const double b[3][3], double out[3][3]) {
  // The product is gathered in a local array, so out may be the same matrix as a or b. fitTree
  // relies on this for mulTransposed when it rewrites a child's R in place.
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  std::memcpy(out, r, sizeof r);
}

// out = aT b
void mulTransposed(const double a[3][3], const double b[3][3], double out[3][3]) {
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[0][i] * b[0][j] + a[1][i] * b[1][j] + a[2][i] * b[2][j];
  std::memcpy(out, r, sizeof r);
}

// out = m v
void mulVec(const double m[3][3], const double v[3], double out[3]) {
  const double r[3] = {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                       m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                       m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
  std::memcpy(out, r, sizeof r);
}

// out = mT v
void mulTransposedVec(const double m[3][3], const double v[3], double out[3]) {
  const double r[3] = {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2],
                       m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
                       m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
  std::memcpy(out, r, sizeof r);
}

void cross(const double a[3], const double b[3], double out[3]) {
  const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, r, sizeof r);
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void sub(const double a[3], const double b[3], double out[3]) {
  // Written component by component without a buffer, which still allows out to be a or b because
  // each result needs its own component alone.
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

// Scales v to unit length; false (v unchanged) for a null vector.
bool normalize(double v[3]) {
  const double len = std::sqrt(dot(v, v));
  // The negated comparison also turns away a NaN length, and the second test an infinite one, so v
  // is divided by a usable length or left alone.
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Triangles and moments.

// Corners of a model triangle in corner order; false when its edges do not close.
bool cornersOf(const RapidTriangle *t, double p[3][3]) {
  MeshVertex *c[3];
  if (t == nullptr || t->triangle == nullptr || meshGetTriangleCorners(t->triangle, c) != ST_OK) return false;
  for (int k = 0; k < 3; ++k) {
    p[k][0] = c[k]->position.x;
    p[k][1] = c[k]->position.y;
    p[k][2] = c[k]->position.z;
  }
  return true;
}

// Fills the area, the centroid (in first) and the integral of x_i x_j over the triangle (in
// second). With corner coordinates 0, 0 and 3 on one axis the centroid is 1 and s is 9, so second
// is area * (9 + 9) / 12 = 1.5 * area. A triangle of zero area gets the plain corner sum s
// instead.
void triangleMoment(const double p[3][3], RapidMoment *m) {
  double e1[3], e2[3], n[3];
  sub(p[1], p[0], e1);
  sub(p[2], p[0], e2);
  cross(e1, e2, n);
  m->area = std::sqrt(dot(n, n)) * 0.5;
  for (int i = 0; i < 3; ++i) m->first[i] = (p[0][i] + p[1][i] + p[2][i]) / 3.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double s = p[0][i] * p[0][j] + p[1][i] * p[1][j] + p[2][i] * p[2][j];
      m->second[i][j] = m->area != 0.0 ? m->area * (9.0 * m->first[i] * m->first[j] + s) / 12.0 : s;
    }
}

void clearMoment(RapidMoment *m) { std::memset(m, 0, sizeof *m); }

// In a single moment first is the centroid, but in a sum it is the centroid weighted by area,
// hence the product here. second already contains the area and is added as it is. The two kinds
// must not be mixed: meanOf and covarianceOf expect sums.
void addMoment(const RapidMoment &m, RapidMoment *sum) {
  sum->area += m.area;
  for (int i = 0; i < 3; ++i) sum->first[i] += m.area * m.first[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) sum->second[i][j] += m.second[i][j];
}

// Needs a non-zero total area; buildHierarchy gives triangles of zero area a substitute weight
// before any sum is made.
void meanOf(const RapidMoment &sum, double mean[3]) {
  for (int i = 0; i < 3; ++i) mean[i] = sum.first[i] / sum.area;
}

// Second moments about the mean, not divided by the area, since a common factor does not change
// the eigenvectors. With area 2, first 6 and second 20 on one axis the result is 20 - 36 / 2 = 2.
void covarianceOf(const RapidMoment &sum, double c[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = sum.second[i][j] - sum.first[i] * sum.first[j] / sum.area;
}

// ---------------------------------------------------------------------------------------------
// Build.

struct BuildWork {
  // Scratch data of one build. There is no destructor, so buildHierarchy has to call release on
  // every way out once the arrays are allocated; the model and its boxes are not freed here.
  RapidModel *model = nullptr;
  RapidMoment *moments = nullptr;   // one per triangle
  double (*corners)[3][3] = nullptr;   // the corners of every triangle
  int32_t *indices = nullptr;       // the index list that the fitting partitions
  int32_t *parents = nullptr;       // parent box of every box
  // Next unused entry of model->boxes. Boxes are handed out in pairs, so a child's index is higher
  // than its parent's.
  int32_t nextFree = 0;
  void release() {
    std::free(moments);
    std::free(corners);
    std::free(indices);
    std::free(parents);
    moments = nullptr;
    corners = nullptr;
    indices = nullptr;
    parents = nullptr;
  }
};

// The frame of a leaf: the longest side (the later one on equal lengths) as the first axis, the
// triangle's normal as the third.
void makeLeaf(RapidBox *box, RapidTriangle *triangle, const double p[3][3]) {
  double e[3][3];
  sub(p[1], p[0], e[0]);
  sub(p[2], p[1], e[1]);
  sub(p[0], p[2], e[2]);
  int longest = 0;
  double best = dot(e[0], e[0]);
  for (int k = 1; k < 3; ++k) {
    const double len = dot(e[k], e[k]);
    // For corners (0,0,0), (4,0,0) and (0,3,0) the squared sides are 16, 25 and 9, so the second
    // side becomes the first axis, (-0.8, 0.6, 0). The half extents then come out as 2.5, 1.2 and
    // 0.
    if (len >= best) {
      best = len;
      longest = k;
    }
  }
  double u[3] = {e[longest][0], e[longest][1], e[longest][2]};
  double n[3];
  cross(e[0], e[1], n);
  const bool hasAxis = normalize(u);
  if (!normalize(n)) {
    // A degenerate triangle: any frame whose first axis runs along its extent.
    if (!hasAxis) {
      u[0] = 1.0, u[1] = 0.0, u[2] = 0.0;
    }
    // A helper axis that is not nearly parallel to u, so the cross product cannot vanish: x while
    // abs(u[0]) is below 0.9, otherwise y. For u = (1,0,0) it is y, which gives n = (0,0,1) and v
    // = (0,1,0).
    const double other[3] = {std::fabs(u[0]) < 0.9 ? 1.0 : 0.0, std::fabs(u[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    cross(u, other, n);
    normalize(n);
  }
  double v[3];
  cross(n, u, v);
  for (int i = 0; i < 3; ++i) {
    box->R[i][0] = u[i];
    box->R[i][1] = v[i];
    box->R[i][2] = n[i];
  }
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int k = 0; k < 3; ++k) {
    double q[3];
    mulTransposedVec(box->R, p[k], q);
    for (int i = 0; i < 3; ++i) {
      lo[i] = lower(lo[i], q[i]);
      hi[i] = upper(hi[i], q[i]);
    }
  }
  // The middle of the extents is in box coordinates; multiplying by R brings it back to the
  // model's frame, where T is kept until fitTree makes it relative.
  const double centre[3] = {(lo[0] + hi[0]) * 0.5, (lo[1] + hi[1]) * 0.5, (lo[2] + hi[2]) * 0.5};
  mulVec(box->R, centre, box->T);
  for (int i = 0; i < 3; ++i) box->d[i] = (hi[i] - lo[i]) * 0.5;
  // Null children mark the box as a leaf for isLeaf, and the triangle pointer lets
  // collideTriangles find the corners.
  box->first = box->second = nullptr;
  box->triangle = triangle;
}

// Fits one inner box over the listed triangles (R and T set, n >= 2) and prepares its children.
// Returns the index of the first entry of the second set.
int splitBox(BuildWork *w, RapidBox *box, int32_t *list, int n, RapidMoment *sum1, RapidMoment *sum2) {
  const double axis[3] = {box->R[0][0], box->R[1][0], box->R[2][0]};
  // T still holds the area-weighted mean of the listed triangles here, set by the caller. It must
  // be read before the box centre replaces it further down.
  const double split = dot(axis, box->T);
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  clearMoment(sum1);
  clearMoment(sum2);
  int n1 = 0;
  for (int k = 0; k < n; ++k) {
    const int32_t t = list[k];
    const double (*p)[3] = w->corners[t];
    for (int c = 0; c < 3; ++c) {
      double q[3];
      mulTransposedVec(box->R, p[c], q);
      for (int i = 0; i < 3; ++i) {
        lo[i] = lower(lo[i], q[i]);
        hi[i] = upper(hi[i], q[i]);
      }
    }
    const RapidMoment &m = w->moments[t];
    // A triangle goes to the first set when its centroid lies before the mean along the first
    // axis. Two triangles are divided one to each side without looking at their position.
    const bool toFirst = n == 2 ? k == 0 : dot(axis, m.first) < split;
    if (toFirst) {
      // Swapping the entry with the first one of the second set keeps list[0..n1) as the first set
      // while the scan goes on.
      list[k] = list[n1];
      list[n1] = t;
      ++n1;
      addMoment(m, sum1);
    } else {
      addMoment(m, sum2);
    }
  }
  // All centroids fell on one side, for instance because they coincide. Halving the list keeps
  // both sets non-empty, without which the tree would never shrink to leaves; the sums have to be
  // made again to match.
  if (n1 == 0 || n1 == n) {
    n1 = n / 2;
    clearMoment(sum1);
    clearMoment(sum2);
    for (int k = 0; k < n1; ++k) addMoment(w->moments[list[k]], sum1);
    for (int k = n1; k < n; ++k) addMoment(w->moments[list[k]], sum2);
  }
  const double centre[3] = {(lo[0] + hi[0]) * 0.5, (lo[1] + hi[1]) * 0.5, (lo[2] + hi[2]) * 0.5};
  mulVec(box->R, centre, box->T);
  for (int i = 0; i < 3; ++i) box->d[i] = (hi[i] - lo[i]) * 0.5;
  return n1;
}

// One box still to be fitted, over the entries start to start + n - 1 of BuildWork::indices. Jobs
// waiting on the stack cover separate ranges, so partitioning one does not disturb another.
struct FitJob {
  int32_t box;
  int32_t start;
  int32_t n;
};

// Fits the root over every triangle and the tree below it, depth first (a box's first child and
// all below it take the box indexes before its second child), with an explicit stack. The boxes
// come out in the model's frame and are made relative to their parents afterwards.
int fitTree(BuildWork *w) {
  RapidModel *model = w->model;
  std::vector<FitJob> stack;
  try {
    stack.push_back({0, 0, model->count});
    while (!stack.empty()) {
      const FitJob job = stack.back();
      stack.pop_back();
      RapidBox *box = model->boxes + job.box;
      int32_t *list = w->indices + job.start;
      // Reached only for a model of one triangle: smaller sets further down become leaves at once
      // and are not put on the stack.
      if (job.n == 1) {
        makeLeaf(box, model->triangles + list[0], w->corners[list[0]]);
        continue;
      }
      RapidMoment sums[2];
      const int n1 = splitBox(w, box, list, job.n, &sums[0], &sums[1]);
      // Each split takes two boxes and n triangles need n - 1 splits, so 2n - 1 boxes are used and
      // the 2n allocated suffice. Three triangles use boxes 0 to 4. The array is not resized, so
      // the box pointers stay valid.
      const int32_t children[2] = {w->nextFree, w->nextFree + 1};
      w->nextFree += 2;
      box->first = model->boxes + children[0];
      box->second = model->boxes + children[1];
      box->triangle = nullptr;
      const int32_t starts[2] = {job.start, job.start + n1};
      const int32_t counts[2] = {n1, job.n - n1};
      FitJob pending[2];
      int pendingCount = 0;
      for (int c = 0; c < 2; ++c) {
        RapidBox *child = model->boxes + children[c];
        w->parents[children[c]] = job.box;
        if (counts[c] < 2) {
          makeLeaf(child, model->triangles + w->indices[starts[c]], w->corners[w->indices[starts[c]]]);
          continue;
        }
        // T is the mean for now, which splitBox uses as its dividing point when the child's turn
        // comes.
        meanOf(sums[c], child->T);
        double covariance[3][3];
        covarianceOf(sums[c], covariance);
        // More than 30 sweeps means that the eigenvectors did not settle, so the child is aligned
        // with the model's axes instead. Any orthonormal frame gives a box that encloses its
        // triangles, only perhaps a looser one.
        if (rapidChooseSplitAxis(covariance, child->R) > 30) setIdentity(child->R);
        pending[pendingCount++] = {children[c], starts[c], counts[c]};
      }
      // The first child is fitted first: it goes on the stack last.
      for (int k = pendingCount - 1; k >= 0; --k) stack.push_back(pending[k]);
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  // Children lie behind their parents in the array: walking backwards, every parent still holds
  // its frame in the model's coordinates when its children are made relative to it.
  for (int32_t k = w->nextFree - 1; k >= 1; --k) {
    RapidBox *child = model->boxes + k;
    const RapidBox *parent = model->boxes + w->parents[k];
    mulTransposed(parent->R, child->R, child->R);
    double diff[3];
    sub(child->T, parent->T, diff);
    mulTransposedVec(parent->R, diff, child->T);
  }
  return ST_OK;
}

// Turns the collected triangles into the box tree. If it fails, the boxes are freed and the
// pointer is null again, while the triangle list stays with the model.
int buildHierarchy(RapidModel *model) {
  const int32_t n = model->count;
  // The box count 2 * n is kept in an int32_t and must not overflow.
  if (n > INT32_MAX / 2) return STATUS_ERR(ST_NO_MEMORY);
  BuildWork w;
  w.model = model;
  const size_t count = static_cast<size_t>(n);
  model->boxes = static_cast<RapidBox *>(std::calloc(2 * count, sizeof(RapidBox)));
  w.moments = static_cast<RapidMoment *>(std::calloc(count, sizeof(RapidMoment)));
  w.corners = static_cast<double(*)[3][3]>(std::calloc(count, sizeof(double[3][3])));
  w.indices = static_cast<int32_t *>(std::calloc(count, sizeof(int32_t)));
  w.parents = static_cast<int32_t *>(std::calloc(2 * count, sizeof(int32_t)));
  if (model->boxes == nullptr || w.moments == nullptr || w.corners == nullptr || w.indices == nullptr ||
      w.parents == nullptr) {
    w.release();
    std::free(model->boxes);
    model->boxes = nullptr;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  model->boxCapacity = 2 * n;

  // Moments of every triangle; zero areas become the smallest area found (1 when all are zero).
  double smallest = HUGE_VAL;
  bool anyZero = false;
  for (int32_t t = 0; t < n; ++t) {
    // A triangle whose corners cannot be read keeps its place with all corners at the origin, so
    // positions in the work arrays still agree with those in model->triangles.
    if (!cornersOf(model->triangles + t, w.corners[t])) std::memset(w.corners[t], 0, sizeof(double[3][3]));
    triangleMoment(w.corners[t], w.moments + t);
    if (w.moments[t].area == 0.0)
      anyZero = true;
    else if (w.moments[t].area < smallest)
      smallest = w.moments[t].area;
    w.indices[t] = t;
  }
  // Gives triangles without area some weight, so that they count in the means and a total of zero
  // is not divided by. With areas 0, 2 and 5 the first one gets 2.
  if (anyZero) {
    const double fill = smallest == HUGE_VAL ? 1.0 : smallest;
    for (int32_t t = 0; t < n; ++t)
      if (w.moments[t].area == 0.0) w.moments[t].area = fill;
  }

  RapidMoment total;
  clearMoment(&total);
  for (int32_t t = 0; t < n; ++t) addMoment(w.moments[t], &total);
  RapidBox *root = model->boxes;
  meanOf(total, root->T);
  double covariance[3][3];
  covarianceOf(total, covariance);
  rapidChooseSplitAxis(covariance, root->R);
  // Box 0 is the root; its R and T are set above because fitTree expects both to be ready.
  w.nextFree = 1;
  const int status = fitTree(&w);
  w.release();
  if (status != ST_OK) {
    std::free(model->boxes);
    model->boxes = nullptr;
    model->boxCapacity = 0;
    return STATUS_ERR(status);
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Queries.

// 1 when the projections of the triangles p and q on the axis meet.
int axisOverlaps(const double axis[3], const double p[3][3], const double q[3][3]) {
  const double a0 = dot(axis, p[0]), a1 = dot(axis, p[1]), a2 = dot(axis, p[2]);
  const double b0 = dot(axis, q[0]), b1 = dot(axis, q[1]), b2 = dot(axis, q[2]);
  const double minA = lower(a0, lower(a1, a2)), maxA = upper(a0, upper(a1, a2));
  const double minB = lower(b0, lower(b1, b2)), maxB = upper(b0, upper(b1, b2));
  // Strict comparisons: intervals that share an end point still meet, so triangles that touch
  // count as overlapping. A null axis projects everything to 0 and can therefore never separate.
  if (minA > maxB || minB > maxA) return 0;
  return 1;
}

// Handles a pair of leaves whose boxes already overlap. With two triangles the exact test decides.
// With one triangle and a plain box the overlap of the boxes is taken as the contact, with -1 on
// the side that has no triangle. With no triangle on either side nothing is recorded.
int collideTriangles(const RapidBox *b1, const RapidBox *b2) {
  if (b1->triangle != nullptr && b2->triangle != nullptr) {
    double p[3][3], q[3][3];
    if (!cornersOf(b1->triangle, p) || !cornersOf(b2->triangle, q)) return ST_OK;
    for (int k = 0; k < 3; ++k) {
      double r[3];
      mulVec(g_mR, p[k], r);
      // Corners of model 1 are taken into model 2's own coordinates, so those of model 2 can be
      // used as they are stored.
      for (int i = 0; i < 3; ++i) p[k][i] = g_ms * r[i] + g_mT[i];
    }
    if (rapidTriangleOverlap(p[0], p[1], p[2], q[0], q[1], q[2]))
      return addContact(b1->triangle->index, b2->triangle->index);
    return ST_OK;
  }
  if (b2->triangle != nullptr) return addContact(-1, b2->triangle->index);
  if (b1->triangle != nullptr) return addContact(b1->triangle->index, -1);
  return ST_OK;
}

// A pair of boxes still to be tested. R and T place b2 in the frame of b1, with T in the unscaled
// lengths of model 1.
struct PairJob {
  const RapidBox *b1;
  const RapidBox *b2;
  double R[3][3];
  double T[3];
};

bool isLeaf(const RapidBox *b) { return b->first == nullptr || b->second == nullptr; }

// Descends both trees from (b1, b2), first children before second children, with an explicit
// stack.
int collideBoxes(const RapidBox *root1, const RapidBox *root2, const double R[3][3], const double T[3], double s) {
  std::vector<PairJob> stack;
  try {
    PairJob start;
    start.b1 = root1;
    start.b2 = root2;
    std::memcpy(start.R, R, sizeof start.R);
    std::memcpy(start.T, T, sizeof start.T);
    stack.push_back(start);
    while (!stack.empty()) {
      // Tested before each pair, so a first-contact query ends as soon as one contact has been
      // stored.
      if (g_firstContact && g_contacts.count > 0) break;
      const PairJob job = stack.back();
      stack.pop_back();
      // Box sizes are stored unscaled. Those of model 2 are converted to model 1's units by s = s2
      // / s1.
      const double scaled[3] = {s * job.b2->d[0], s * job.b2->d[1], s * job.b2->d[2]};
      if (rapidBoxesDisjoint(job.R, job.T, job.b1->d, scaled) != 0) continue;
      if (isLeaf(job.b1) && isLeaf(job.b2)) {
        const int status = collideTriangles(job.b1, job.b2);
        if (status != ST_OK) return STATUS_ERR(status);
        continue;
      }
      PairJob next[2];
      // Opens the box with the larger first half extent, model 2's on equal sizes, and the other
      // one if that is a leaf. The sizes are compared as stored, without s; the choice affects the
      // amount of work and not which leaf pairs can meet.
      if (isLeaf(job.b1) || (!isLeaf(job.b2) && !(job.b2->d[0] < job.b1->d[0]))) {
        const RapidBox *children[2] = {job.b2->first, job.b2->second};
        for (int c = 0; c < 2; ++c) {
          next[c].b1 = job.b1;
          next[c].b2 = children[c];
          mul(job.R, children[c]->R, next[c].R);
          double moved[3];
          mulVec(job.R, children[c]->T, moved);
          // The child's centre is in model 2's units and needs s before it is added to T. In the
          // other branch both centres are already in model 1's units.
          for (int i = 0; i < 3; ++i) next[c].T[i] = s * moved[i] + job.T[i];
        }
      } else {
        const RapidBox *children[2] = {job.b1->first, job.b1->second};
        for (int c = 0; c < 2; ++c) {
          next[c].b1 = children[c];
          next[c].b2 = job.b2;
          mulTransposed(children[c]->R, job.R, next[c].R);
          double diff[3];
          sub(job.T, children[c]->T, diff);
          mulTransposedVec(children[c]->R, diff, next[c].T);
        }
      }
      // The second child is pushed first, so that the first one is popped next.
      stack.push_back(next[1]);
      stack.push_back(next[0]);
    }
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  return ST_OK;
}

bool isBuilt(const RapidModel *model) {
  return model != nullptr && model->state == RAPID_STATE_BUILT && model->boxes != nullptr;
}

// Empties the arrays but leaves state and isBox as they are; callers that keep the model have to
// set these themselves.
void releaseModelArrays(RapidModel *model) {
  std::free(model->boxes);
  std::free(model->triangles);
  model->boxes = nullptr;
  model->triangles = nullptr;
  model->boxCapacity = 0;
  model->count = 0;
  model->capacity = 0;
}

// Calls f for the mesh of each ring node and stops at the first status other than ST_OK. The next
// pointer is read after f returns, so f must not remove the current node.
template <class F>
int forEachMesh(const GeomSet *set, F f) {
  if (set->meshes == nullptr || set->meshes->used == nullptr) return ST_OK;
  const RingNode *first = static_cast<const RingNode *>(set->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = nullptr;
    // The node's data holds the bytes of a mesh pointer, not the mesh itself, and so the pointer
    // is copied out first.
    if (node->data != nullptr) std::memcpy(&mesh, node->data, sizeof mesh);
    if (mesh != nullptr) {
      const int status = f(mesh);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != first);
  return ST_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int rapidJacobi(double a[3][3], double vectors[3][3], double values[3]) {
  // Cyclic Jacobi rotations on a symmetric matrix. Off the diagonal only the upper triangle is
  // used, and it is destroyed. The eigenvalues end up in values and the eigenvectors in the
  // columns of vectors. Returns the number of sweeps, 0 for a diagonal matrix and 50 when it did
  // not converge.
  double b[3], z[3] = {0.0, 0.0, 0.0};
  setIdentity(vectors);
  for (int i = 0; i < 3; ++i) b[i] = values[i] = a[i][i];
  int sweep = 0;
  for (; sweep < 50; ++sweep) {
    const double sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
    if (sm == 0.0) return sweep;
    // The first three sweeps rotate away large elements only; for sm = 9 those above 0.2. Later
    // sweeps take every element that is not zero.
    const double threshold = sweep < 3 ? 0.2 * sm / 9.0 : 0.0;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        const double g = 100.0 * std::fabs(a[p][q]);
        // From the fifth sweep on, an element too small to change either diagonal value in
        // floating point is set to zero, which lets the exact test for sm == 0 succeed.
        if (sweep > 3 && std::fabs(values[p]) + g == std::fabs(values[p]) &&
            std::fabs(values[q]) + g == std::fabs(values[q])) {
          a[p][q] = 0.0;
        } else if (std::fabs(a[p][q]) > threshold) {
          double h = values[q] - values[p];
          double t;
          if (std::fabs(h) + g == std::fabs(h)) {
            t = a[p][q] / h;
          } else {
            // t is the tangent of the smaller rotation angle that clears a[p][q]. With both
            // diagonal values 2 and the element 1, theta is 0 and t is 1, and the values become 1
            // and 3. When h is far larger than the element, the shorter form above gives the same
            // result without squaring theta.
            const double theta = 0.5 * h / a[p][q];
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) t = -t;
          }
          const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c, tau = s / (1.0 + c);
          h = t * a[p][q];
          z[p] -= h;
          z[q] += h;
          values[p] -= h;
          values[q] += h;
          a[p][q] = 0.0;
          auto rotate = [s, tau](double m[3][3], int i, int j, int k, int l) {
            const double gg = m[i][j], hh = m[k][l];
            m[i][j] = gg - s * (hh + gg * tau);
            m[k][l] = hh + s * (gg - hh * tau);
          };
          // The three loops visit the remaining index with the row always below the column, so
          // that only the upper triangle is touched.
          for (int j = 0; j < p; ++j) rotate(a, j, p, j, q);
          for (int j = p + 1; j < q; ++j) rotate(a, p, j, j, q);
          for (int j = q + 1; j < 3; ++j) rotate(a, p, j, q, j);
          for (int j = 0; j < 3; ++j) rotate(vectors, j, p, j, q);
        }
      }
    for (int p = 0; p < 3; ++p) {
      // The changes of a whole sweep are gathered in z and added to b once, which collects less
      // round-off than the running updates of values.
      b[p] += z[p];
      values[p] = b[p];
      z[p] = 0.0;
    }
  }
  numtextPrint(stderr, "eigen: too many iterations in Jacobi transform (%d).\n", sweep);
  return sweep;
}

// Writes the eigenvectors as the box axes, with the direction of greatest spread in column 0,
// since splitBox divides along that column. For values 1, 4, 2 columns 0 and 1 change places. The
// swap can reverse the handedness of the frame; the box test compares magnitudes and is not
// affected.
int rapidChooseSplitAxis(const double covariance[3][3], double R[3][3]) {
  double a[3][3], vectors[3][3], values[3];
  std::memcpy(a, covariance, sizeof a);
  const int sweeps = rapidJacobi(a, vectors, values);
  int largest;
  if (values[2] > values[0] && values[2] > values[1])
    largest = 2;
  else if (values[0] > values[1])
    largest = 0;
  else
    largest = 1;
  std::memcpy(R, vectors, sizeof vectors);
  if (largest != 0)
    for (int i = 0; i < 3; ++i) {
      R[i][0] = vectors[i][largest];
      R[i][largest] = vectors[i][0];
    }
  return sweeps;
}

// Separating axis test for two boxes with half extents a and b, where R and T place the second in
// the frame of the first. Returns 0 when no axis separates them, otherwise the number of the axis:
// 1 to 3 for the first box, 4 to 6 for the second, 7 to 15 for the cross products. With R the
// identity, unit half extents and T = (3,0,0), 3 exceeds about 2 and the result is 1.
int rapidBoxesDisjoint(const double R[3][3], const double T[3], const double a[3], const double b[3]) {
  double A[3][3];   // |R| widened against round-off for nearly parallel axes
  // For parallel edges the cross product is almost null and round-off could seem to separate the
  // boxes. The added 1e-6 tips such cases towards overlap, which costs extra tests but loses no
  // contact.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) A[i][j] = std::fabs(R[i][j]) + 1e-6;

  // A's axes.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(T[i]) > a[i] + b[0] * A[i][0] + b[1] * A[i][1] + b[2] * A[i][2]) return 1 + i;
  // B's axes.
  for (int j = 0; j < 3; ++j) {
    const double s = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
    if (std::fabs(s) > b[j] + a[0] * A[0][j] + a[1] * A[1][j] + a[2] * A[2][j]) return 4 + j;
  }
  // A_i x B_j.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const double s = T[i2] * R[i1][j] - T[i1] * R[i2][j];
      const double ra = a[i1] * A[i2][j] + a[i2] * A[i1][j];
      const double rb = b[j1] * A[i][j2] + b[j2] * A[i][j1];
      // For i = 1 and j = 2 the result is 7 + 3 + 2 = 12.
      if (std::fabs(s) > ra + rb) return 7 + 3 * i + j;
    }
  }
  return 0;
}

// Tries up to 17 axes: both normals, the nine products of edge pairs, and three in-plane edge
// normals for each triangle. The first axis with a gap settles the matter; if none has one, the
// triangles meet.
int rapidTriangleOverlap(const double P1[3], const double P2[3], const double P3[3], const double Q1[3],
                         const double Q2[3], const double Q3[3]) {
  double p[3][3], q[3][3];
  // Everything is moved so that P1 is the origin, which keeps the products small and more exact
  // for triangles far from it.
  sub(P1, P1, p[0]);
  sub(P2, P1, p[1]);
  sub(P3, P1, p[2]);
  sub(Q1, P1, q[0]);
  sub(Q2, P1, q[1]);
  sub(Q3, P1, q[2]);
  double e[3][3], f[3][3], n[3], m[3];
  sub(p[1], p[0], e[0]);
  sub(p[2], p[1], e[1]);
  sub(p[0], p[2], e[2]);
  sub(q[1], q[0], f[0]);
  sub(q[2], q[1], f[1]);
  sub(q[0], q[2], f[2]);
  cross(e[0], e[1], n);
  cross(f[0], f[1], m);
  if (!axisOverlaps(n, p, q)) return 0;
  if (!axisOverlaps(m, p, q)) return 0;
  double axis[3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      cross(e[i], f[j], axis);
      if (!axisOverlaps(axis, p, q)) return 0;
    }
  // For triangles in one plane all edge products point along the common normal and cannot separate
  // them; these in-plane axes can.
  for (int i = 0; i < 3; ++i) {
    cross(e[i], n, axis);
    if (!axisOverlaps(axis, p, q)) return 0;
  }
  for (int j = 0; j < 3; ++j) {
    cross(f[j], m, axis);
    if (!axisOverlaps(axis, p, q)) return 0;
  }
  return 1;
}

int rapidCreateModel(GeomSet *geometry, RapidModel **out) {
  if (geometry == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Releases a model that out already holds, so *out must be null or a valid model on entry. It
  // stays null if a later step fails.
  rapidFreeModel(out);
  RapidModel *model = static_cast<RapidModel *>(std::calloc(1, sizeof(RapidModel)));
  if (model == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = rapidResetModel(model);
  if (status == ST_OK) status = rapidAddGeomSet(geometry, model);
  if (status == ST_OK) status = rapidEndModel(model);
  if (status != ST_OK) {
    rapidFreeModel(&model);
    // An empty model is passed on without STATUS_ERR, unlike the other failures.
    if (status == RAPID_EMPTY_MODEL) return status;
    return STATUS_ERR(status);
  }
  *out = model;
  return ST_OK;
}

int rapidCreateBoxModel(const double a[3], const double b[3], const double centre[3], const double size[3],
                        RapidModel **out) {
  if (out == nullptr || a == nullptr || b == nullptr || centre == nullptr || size == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  rapidFreeModel(out);
  RapidModel *model = static_cast<RapidModel *>(std::calloc(1, sizeof(RapidModel)));
  if (model == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  const int status = rapidSetBox(a, b, centre, size, model);
  if (status != ST_OK) {
    rapidFreeModel(&model);
    return STATUS_ERR(status);
  }
  *out = model;
  return ST_OK;
}

void rapidFreeModel(RapidModel **model) {
  if (model == nullptr || *model == nullptr) return;
  releaseModelArrays(*model);
  std::free(*model);
  *model = nullptr;
}

// Empties the model and opens it for triangles. In states 1 and 2 the reset is still carried out,
// although an error is returned.
int rapidResetModel(RapidModel *model) {
  if (model == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const int previous = model->state;
  releaseModelArrays(model);
  model->isBox = 0;
  model->state = RAPID_STATE_COLLECTING;
  const int status = makeContactsReady();
  if (status != ST_OK) return STATUS_ERR(status);
  if (previous == 1 || previous == 2) return STATUS_ERR(ST_BAD_ARGS);
  return ST_OK;
}

int rapidAddTriangle(RapidModel *model, Mesh *mesh, MeshTriangle *triangle) {
  if (model == nullptr || triangle == nullptr || model->state != RAPID_STATE_COLLECTING || model->isBox)
    return STATUS_ERR(ST_BAD_ARGS);
  if (model->count >= model->capacity) {
    // The capacity doubles from 1 and never passes INT32_MAX / 2, which also satisfies the limit
    // in buildHierarchy.
    if (model->capacity > INT32_MAX / 4) return STATUS_ERR(ST_NO_MEMORY);   // keeps 2 x count in range
    const int32_t grown = model->capacity > 0 ? model->capacity * 2 : 1;
    void *block = std::realloc(model->triangles, static_cast<size_t>(grown) * sizeof(RapidTriangle));
    if (block == nullptr) return STATUS_ERR(ST_NO_MEMORY);
    model->triangles = static_cast<RapidTriangle *>(block);
    model->capacity = grown;
  }
  RapidTriangle &entry = model->triangles[model->count];
  entry.mesh = mesh;
  entry.triangle = triangle;
  // The index is the position in model->triangles; contacts report it and rapidCollectContacts
  // uses it to find the triangle again.
  entry.index = model->count;
  ++model->count;
  return ST_OK;
}

int rapidAddGeomSet(GeomSet *geometry, RapidModel *model) {
  if (geometry == nullptr || model == nullptr || !g_contacts.ready || model->state == RAPID_STATE_BUILT ||
      model->isBox)
    return STATUS_ERR(ST_BAD_ARGS);
  const int status = forEachMesh(geometry, [model](Mesh *mesh) {
    for (int32_t i = 0; i < mesh->triangleCount && mesh->triangles != nullptr; ++i) {
      MeshTriangle *t = mesh->triangles + i;
      // Deleted triangles are skipped, so an index in the model can differ from the triangle's
      // place in its mesh.
      if ((t->flags & MESH_TRIANGLE_DELETED) != 0) continue;
      const int st = rapidAddTriangle(model, mesh, t);
      if (st != ST_OK) return st;
    }
    return static_cast<int>(ST_OK);
  });
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

int rapidEndModel(RapidModel *model) {
  if (model == nullptr || !g_contacts.ready) return STATUS_ERR(ST_BAD_ARGS);
  if (model->isBox) return ST_OK;
  if (model->state == RAPID_STATE_BUILT) return STATUS_ERR(ST_BAD_ARGS);
  // The state stays as it was, so triangles can still be added and the model ended again.
  if (model->count <= 0) return RAPID_EMPTY_MODEL;
  const int status = buildHierarchy(model);
  if (status != ST_OK) return STATUS_ERR(status);
  model->state = RAPID_STATE_BUILT;
  return ST_OK;
}

int rapidSetBox(const double a[3], const double b[3], const double centre[3], const double size[3],
                RapidModel *model) {
  if (model == nullptr || a == nullptr || b == nullptr || centre == nullptr || size == nullptr ||
      model->state == RAPID_STATE_BUILT)
    return STATUS_ERR(ST_BAD_ARGS);
  // Allocated before the old arrays are released, so running out of memory leaves the model
  // unchanged. The zeroed child and triangle pointers make the box a leaf without a triangle.
  RapidBox *box = static_cast<RapidBox *>(std::calloc(1, sizeof(RapidBox)));
  if (box == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  releaseModelArrays(model);
  double c[3];
  // The third axis follows from the other two. Nothing is normalised here, so a and b must be
  // perpendicular unit vectors for R to be a rotation.
  cross(a, b, c);
  for (int i = 0; i < 3; ++i) {
    box->R[i][0] = a[i];
    box->R[i][1] = b[i];
    box->R[i][2] = c[i];
    box->T[i] = centre[i];
    box->d[i] = size[i] * 0.5;
  }
  model->boxes = box;
  model->isBox = 1;
  model->state = RAPID_STATE_BUILT;
  model->count = 0;
  return ST_OK;
}

// Places each model by x = s * R p + T and returns the number of contacts, or an error status. The
// contacts themselves stay in the module list until the next query.
int rapidCollide(const RapidModel *model1, const double R1[3][3], const double T1[3], double s1,
                 const RapidModel *model2, const double R2[3][3], const double T2[3], double s2, int flag) {
  int status = makeContactsReady();
  if (status != ST_OK) return STATUS_ERR(status);
  if (!isBuilt(model1) || !isBuilt(model2) || R1 == nullptr || T1 == nullptr || R2 == nullptr || T2 == nullptr ||
      !(s1 != 0.0) || !(s2 != 0.0))
    return STATUS_ERR(ST_BAD_ARGS);
  g_firstContact = flag == RAPID_FIRST_CONTACT;

  const RapidBox *b1 = model1->boxes, *b2 = model2->boxes;
  double A[3][3], B[3][3], R[3][3];
  mul(R1, b1->R, A);
  mul(R2, b2->R, B);
  mulTransposed(A, B, R);
  double c1[3], c2[3], diff[3], T[3];
  mulVec(R1, b1->T, c1);
  mulVec(R2, b2->T, c2);
  // The vector between the two root centres in world space. It is then turned into the frame of
  // the first root and divided by s1: centres 6 apart with s1 = 2 give a T of length 3.
  for (int i = 0; i < 3; ++i) diff[i] = (s2 * c2[i] + T2[i]) - (s1 * c1[i] + T1[i]);
  mulTransposedVec(A, diff, T);
  for (int i = 0; i < 3; ++i) T[i] /= s1;

  // The inverse placement of model 2 applied to that of model 1. With s1 = 2 and s2 = 4, g_ms is
  // 0.5.
  mulTransposed(R2, R1, g_mR);
  sub(T1, T2, diff);
  mulTransposedVec(R2, diff, g_mT);
  for (int i = 0; i < 3; ++i) g_mT[i] /= s2;
  g_ms = s1 / s2;

  std::memset(g_contacts.items, 0, static_cast<size_t>(g_contacts.count) * sizeof(RapidContact));
  g_contacts.count = 0;
  status = collideBoxes(b1, b2, R, T, s2 / s1);
  if (status != ST_OK) return STATUS_ERR(status);
  return g_contacts.count;
}

int rapidCollideAtRest(const RapidModel *model1, const RapidModel *model2, int flag) {
  double I[3][3];
  setIdentity(I);
  const double zero[3] = {0.0, 0.0, 0.0};
  return rapidCollide(model1, I, zero, 1.0, model2, I, zero, 1.0, flag);
}

// Collects the mesh triangles of all contacts with both models at rest; either list may be null. A
// triangle that meets several others is passed on once per contact, and duplicates are not
// filtered here.
int rapidCollectContacts(const RapidModel *model1, const RapidModel *model2, ChunkPtrArray *list1,
                         ChunkPtrArray *list2) {
  if (list1 != nullptr) darrayClearPtr(list1);
  if (list2 != nullptr) darrayClearPtr(list2);
  const int found = rapidCollideAtRest(model1, model2, 0);
  if (found < 0) return STATUS_ERR(found);
  for (int k = 0; k < found; ++k) {
    const RapidContact &c = g_contacts.items[k];
    const struct {
      const RapidModel *model;
      int32_t index;
      ChunkPtrArray *list;
    } sides[2] = {{model1, c.first, list1}, {model2, c.second, list2}};
    for (const auto &side : sides) {
      // Skips the -1 that stands for a plain box, which has no triangle to report.
      if (side.list == nullptr || side.index < 0 || side.index >= side.model->count) continue;
      const int status = darrayAppendPtr(side.model->triangles[side.index].triangle, side.list);
      if (status != ST_OK) return STATUS_ERR(status);
    }
  }
  return ST_OK;
}

int rapidGetContactCount() { return g_contacts.count; }

const RapidContact *rapidGetContacts() { return g_contacts.items; }
