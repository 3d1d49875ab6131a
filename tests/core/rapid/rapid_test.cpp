#include "core/rapid/rapid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"

namespace {

using Tri = std::array<Point3, 3>;

// A geometry set holding one finished mesh of the given triangles.
struct Part {
  GeomSet *set = nullptr;
  Mesh *mesh = nullptr;
  explicit Part(const std::vector<Tri> &triangles) {
    EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &set), ST_OK);
    int capacity = std::max<int>(1, static_cast<int>(triangles.size()));
    EXPECT_EQ(meshCreate("part", &capacity, &mesh), ST_OK);
    for (const Tri &t : triangles) EXPECT_EQ(meshAddTriangle(t.data(), nullptr, mesh), ST_OK);
    if (!triangles.empty()) {
      EXPECT_EQ(meshBuildTopology(mesh), ST_OK);
    }
    EXPECT_EQ(geomAddMesh(mesh, set), ST_OK);
  }
  ~Part() { geomFree(&set); }
  Part(const Part &) = delete;
  Part &operator=(const Part &) = delete;
};

struct Model {
  RapidModel *p = nullptr;
  ~Model() { rapidFreeModel(&p); }
};

// A plate of n x n squares of edge `size` at height z, two triangles a square, slightly wavy
// when `wave` is not 0.
std::vector<Tri> plate(int n, double size, double z, double wave = 0.0) {
  auto at = [&](int i, int j) {
    const double x = i * size, y = j * size;
    return Point3{x, y, z + wave * std::sin(0.7 * x + 0.3) * std::cos(0.5 * y + 0.1)};
  };
  std::vector<Tri> out;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      out.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      out.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return out;
}

void corners(const Mesh *mesh, int t, double p[3][3]) {
  MeshVertex *c[3];
  ASSERT_EQ(meshGetTriangleCorners(mesh->triangles + t, c), ST_OK);
  for (int k = 0; k < 3; ++k) {
    p[k][0] = c[k]->position.x;
    p[k][1] = c[k]->position.y;
    p[k][2] = c[k]->position.z;
  }
}

std::set<std::pair<int, int>> contactSet() {
  std::set<std::pair<int, int>> out;
  const RapidContact *c = rapidGetContacts();
  for (int k = 0; k < rapidGetContactCount(); ++k) out.insert({c[k].first, c[k].second});
  return out;
}

// Every pair of live triangles of the two meshes that overlap, model 2's corners placed by
// (R, T, s) in model 1's frame.
std::set<std::pair<int, int>> bruteForce(const Mesh *a, const Mesh *b, const double R[3][3], const double T[3],
                                         double s) {
  std::set<std::pair<int, int>> out;
  for (int i = 0; i < a->triangleCount; ++i)
    for (int j = 0; j < b->triangleCount; ++j) {
      double p[3][3], q[3][3], placed[3][3];
      corners(a, i, p);
      corners(b, j, q);
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r)
          placed[k][r] = s * (R[r][0] * q[k][0] + R[r][1] * q[k][1] + R[r][2] * q[k][2]) + T[r];
      if (rapidTriangleOverlap(p[0], p[1], p[2], placed[0], placed[1], placed[2])) out.insert({i, j});
    }
  return out;
}

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const double kZero3[3] = {0, 0, 0};

TEST(rapidJacobi, DiagonalisesASymmetricMatrix) {
  const double m[3][3] = {{4, 1, 2}, {1, 3, 0.5}, {2, 0.5, 6}};
  double a[3][3], v[3][3], values[3];
  std::memcpy(a, m, sizeof a);
  const int sweeps = rapidJacobi(a, v, values);
  EXPECT_GT(sweeps, 0);
  EXPECT_LT(sweeps, 50);
  for (int k = 0; k < 3; ++k) {
    // m v_k = lambda_k v_k, v_k unit.
    double norm = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double mv = m[i][0] * v[0][k] + m[i][1] * v[1][k] + m[i][2] * v[2][k];
      EXPECT_NEAR(mv, values[k] * v[i][k], 1e-12);
      norm += v[i][k] * v[i][k];
    }
    EXPECT_NEAR(norm, 1.0, 1e-12);
  }
  EXPECT_NEAR(values[0] + values[1] + values[2], 13.0, 1e-12);   // the trace

  // Already diagonal: no sweep.
  double d[3][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  EXPECT_EQ(rapidJacobi(d, v, values), 0);
}

TEST(rapidJacobi, GivesUpAfterFiftySweepsWithAMessage) {
  double a[3][3] = {{1, NAN, 0}, {NAN, 1, 0}, {0, 0, 1}};
  double v[3][3], values[3];
  testing::internal::CaptureStderr();
  EXPECT_EQ(rapidJacobi(a, v, values), 50);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "eigen: too many iterations in Jacobi transform (50).\n");
}

TEST(rapidChooseSplitAxis, PutsTheLargestEigenvectorFirst) {
  const struct {
    double diagonal[3];
    int axis;   // world axis expected in the first column
  } cases[] = {{{1, 5, 3}, 1}, {{7, 5, 3}, 0}, {{1, 2, 9}, 2}, {{4, 4, 1}, 1}, {{4, 1, 4}, 0}};
  for (const auto &c : cases) {
    const double cov[3][3] = {{c.diagonal[0], 0, 0}, {0, c.diagonal[1], 0}, {0, 0, c.diagonal[2]}};
    double R[3][3];
    rapidChooseSplitAxis(cov, R);
    EXPECT_DOUBLE_EQ(std::fabs(R[c.axis][0]), 1.0) << c.diagonal[0] << " " << c.diagonal[1] << " " << c.diagonal[2];
  }
}

// Corners of a box in A's frame: centre T, axes the columns of R, half sizes h.
std::vector<std::array<double, 3>> boxCorners(const double R[3][3], const double T[3], const double h[3]) {
  std::vector<std::array<double, 3>> out;
  for (int m = 0; m < 8; ++m) {
    const double s[3] = {(m & 1) ? 1.0 : -1.0, (m & 2) ? 1.0 : -1.0, (m & 4) ? 1.0 : -1.0};
    std::array<double, 3> p;
    for (int i = 0; i < 3; ++i) p[i] = T[i] + R[i][0] * s[0] * h[0] + R[i][1] * s[1] * h[1] + R[i][2] * s[2] * h[2];
    out.push_back(p);
  }
  return out;
}

// Gap between the projections of the two corner sets on the axis (negative: they overlap).
double gapOn(const double axis[3], const std::vector<std::array<double, 3>> &a,
             const std::vector<std::array<double, 3>> &b) {
  double aLo = HUGE_VAL, aHi = -HUGE_VAL, bLo = HUGE_VAL, bHi = -HUGE_VAL;
  for (const auto &p : a) {
    const double v = axis[0] * p[0] + axis[1] * p[1] + axis[2] * p[2];
    aLo = std::min(aLo, v), aHi = std::max(aHi, v);
  }
  for (const auto &p : b) {
    const double v = axis[0] * p[0] + axis[1] * p[1] + axis[2] * p[2];
    bLo = std::min(bLo, v), bHi = std::max(bHi, v);
  }
  return std::max(bLo - aHi, aLo - bHi);
}

// The 15 candidate axes in the order of the test: A's, B's, then A_i x B_j.
void candidateAxis(int k, const double R[3][3], double out[3]) {
  const double A[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (k < 3) {
    std::memcpy(out, A[k], sizeof(double[3]));
    return;
  }
  if (k < 6) {
    for (int i = 0; i < 3; ++i) out[i] = R[i][k - 3];
    return;
  }
  const int i = (k - 6) / 3, j = (k - 6) % 3;
  const double b[3] = {R[0][j], R[1][j], R[2][j]};
  out[0] = A[i][1] * b[2] - A[i][2] * b[1];
  out[1] = A[i][2] * b[0] - A[i][0] * b[2];
  out[2] = A[i][0] * b[1] - A[i][1] * b[0];
}

TEST(rapidBoxesDisjoint, NamesAnAxisThatReallySeparates) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), size(0.1, 1.5);
  int separated = 0, touching = 0, byCross = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    // A random rotation from a random unit quaternion.
    double q[4];
    double len = 0.0;
    do {
      len = 0.0;
      for (double &c : q) c = unit(random), len += c * c;
    } while (len < 1e-3);
    for (double &c : q) c /= std::sqrt(len);
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double R[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    const double T[3] = {2.5 * unit(random), 2.5 * unit(random), 2.5 * unit(random)};
    const double a[3] = {size(random), size(random), size(random)}, b[3] = {size(random), size(random), size(random)};
    const int axis = rapidBoxesDisjoint(R, T, a, b);
    const auto ca = boxCorners(kIdentity, kZero3, a), cb = boxCorners(R, T, b);
    if (axis != 0) {
      ++separated;
      byCross += axis >= 7;
      double L[3];
      candidateAxis(axis - 1, R, L);
      EXPECT_GT(gapOn(L, ca, cb), 0.0) << "trial " << trial << " axis " << axis;
      // No earlier axis separates by a clear margin.
      for (int k = 0; k + 1 < axis; ++k) {
        candidateAxis(k, R, L);
        EXPECT_LT(gapOn(L, ca, cb), 1e-4) << "trial " << trial << " axis " << k + 1;
      }
    } else {
      ++touching;
      for (int k = 0; k < 15; ++k) {
        double L[3];
        candidateAxis(k, R, L);
        EXPECT_LT(gapOn(L, ca, cb), 1e-4) << "trial " << trial << " axis " << k + 1;
      }
    }
  }
  EXPECT_GT(separated, 100);
  EXPECT_GT(touching, 100);
  EXPECT_GT(byCross, 0);
}

TEST(rapidTriangleOverlap, KnownCases) {
  const struct {
    const char *name;
    double p[3][3], q[3][3];
    int overlap;
  } cases[] = {
      {"coplanar overlapping", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5, 0.5, 0}, {3, 0.5, 0}, {0.5, 3, 0}}, 1},
      {"coplanar apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}, 0},
      {"coplanar sharing a side", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 1},
      {"piercing", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5, 0.5, -1}, {0.6, 0.5, 1}, {0.5, 0.6, 1}}, 1},
      {"touching at a corner", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5, 0.5, 0}, {1, 1, 1}, {0.5, 1, 1}}, 1},
      {"parallel planes apart", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 0, 1e-3}, {2, 0, 1e-3}, {0, 2, 1e-3}}, 0},
      {"passing below an edge", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, -1, -0.1}, {1, 3, -0.1}, {1, 1, -2}}, 0},
      {"skew edges apart", {{0, 0, 0}, {2, 0, 0}, {1, 0, 2}}, {{1, -1, 1e-3 - 0.1}, {1, 1, -0.1}, {1, 0, -3}}, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(rapidTriangleOverlap(c.p[0], c.p[1], c.p[2], c.q[0], c.q[1], c.q[2]), c.overlap) << c.name;
    EXPECT_EQ(rapidTriangleOverlap(c.q[0], c.q[1], c.q[2], c.p[0], c.p[1], c.p[2]), c.overlap) << c.name;
  }
}

TEST(rapidCreateModel, TreeShapes) {
  Model m;
  {
    Part one({{Point3{0, 0, 0}, Point3{3, 0, 0}, Point3{1.5, 1, 0}}});
    ASSERT_EQ(rapidCreateModel(one.set, &m.p), ST_OK);
    EXPECT_EQ(m.p->state, RAPID_STATE_BUILT);
    EXPECT_EQ(m.p->count, 1);
    EXPECT_EQ(m.p->boxCapacity, 2);
    const RapidBox &root = m.p->boxes[0];
    EXPECT_EQ(root.first, nullptr);
    ASSERT_NE(root.triangle, nullptr);
    EXPECT_EQ(root.triangle->index, 0);
    EXPECT_EQ(root.triangle->triangle, one.mesh->triangles);
    // The longest side (3 along x) is the first axis; the normal the third; a flat leaf.
    EXPECT_NEAR(std::fabs(root.R[0][0]), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(root.R[2][2]), 1.0, 1e-12);
    EXPECT_NEAR(root.d[0], 1.5, 1e-12);
    EXPECT_NEAR(root.d[2], 0.0, 1e-12);
    EXPECT_NEAR(root.d[1], 0.5, 1e-12);
    EXPECT_NEAR(root.T[0], 1.5, 1e-12);
    EXPECT_NEAR(root.T[1], 0.5, 1e-12);
    rapidFreeModel(&m.p);
  }
  {
    Part two({{Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}}, {Point3{5, 0, 0}, Point3{6, 0, 0}, Point3{5, 1, 0}}});
    ASSERT_EQ(rapidCreateModel(two.set, &m.p), ST_OK);
    const RapidBox &root = m.p->boxes[0];
    ASSERT_EQ(root.first, m.p->boxes + 1);
    ASSERT_EQ(root.second, m.p->boxes + 2);
    EXPECT_EQ(root.triangle, nullptr);
    ASSERT_NE(root.first->triangle, nullptr);
    EXPECT_EQ(root.first->triangle->index, 0);
    EXPECT_EQ(root.second->triangle->index, 1);
    // The root spans both triangles: about 6 along its first axis (tilted a little by their shape).
    EXPECT_NEAR(root.d[0], 3.0, 0.01);
    // Children are kept relative to the root: mapped back they are the leaves' own boxes, each
    // centred in the rectangle over its triangle's hypotenuse, (0.25, 0.25) from the right angle.
    const RapidBox *children[2] = {root.first, root.second};
    const double expected[2][3] = {{0.25, 0.25, 0.0}, {5.25, 0.25, 0.0}};
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 3; ++i) {
        const double world = root.R[i][0] * children[c]->T[0] + root.R[i][1] * children[c]->T[1] +
                             root.R[i][2] * children[c]->T[2] + root.T[i];
        EXPECT_NEAR(world, expected[c][i], 1e-12) << c << " " << i;
        // The leaf's third axis, mapped back, is the triangles' normal.
        const double axis = root.R[i][0] * children[c]->R[0][2] + root.R[i][1] * children[c]->R[1][2] +
                            root.R[i][2] * children[c]->R[2][2];
        EXPECT_NEAR(std::fabs(axis), i == 2 ? 1.0 : 0.0, 1e-12);
      }
    rapidFreeModel(&m.p);
    rapidFreeModel(&m.p);
    rapidFreeModel(nullptr);
  }
}

TEST(rapidCreateModel, EmptySetsAndArguments) {
  Model m;
  Part empty({});
  EXPECT_EQ(rapidCreateModel(empty.set, &m.p), RAPID_EMPTY_MODEL);
  EXPECT_EQ(m.p, nullptr);
  // Only deleted triangles: nothing live either.
  Part dead({{Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}}});
  dead.mesh->triangles[0].flags |= MESH_TRIANGLE_DELETED;
  EXPECT_EQ(rapidCreateModel(dead.set, &m.p), RAPID_EMPTY_MODEL);
  EXPECT_EQ(m.p, nullptr);
  EXPECT_EQ(rapidCreateModel(nullptr, &m.p), ST_BAD_ARGS);
  EXPECT_EQ(rapidCreateModel(empty.set, nullptr), ST_BAD_ARGS);
}

TEST(rapidModel, StatesAndCallingOrder) {
  RapidModel *model = static_cast<RapidModel *>(std::calloc(1, sizeof(RapidModel)));
  ASSERT_NE(model, nullptr);
  Part part(plate(2, 1.0, 0.0));
  EXPECT_EQ(rapidAddTriangle(model, part.mesh, part.mesh->triangles), ST_BAD_ARGS);   // not collecting
  EXPECT_EQ(rapidResetModel(model), ST_OK);                                           // from new
  EXPECT_EQ(rapidResetModel(model), ST_BAD_ARGS);                                     // already collecting
  EXPECT_EQ(model->state, RAPID_STATE_COLLECTING);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(rapidAddTriangle(model, part.mesh, part.mesh->triangles + i), ST_OK);
  EXPECT_EQ(model->count, 5);
  EXPECT_EQ(model->capacity, 8);   // 1, 2, 4, 8
  EXPECT_EQ(model->triangles[4].index, 4);

  // A query on a model that is only collecting.
  Model other;
  ASSERT_EQ(rapidCreateModel(part.set, &other.p), ST_OK);
  EXPECT_EQ(rapidCollideAtRest(model, other.p, 0), ST_BAD_ARGS);
  ChunkPtrArray *list = nullptr;
  ASSERT_EQ(darrayCreatePtr(10, &list), ST_OK);
  EXPECT_EQ(rapidCollectContacts(model, other.p, list, nullptr), ST_BAD_ARGS);
  EXPECT_EQ(list->count, 0);

  ASSERT_EQ(rapidEndModel(model), ST_OK);
  EXPECT_EQ(model->state, RAPID_STATE_BUILT);
  EXPECT_EQ(model->boxCapacity, 10);
  EXPECT_EQ(rapidEndModel(model), ST_BAD_ARGS);                                         // built once
  EXPECT_EQ(rapidAddTriangle(model, part.mesh, part.mesh->triangles), ST_BAD_ARGS);   // built
  EXPECT_EQ(rapidAddGeomSet(part.set, model), ST_BAD_ARGS);
  const double axis[3] = {1, 0, 0}, up[3] = {0, 1, 0}, centre[3] = {0, 0, 0}, size[3] = {1, 1, 1};
  EXPECT_EQ(rapidSetBox(axis, up, centre, size, model), ST_BAD_ARGS);
  const int found = rapidCollideAtRest(model, other.p, 0);
  EXPECT_GT(found, 0);
  EXPECT_EQ(found, rapidGetContactCount());
  EXPECT_EQ(rapidResetModel(model), ST_OK);   // from built
  EXPECT_EQ(model->count, 0);
  EXPECT_EQ(model->boxes, nullptr);
  EXPECT_EQ(rapidEndModel(model), RAPID_EMPTY_MODEL);
  darrayFree(list);
  rapidFreeModel(&model);
  EXPECT_EQ(model, nullptr);
}

TEST(rapidCollide, IdenticalTrianglesTouchAndApartDoNot) {
  const Tri t = {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{0, 2, 0}};
  Part a({t}), b({t});
  Model ma, mb;
  ASSERT_EQ(rapidCreateModel(a.set, &ma.p), ST_OK);
  ASSERT_EQ(rapidCreateModel(b.set, &mb.p), ST_OK);
  ASSERT_EQ(rapidCollideAtRest(ma.p, mb.p, 0), 1);
  EXPECT_EQ(rapidGetContacts()[0].first, 0);
  EXPECT_EQ(rapidGetContacts()[0].second, 0);
  // Model 2 moved along the normal by twice the triangle's size.
  const double up[3] = {0, 0, 4};
  EXPECT_EQ(rapidCollide(ma.p, kIdentity, kZero3, 1.0, mb.p, kIdentity, up, 1.0, 0), 0);
  EXPECT_EQ(rapidGetContactCount(), 0);
  // Moved by a hair less than nothing: still touching; turned upright through the first: touching.
  const double turn[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};   // about x: y -> z
  const double shift[3] = {0, 0.5, -0.5};
  EXPECT_EQ(rapidCollide(ma.p, kIdentity, kZero3, 1.0, mb.p, turn, shift, 1.0, 0), 1);
  // Scaled down to a quarter and lifted just clear of the first.
  const double lift[3] = {0.2, 0.2, 1e-3};
  EXPECT_EQ(rapidCollide(ma.p, kIdentity, kZero3, 1.0, mb.p, kIdentity, lift, 0.25, 0), 0);
}

TEST(rapidCollide, ManyContactsMatchEveryOverlappingPair) {
  // A wavy sheet crossing a flat plate: several hundred crossing pairs.
  Part flat(plate(12, 1.0, 0.0)), wavy(plate(12, 1.0, 0.05, 0.6));
  Model a, b;
  ASSERT_EQ(rapidCreateModel(flat.set, &a.p), ST_OK);
  ASSERT_EQ(rapidCreateModel(wavy.set, &b.p), ST_OK);
  const int count = rapidCollideAtRest(a.p, b.p, 0);
  const auto expected = bruteForce(flat.mesh, wavy.mesh, kIdentity, kZero3, 1.0);
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  EXPECT_EQ(contactSet(), expected);

  // First-contact mode stops at one.
  EXPECT_EQ(rapidCollide(a.p, kIdentity, kZero3, 1.0, b.p, kIdentity, kZero3, 1.0, RAPID_FIRST_CONTACT), 1);
  EXPECT_EQ(expected.count({rapidGetContacts()[0].first, rapidGetContacts()[0].second}), 1u);

  // Model 2 turned, moved and scaled.
  const double c = std::cos(0.4), s = std::sin(0.4);
  const double R2[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  const double T2[3] = {1.3, -0.7, 0.02};
  EXPECT_EQ(rapidCollide(a.p, kIdentity, kZero3, 1.0, b.p, R2, T2, 0.8, 0),
            static_cast<int>(bruteForce(flat.mesh, wavy.mesh, R2, T2, 0.8).size()));
  EXPECT_EQ(contactSet(), bruteForce(flat.mesh, wavy.mesh, R2, T2, 0.8));
  // Model 1 placed instead: the same pairs as model 2 placed by the inverse.
  const double R1[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};   // R2 transposed
  const double T1[3] = {-(c * T2[0] + s * T2[1]) / 0.8, -(-s * T2[0] + c * T2[1]) / 0.8, -T2[2] / 0.8};
  EXPECT_EQ(rapidCollide(a.p, R1, T1, 1.25, b.p, kIdentity, kZero3, 1.0, 0),
            static_cast<int>(bruteForce(flat.mesh, wavy.mesh, R2, T2, 0.8).size()));
}

TEST(rapidCollide, SkewedSizesStillFindEveryContact) {
  // Triangles whose sizes and places grow geometrically: lopsided splits.
  std::vector<Tri> tris;
  double x = 0.0;
  for (int i = 0; i < 400; ++i) {
    const double size = std::pow(1.03, i);
    tris.push_back({Point3{x, 0, 0}, Point3{x + size, 0, 0.1 * i}, Point3{x, size, 0}});
    x += 0.5 * size;
  }
  Part part(tris), copy(tris);
  Model a, b;
  ASSERT_EQ(rapidCreateModel(part.set, &a.p), ST_OK);
  ASSERT_EQ(rapidCreateModel(copy.set, &b.p), ST_OK);
  EXPECT_EQ(rapidCollideAtRest(a.p, b.p, 0), static_cast<int>(bruteForce(part.mesh, copy.mesh, kIdentity, kZero3, 1.0).size()));
  EXPECT_EQ(contactSet(), bruteForce(part.mesh, copy.mesh, kIdentity, kZero3, 1.0));
}

// Depth of the tree below a box, walked with a stack.
int treeDepth(const RapidBox *root) {
  std::vector<std::pair<const RapidBox *, int>> stack = {{root, 1}};
  int deepest = 0;
  while (!stack.empty()) {
    const auto [box, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    if (box->first != nullptr) stack.push_back({box->first, depth + 1});
    if (box->second != nullptr) stack.push_back({box->second, depth + 1});
  }
  return deepest;
}

TEST(rapidCreateModel, LopsidedSplitsMakeATreeAsDeepAsTheTriangleCount) {
  // Each triangle twice the size of the one before, further out: the area-weighted mean always
  // lies inside the largest, so every split takes off one triangle.
  std::vector<Tri> tris;
  const int n = 120;
  for (int i = 0; i < n; ++i) {
    const double size = std::ldexp(1.0, i), x = 3.0 * size;
    tris.push_back({Point3{x, 0, 0}, Point3{x + size, 0, 0}, Point3{x, size, 0}});
  }
  Part part(tris), copy(tris);
  Model a, b;
  ASSERT_EQ(rapidCreateModel(part.set, &a.p), ST_OK);
  ASSERT_EQ(rapidCreateModel(copy.set, &b.p), ST_OK);
  EXPECT_GE(treeDepth(a.p->boxes), n - 10);
  // Every triangle touches only its own copy.
  ASSERT_EQ(rapidCollideAtRest(a.p, b.p, 0), n);
  for (const auto &c : contactSet()) EXPECT_EQ(c.first, c.second);
}

TEST(rapidCollectContacts, ABoxCollectsThePartTrianglesItTouches) {
  // Three triangles far apart; the box encloses the middle one.
  Part part({{Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{0, 1, 0}},
             {Point3{10, 0, 0}, Point3{11, 0, 0}, Point3{10, 1, 0}},
             {Point3{20, 0, 0}, Point3{21, 0, 0}, Point3{20, 1, 0}}});
  Model model, box;
  ASSERT_EQ(rapidCreateModel(part.set, &model.p), ST_OK);
  const double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, centre[3] = {10.3, 0.3, 0.0}, size[3] = {2.0, 2.0, 1.0};
  ASSERT_EQ(rapidCreateBoxModel(a, b, centre, size, &box.p), ST_OK);
  EXPECT_EQ(box.p->isBox, 1);
  EXPECT_EQ(box.p->state, RAPID_STATE_BUILT);
  EXPECT_EQ(box.p->count, 0);
  EXPECT_DOUBLE_EQ(box.p->boxes[0].d[0], 1.0);
  EXPECT_DOUBLE_EQ(box.p->boxes[0].R[2][2], 1.0);   // a x b

  ChunkPtrArray *list1 = nullptr, *list2 = nullptr;
  ASSERT_EQ(darrayCreatePtr(10, &list1), ST_OK);
  ASSERT_EQ(darrayCreatePtr(10, &list2), ST_OK);
  ASSERT_EQ(darrayAppendPtr(part.mesh->triangles + 2, list2), ST_OK);   // cleared by the call
  ASSERT_EQ(rapidCollectContacts(model.p, box.p, list1, list2), ST_OK);
  ASSERT_EQ(rapidGetContactCount(), 1);
  EXPECT_EQ(rapidGetContacts()[0].first, 1);
  EXPECT_EQ(rapidGetContacts()[0].second, -1);
  EXPECT_EQ(list2->count, 0);
  ASSERT_EQ(list1->count, 1);
  EXPECT_EQ(darrayGetPtr(list1, 0), part.mesh->triangles + 1);

  // The other way round: the box is model 1.
  ASSERT_EQ(rapidCollectContacts(box.p, model.p, list1, list2), ST_OK);
  EXPECT_EQ(rapidGetContacts()[0].first, -1);
  EXPECT_EQ(list1->count, 0);
  ASSERT_EQ(list2->count, 1);
  EXPECT_EQ(darrayGetPtr(list2, 0), part.mesh->triangles + 1);

  // A box above the part touches nothing; the old box model is replaced.
  const double away[3] = {10.3, 0.3, 3.0};
  ASSERT_EQ(rapidCreateBoxModel(a, b, away, size, &box.p), ST_OK);
  ASSERT_EQ(rapidCollectContacts(model.p, box.p, list1, nullptr), ST_OK);
  EXPECT_EQ(list1->count, 0);
  EXPECT_EQ(rapidCreateBoxModel(a, b, away, size, nullptr), ST_BAD_ARGS);
  darrayFree(list1);
  darrayFree(list2);
}

}  // namespace
