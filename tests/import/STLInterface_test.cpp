#include "import/STLInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/geom.h"
#include "core/mesh.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/RAWInterface.h"
#include "support/named_file.h"

using testsupport::NamedFile;

namespace {

std::string facet(const char *kw = "facet") {
  return std::string(kw) + " normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nend" +
         kw + "\n";
}

// Three facets: more than the 256 characters the type test reads.
std::string facets(const char *kw = "facet") { return facet(kw) + facet(kw) + facet(kw); }

Mesh *onlyMesh(GeomSet *set) { return *static_cast<Mesh **>(ringGetAt(set->meshes, 0)); }

}  // namespace

TEST(STLInterfaceType, ClassifiedByLengthBytesAndFacetWord) {
  std::string high = "solid x\n" + facets();
  high[100] = static_cast<char>(0x80);
  std::string loneCr = "solid x\n" + facets();
  loneCr[120] = '\r';
  std::string crlf;
  for (char c : "solid x\n" + facets()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string headerBytes = std::string(80, '\x01') + facets();   // only the header is binary
  const struct {
    const char *name;
    std::string bytes;
    int type;
  } cases[] = {
      {"short text file", std::string(200, 'a'), STL_TYPE_BINARY},
      {"empty file", "", STL_TYPE_BINARY},
      {"lower case", "solid x\n" + facets(), STL_TYPE_ASCII},
      {"upper case", "SOLID X\n" + facets("FACET"), STL_TYPE_ASCII},
      {"CR LF lines", crlf, STL_TYPE_ASCII},
      {"binary header then text", headerBytes, STL_TYPE_ASCII},
      {"byte 0x80 after the header", high, STL_TYPE_BINARY},
      {"lone CR after the header", loneCr, STL_TYPE_BINARY},
      {"mixed case keyword", "solid x\n" + facets("Facet"), STL_TYPE_UNKNOWN},
      {"text without facets", std::string(300, 'z'), STL_TYPE_UNKNOWN},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    NamedFile file(c.bytes, ".stl");
    int type = 99;
    EXPECT_EQ(STLInterfaceGetFileType(file.c_str(), &type), ST_OK);
    EXPECT_EQ(type, c.type);
  }
  int type = 99;
  EXPECT_EQ(STLInterfaceGetFileType("/nonexistent/part.stl", &type), ST_FILE_NOT_FOUND);
  EXPECT_EQ(type, STL_TYPE_UNKNOWN);
  EXPECT_EQ(STLInterfaceGetFileType(nullptr, &type), ST_BAD_ARGS);
}

TEST(STLInterfaceWords, NumbersAreDecimalPrefixes) {
  const struct {
    const char *word;
    double value;
  } cases[] = {
      {"+1.5", 1.5}, {"-3", -3.0},   {"2.5e1", 25.0}, {"1E-2", 0.01}, {".5", 0.5},    {"7.", 7.0},
      {"1e", 1.0},   {"1.5e+", 1.5}, {"-3x", -3.0},   {"1,5", 1.0},   {"++1", 1.0},   {"+-2", -2.0},
      {"abc", 0.0},  {"", 0.0},      {"-", 0.0},      {".", 0.0},     {"inf", 0.0},   {"nan", 0.0},
      {"0x10", 0.0}, {"0x1p3", 0.0}, {"1e400", HUGE_VAL},
  };
  for (const auto &c : cases) EXPECT_EQ(STLInterfaceParseNumber(c.word), c.value) << c.word;
}

TEST(STLInterfaceNames, SetIsNamedAfterTheFileAndMeshAfterThePath) {
  EXPECT_STREQ(STLInterfaceFileName("C:\\parts\\bracket.stl"), "bracket.stl");
  EXPECT_STREQ(STLInterfaceFileName("/home/cam/parts/bracket.stl"), "bracket.stl");
  EXPECT_STREQ(STLInterfaceFileName("bracket.stl"), "bracket.stl");
  EXPECT_STREQ(STLInterfaceFileName("parts/"), "");

  // A path longer than the mesh's name field is cut to it.
  const std::string dir = "/tmp/" + std::string(150, 'd');
  ASSERT_TRUE(std::filesystem::create_directories(dir) || std::filesystem::is_directory(dir));
  const std::string path = dir + "/bracket.stl";
  {
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(("solid b\n" + facet()).c_str(), f);
    std::fclose(f);
  }
  GeomSet *set = nullptr;
  ASSERT_EQ(STLInterfaceReadAscii(path.c_str(), &set), ST_OK);
  EXPECT_STREQ(set->name, "bracket.stl");
  EXPECT_EQ(std::string(onlyMesh(set)->name), path.substr(0, 131));
  geomFree(&set);
  std::remove(path.c_str());
  std::remove(dir.c_str());
}

// Above the hash threshold corners used to merge only when their single-precision bits fell into
// one bucket, so corners within the tolerance stayed apart and the two merge paths kept different
// vertices. Corners jittered by under half the tolerance around lattice points that straddle the
// float exponent steps, zero and the hash cells must merge into one vertex per lattice point,
// in the same order on both paths.
TEST(STLInterfaceMerge, MergePathsAgreeOnCornersThatHashApart) {
  std::mt19937 rng(48);
  std::uniform_real_distribution<double> jitter(-4.9e-7, 4.9e-7);
  const double axis[] = {-1.0, -1.6e-5, 0.0, 1.6e-5, 0.5, 1.0, 2.0, 1024.0};
  constexpr int kAxis = sizeof axis / sizeof axis[0];
  std::uniform_int_distribution<int> pick(0, kAxis - 1);
  auto corner = [&](int i, int j, int k) {
    return Point3{axis[i] + jitter(rng), axis[j] + jitter(rng), axis[k] + jitter(rng)};
  };
  constexpr int kTriangles = STL_HASH_THRESHOLD;
  std::vector<Point3> soup;
  std::vector<int> used(kAxis * kAxis * kAxis, 0);
  while (soup.size() < 3u * kTriangles) {
    int id[3];
    for (int &v : id) v = (pick(rng) * kAxis + pick(rng)) * kAxis + pick(rng);
    if (id[0] == id[1] || id[1] == id[2] || id[0] == id[2]) continue;
    for (int v : id) {
      soup.push_back(corner(v / (kAxis * kAxis), v / kAxis % kAxis, v % kAxis));
      used[v] = 1;
    }
  }
  int distinct = 0;
  for (int u : used) distinct += u;

  auto build = [&](int triangles, Mesh **mesh) {
    auto *block = static_cast<MeshVertex *>(std::calloc(3 * static_cast<size_t>(triangles), sizeof(MeshVertex)));
    for (int i = 0; i < 3 * triangles; ++i) block[i].position = soup[static_cast<size_t>(i) % soup.size()];
    return STLInterfaceBuildMesh("soup", triangles, &block, mesh);
  };
  Mesh *linear = nullptr, *hashed = nullptr;
  ASSERT_EQ(build(kTriangles, &linear), ST_OK);
  ASSERT_EQ(build(kTriangles + 1, &hashed), ST_OK);   // the first triangle once more
  EXPECT_EQ(linear->vertexCount, distinct);
  ASSERT_EQ(hashed->vertexCount, linear->vertexCount);
  for (int i = 0; i < linear->vertexCount; ++i) {
    EXPECT_EQ(hashed->vertices[i].position.x, linear->vertices[i].position.x) << i;
    EXPECT_EQ(hashed->vertices[i].position.y, linear->vertices[i].position.y) << i;
    EXPECT_EQ(hashed->vertices[i].position.z, linear->vertices[i].position.z) << i;
  }
  EXPECT_EQ(linear->triangleCount, kTriangles);
  EXPECT_EQ(hashed->triangleCount, kTriangles + 1);
  meshFree(&linear);
  meshFree(&hashed);
}

// The vertex block is reserved from an estimate of the first record's size; a file of shorter
// records afterwards must grow it, keeping every triangle.
TEST(STLInterfaceRead, ReservationGrowsPastTheEstimate) {
  std::string stl = "solid " + std::string(20000, 'n') + "\n" + facet();
  std::string raw = "0 0 0 1 0 0 0 1 0" + std::string(20000, ' ') + "\n";
  for (int i = 1; i <= 300; ++i) {
    const std::string x = std::to_string(2 * i);
    stl += "facet normal 0 0 1 outer loop vertex " + x + " 0 0 vertex " + x + " 1 0 vertex " + x +
           " 0 1 endloop endfacet\n";
    raw += x + " 0 0 " + x + " 1 0 " + x + " 0 1\n";
  }
  NamedFile stlFile(stl, ".stl"), rawFile(raw, ".raw");
  GeomSet *set = nullptr;
  ASSERT_EQ(STLInterfaceReadAscii(stlFile.c_str(), &set), ST_OK);
  EXPECT_EQ(onlyMesh(set)->triangleCount, 301);
  EXPECT_EQ(onlyMesh(set)->vertexCount, 903);
  geomFree(&set);
  ASSERT_EQ(RAWInterfaceReadFile(rawFile.c_str(), &set), ST_OK);
  EXPECT_EQ(onlyMesh(set)->triangleCount, 301);
  EXPECT_EQ(onlyMesh(set)->vertexCount, 903);
  geomFree(&set);
}

TEST(STLInterfaceRead, ParsersRefuseMissingFilesAndArguments) {
  Mesh *mesh = reinterpret_cast<Mesh *>(0x1);
  EXPECT_EQ(STLInterfaceReadAsciiMesh("x.stl", nullptr, &mesh), ST_NULL_REF);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(STLInterfaceReadBinaryMesh("x.stl", nullptr, &mesh), ST_NULL_REF);
  EXPECT_EQ(STLInterfaceReadBinaryMesh("x.stl", nullptr, nullptr), ST_BAD_ARGS);
  GeomSet *set = nullptr;
  EXPECT_EQ(STLInterfaceReadAscii("/nonexistent/a.stl", &set), ST_FILE_NOT_FOUND);
  EXPECT_EQ(STLInterfaceReadBinary("/nonexistent/a.stl", &set), ST_FILE_NOT_FOUND);
  EXPECT_EQ(STLInterfaceReadBinary("/nonexistent/a.stl", nullptr), ST_BAD_ARGS);
  EXPECT_EQ(set, nullptr);
  MeshVertex *block = nullptr;
  EXPECT_EQ(STLInterfaceBuildMesh("m", 1, &block, &mesh), ST_BAD_ARGS);
  block = static_cast<MeshVertex *>(std::calloc(3, sizeof(MeshVertex)));   // freed on refusal
  EXPECT_EQ(STLInterfaceBuildMesh("m", 0, &block, &mesh), ST_BAD_ARGS);
  EXPECT_EQ(block, nullptr);
}

namespace {

void putFloat(std::string *out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
}

}  // namespace

// A binary file whose corners come back both at once and long after, often enough that positions
// met lately crowd each other out of any small table, with variants of a lattice point spread so
// that some lie within the tolerance of one another and some do not: every corner must take the
// first kept vertex within the tolerance on every axis, as a search of the kept vertices in order
// has it, and the kept vertices come in the order they were first met.
TEST(STLInterfaceMerge, BinaryCornersTakeTheFirstKeptVertexWithinTheTolerance) {
  constexpr int kSide = 24, kVariants = 4, kTriangles = 30000;
  // A lattice of positive coordinates, and one about the origin, where the variants of the
  // lattice points on the planes through it lie on both sides of zero.
  for (const double origin : {0.0, -kSide / 2.0}) {
    SCOPED_TRACE(origin);
    std::mt19937 rng(35);
    std::uniform_int_distribution<int> pickPoint(0, kSide * kSide * kSide - 1), pickVariant(0, kVariants - 1);
    std::uniform_real_distribution<double> spread(-9e-7, 9e-7);
    // Variant v of lattice point i, in single precision as the file keeps it.
    std::vector<Point3> variant(static_cast<size_t>(kSide * kSide * kSide * kVariants));
    for (size_t i = 0; i < variant.size(); ++i) {
      const int point = static_cast<int>(i / kVariants);
      const double base[3] = {origin + point % kSide, origin + point / kSide % kSide, origin + point / (kSide * kSide)};
      float c[3];
      for (int a = 0; a < 3; ++a) c[a] = static_cast<float>(base[a] + spread(rng));
      variant[i] = {c[0], c[1], c[2]};
    }
    std::string file(80, ' ');
    for (int k = 0; k < 4; ++k) file.push_back(static_cast<char>((uint32_t(kTriangles) >> (8 * k)) & 0xff));
    std::vector<int> cornerOf;   // variant index of every corner
    while (cornerOf.size() < 3u * kTriangles) {
      int p[3];
      for (int &q : p) q = pickPoint(rng);
      if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
      for (int k = 0; k < 3; ++k) putFloat(&file, 0.0f);
      for (int q : p) {
        const int v = q * kVariants + pickVariant(rng);
        cornerOf.push_back(v);
        for (double c : {variant[v].x, variant[v].y, variant[v].z}) putFloat(&file, static_cast<float>(c));
      }
      file.append(2, '\0');
    }

    // The rule itself; only variants of one lattice point can lie within the tolerance.
    auto within = [](const Point3 &a, const Point3 &b) {
      return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6 && std::fabs(a.z - b.z) <= 1e-6;
    };
    std::vector<int> keptOfVariant(variant.size(), -1);
    std::vector<std::vector<int>> keptAtPoint(static_cast<size_t>(kSide * kSide * kSide));
    std::vector<Point3> kept;
    std::vector<int> expected;
    for (int v : cornerOf) {
      if (keptOfVariant[v] < 0) {
        int best = -1;
        for (int k : keptAtPoint[static_cast<size_t>(v / kVariants)])
          if (within(kept[k], variant[v]) && (best < 0 || k < best)) best = k;
        if (best < 0) {
          best = static_cast<int>(kept.size());
          kept.push_back(variant[v]);
          keptAtPoint[static_cast<size_t>(v / kVariants)].push_back(best);
        }
        keptOfVariant[v] = best;
      }
      expected.push_back(keptOfVariant[v]);
    }

    const NamedFile stl(file, ".stl");
    GeomSet *set = nullptr;
    ASSERT_EQ(STLInterfaceReadBinary(stl.c_str(), &set), ST_OK);
    const Mesh *mesh = onlyMesh(set);
    ASSERT_EQ(mesh->vertexCount, static_cast<int>(kept.size()));
    for (int i = 0; i < mesh->vertexCount; ++i) {
      ASSERT_EQ(mesh->vertices[i].position.x, kept[i].x) << i;
      ASSERT_EQ(mesh->vertices[i].position.y, kept[i].y) << i;
      ASSERT_EQ(mesh->vertices[i].position.z, kept[i].z) << i;
    }
    ASSERT_EQ(mesh->triangleCount, kTriangles);
    for (int t = 0; t < kTriangles; ++t) {
      MeshVertex *corners[3] = {};
      int count = 0;
      ASSERT_EQ(meshGetTriangleVertices(&mesh->triangles[t], corners, &count), ST_OK);
      ASSERT_EQ(count, 3);
      std::vector<int> got, want(expected.begin() + 3 * t, expected.begin() + 3 * t + 3);
      for (MeshVertex *c : corners) got.push_back(static_cast<int>(c - mesh->vertices));
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want) << "triangle " << t;
    }
    geomFree(&set);
  }
}
