// The surface command target: enabling and checking, the part shown for surface commands, and the
// bounding-box surfaces as one undo step.

#include <gtest/gtest.h>

#include "core/status.h"
#include "model/CSurfaceMan.h"
#include "target_fakes.h"

namespace {

using namespace modeltest;

// The target is built on the context and document of the base class, which exist before it does.
// enabled() also fails the test when the id is unknown, so a greyed command can't be confused with
// one the target doesn't handle.
struct SurfaceFixture : TargetDocumentFixture {
  CSurfaceMan target{&context, &document};
  bool enabled(int id) const {
    bool on = false;
    EXPECT_TRUE(target.OnUpdate(id, &on)) << id;
    return on;
  }
};

TEST(SurfaceTable, EnablingByBusyStateAndModelContents) {
  // States: empty; busy with a surface; one curve; one surface.
  const struct {
    int id;
    // One character per state, in the order listed above. "1011" is off only while busy, "0011"
    // also needs something in the model, and "0001" needs a surface. The busy state contains a
    // surface too, so being busy is the sole reason for its zeros.
    const char *expected;
  } rows[] = {
      {33108, "1011"}, {33109, "1011"}, {33110, "1011"}, {33111, "1011"}, {33117, "1011"},
      {33121, "1011"}, {33122, "1011"}, {33242, "0011"}, {33243, "0001"},
  };
  // A row added to or removed from the command table fails here until the expectations follow.
  ASSERT_EQ(CSurfaceMan::RowCount(), int(std::size(rows)));
  for (int state = 0; state < 4; ++state) {
    SurfaceFixture f;
    if (state == 2) f.addLine(0, 0, 1, 0);
    if (state == 1 || state == 3) f.addTriangle(0, 0, 0);
    f.document.busy = state == 1;
    // Commands have to be registered before they can be enabled; without this, their expected ones
    // would come out as zeros.
    for (const auto &row : rows) f.registerRunning(row.id);
    for (const auto &row : rows) EXPECT_EQ(f.enabled(row.id), row.expected[state] == '1') << row.id << " " << state;
  }
}

// The triangle satisfies every condition on the model's contents, so the missing registration
// alone keeps the three ids greyed.
TEST(SurfaceTable, CommandsNotBuiltStayGreyed) {
  SurfaceFixture f;
  f.addTriangle(0, 0, 0);
  f.registerRunning(33117);
  EXPECT_TRUE(f.enabled(33117));
  for (int id : {33108, 33109, 33242}) EXPECT_FALSE(f.enabled(id)) << id;
  EXPECT_TRUE(f.enabled(33243)) << "Bounding Box is done by the target";
}

// 33242 leaves hidePart at 1 and isn't checked even though it is running, whereas the other three
// end with the part shown and themselves checked.
TEST(SurfaceTable, SurfaceCommandsShowThePartExceptThePartingPlane) {
  const struct {
    int id;
    int hidePartAfter;
    bool checked;
  } cases[] = {{33117, 0, true}, {33108, 0, true}, {33122, 0, true}, {33242, 1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    SurfaceFixture f;
    // One line is enough to enable all four ids, 33242 included, which is greyed in an empty
    // model.
    f.addLine(0, 0, 1, 0);
    f.registerRunning(c.id);
    EXPECT_TRUE(f.target.OnCommand(c.id));
    EXPECT_EQ(f.runningId(), c.id);
    EXPECT_EQ(f.document.hidePart, c.hidePartAfter);
    EXPECT_EQ(f.target.IsChecked(c.id), c.checked);
  }
  SurfaceFixture f;
  EXPECT_FALSE(f.target.OnCommand(33096));
}

// The triangles lie at different heights, so the extents have volume. They don't go into the
// history, which is why a second Undo finds nothing.
TEST(BoundingBoxSurfaces, AddedAndRemovedByOneUndo) {
  SurfaceFixture f;
  f.addTriangle(0, 0, 0);
  f.addTriangle(3, 4, 2);
  BBox before;
  f.db.GetExtents(&before);
  EXPECT_TRUE(f.target.OnCommand(ID_SURFACE_BOUNDING_BOX));
  EXPECT_TRUE(f.document.errorCodes.empty());
  ASSERT_EQ(f.db.GetSurfaceCount(), 3);
  // The new surface is appended, so it is the last in the list.
  const auto *box = dynamic_cast<const MSurface *>(f.db.m_surfaces.Objects().back());
  ASSERT_NE(box, nullptr);
  const Mesh *mesh = box->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // The box's vertices span exactly the model's extents.
  BBox span{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  ASSERT_GT(mesh->vertexCount, 0);
  for (int i = 0; i < mesh->vertexCount; ++i) {
    const Point3 p = mesh->vertices[i].position;
    span = {std::min(span.minX, p.x), std::min(span.minY, p.y), std::min(span.minZ, p.z),
            std::max(span.maxX, p.x), std::max(span.maxY, p.y), std::max(span.maxZ, p.z)};
  }
  EXPECT_NEAR(span.minX, before.minX, 1e-9);
  EXPECT_NEAR(span.maxX, before.maxX, 1e-9);
  EXPECT_NEAR(span.minY, before.minY, 1e-9);
  EXPECT_NEAR(span.maxY, before.maxY, 1e-9);
  EXPECT_NEAR(span.minZ, before.minZ, 1e-9);
  EXPECT_NEAR(span.maxZ, before.maxZ, 1e-9);

  EXPECT_TRUE(f.history.Undo());
  EXPECT_EQ(f.db.GetSurfaceCount(), 2);
  EXPECT_FALSE(f.history.Undo()) << "one step";
  EXPECT_TRUE(f.history.Redo());
  EXPECT_EQ(f.db.GetSurfaceCount(), 3);
  expectInvariant(f.db);
}

TEST(BoundingBoxSurfaces, AFlatModelIsRefused) {
  SurfaceFixture f;
  f.addTriangle(0, 0, 1);   // flat in Z
  // True means the command was handled, not that it succeeded. The refusal shows up in errorCodes,
  // and neither a surface nor an undo step may be left behind.
  EXPECT_TRUE(f.target.OnCommand(ID_SURFACE_BOUNDING_BOX));
  EXPECT_EQ(f.document.errorCodes, std::vector<int>{ST_BAD_ARGS});
  EXPECT_EQ(f.db.GetSurfaceCount(), 1);
  EXPECT_FALSE(f.history.IsUndoAvailable());
}

}  // namespace
