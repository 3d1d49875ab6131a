#include "import/STLInterface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/geom.h"
#include "core/status.h"
#include "support/part_bytes.h"

namespace {

using testsupport::Bytes;

struct TempPath {
  std::string path;
  explicit TempPath(const std::string &bytes) {
    char name[] = "/tmp/stlXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempPath() { std::remove(path.c_str()); }
};

// Two triangles of the unit square at z = 2.
std::string binarySquare(uint32_t storedCount = 2, float badValue = 0) {
  Bytes b;
  b.text("solid looks like text", 80).i32(int32_t(storedCount));
  const float tris[2][9] = {{0, 0, 2, 1, 0, 2, 1, 1, 2}, {0, 0, 2, 1, 1, 2, 0, 1, badValue + 2}};
  for (const auto &t : tris) {
    b.f32(0).f32(0).f32(1);
    for (float v : t) b.f32(v);
    b.i16(0);
  }
  return b.b;
}

const char *kAsciiSquare =
    "solid square\r\n"
    "  facet normal 0 0 1\r\n    outer loop\r\n"
    "      vertex 0 0 2\r\n      vertex 1 0 2\r\n      vertex 1 1 2\r\n"
    "    endloop\r\n  endfacet\r\n"
    "  FACET NORMAL 0 0 1\n    OUTER LOOP\n"
    "      VERTEX 0 0 2\n      VERTEX 1 1 2\n      VERTEX 0 1 2.5e0\n"
    "    ENDLOOP\n  ENDFACET\n"
    "endsolid square\n";

TEST(STLInterface, BothFormsReadIntoOneNamedMesh) {
  struct Case {
    const char *name;
    std::string bytes;
    int (*read)(const char *, GeomSet **);
    int kind;
    double top;
  };
  const Case cases[] = {
      {"binary", binarySquare(), STLInterfaceReadBinary, GEOM_KIND_BINARY_STL, 2},
      {"binary, either form", binarySquare(), STLInterfaceRead, GEOM_KIND_BINARY_STL, 2},
      {"ascii", kAsciiSquare, STLInterfaceReadAscii, GEOM_KIND_ASCII_STL, 2.5},
      {"ascii, either form", kAsciiSquare, STLInterfaceRead, GEOM_KIND_ASCII_STL, 2.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempPath file(c.bytes);
    GeomSet *set = nullptr;
    ASSERT_EQ(c.read(file.path.c_str(), &set), ST_OK);
    EXPECT_EQ(set->kind, c.kind);
    EXPECT_EQ(set->units, 0);
    EXPECT_EQ(geomCountMeshes(set), 1);
    EXPECT_DOUBLE_EQ(set->box.maxX, 1);
    EXPECT_DOUBLE_EQ(set->box.maxZ, c.top);
    geomFree(&set);
  }
}

TEST(STLInterface, DamagedFilesAreRefused) {
  struct Case {
    const char *name;
    std::string bytes;
    int (*read)(const char *, GeomSet **);
  };
  std::string cut = binarySquare();
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"binary count beyond the file", binarySquare(3), STLInterfaceReadBinary},
      {"binary count of 2^32 - 1", binarySquare(0xffffffffu), STLInterfaceReadBinary},
      {"binary file cut short", cut, STLInterfaceReadBinary},
      {"binary coordinate that is no number", binarySquare(2, NAN), STLInterfaceReadBinary},
      {"ascii as binary", kAsciiSquare, STLInterfaceReadBinary},
      {"ascii without solid", "facet normal 0 0 1\nvertex 0 0 0\n", STLInterfaceReadAscii},
      {"ascii vertex without three numbers", "solid a\nfacet\nvertex 1 2\nendfacet\n", STLInterfaceReadAscii},
      {"ascii facet of two vertices", "solid a\nfacet\nvertex 0 0 0\nvertex 1 0 0\nendfacet\n",
       STLInterfaceReadAscii},
      {"ascii facet of four vertices",
       "solid a\nfacet\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendfacet\n", STLInterfaceReadAscii},
      {"ascii infinite coordinate", "solid a\nfacet\nvertex 0 0 inf\nvertex 1 0 0\nvertex 1 1 0\nendfacet\n",
       STLInterfaceReadAscii},
      {"ascii without facets", "solid a\nendsolid a\n", STLInterfaceReadAscii},
      {"empty file", "", STLInterfaceRead},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempPath file(c.bytes);
    GeomSet *set = nullptr;
    EXPECT_EQ(c.read(file.path.c_str(), &set), ST_READ_FAILED);
    EXPECT_EQ(set, nullptr);
  }
  GeomSet *set = nullptr;
  EXPECT_EQ(STLInterfaceRead("/nonexistent/part.stl", &set), ST_FILE_NOT_FOUND);
  EXPECT_EQ(STLInterfaceReadBinary(nullptr, &set), ST_BAD_ARGS);
}

}  // namespace
