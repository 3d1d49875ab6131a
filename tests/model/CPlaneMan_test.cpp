// The construction plane: the new plane, the record, fitting to a box, projecting, and the
// command map.

#include "model/CPlaneMan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/ModelHost.h"
#include "support/part_bytes.h"

namespace {

TEST(ConstructionPlane, NewDocumentPlaneIsWorldZX) {
  const CPlaneMan man;
  const CPlaneGrid &p = man.m_current;
  EXPECT_EQ(p.m_spacing, 1.0);
  EXPECT_EQ(p.m_divisions, 5);
  EXPECT_EQ(p.m_extentX, 25.0);
  EXPECT_EQ(p.m_extentY, 25.0);
  double f[12];
  p.GetFrame(f);
  // Three numbers each for origin, X, Y and Z axis. The plane's X runs along world Z, its Y along
  // world X and its normal along world Y.
  const double expected[12] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], expected[i]) << i;
  // A right-handed frame: X x Y = Z.
  const Point3 &x = p.m_xAxis, &y = p.m_yAxis, &z = p.m_zAxis;
  EXPECT_EQ(x.y * y.z - x.z * y.y, z.x);
  EXPECT_EQ(x.z * y.x - x.x * y.z, z.y);
  EXPECT_EQ(x.x * y.y - x.y * y.x, z.z);
  // Constructed with false, the manager starts from the plain default grid instead of the ZX
  // plane.
  EXPECT_TRUE(CPlaneMan(false).m_current == CPlaneGrid());
}

TEST(ConstructionPlane, RecordRoundTripAndDamage) {
  CPlaneMan man;
  man.m_current.m_spacing = 0.125;
  man.m_current.m_divisions = 12;
  man.m_current.m_extentX = 30;
  man.m_current.m_extentY = 40;
  man.m_current.m_origin = {1, -2, 3};
  const std::string bytes = testsupport::writtenBy([&](SafeWriter *w) { EXPECT_EQ(man.WritePlane(w), 0); });
  ASSERT_EQ(bytes.size(), size_t(kPlaneRecordBytes));
  std::unique_ptr<CPlaneGrid> read;
  ASSERT_EQ(testsupport::readBytes(bytes, [&](BinReader *r) { return CPlaneMan::ReadPlane(r, &read); }), 0);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(*read == man.m_current);

  CPlaneMan other(false);
  other.SetPlane(read.get());
  EXPECT_TRUE(other.m_current == man.m_current);
  // A null plane is accepted and keeps the current one.
  other.SetPlane(nullptr);
  EXPECT_TRUE(other.m_current == man.m_current);

  // The first record is cut short. The second keeps its full length but has the eight bytes from
  // offset 12 replaced by an infinite number. Both must fail with the same status and leave the
  // pointer null, so a caller never gets a half-read plane.
  for (const std::string &bad : {bytes.substr(0, 123), bytes.substr(0, 8) + bytes.substr(8, 4) +
                                                          testsupport::Bytes().f64(INFINITY).b + bytes.substr(20)}) {
    std::unique_ptr<CPlaneGrid> none;
    EXPECT_EQ(testsupport::readBytes(bad, [&](BinReader *r) { return CPlaneMan::ReadPlane(r, &none); }), -18);
    EXPECT_EQ(none, nullptr);
  }
}

TEST(ConstructionPlane, FitToBox) {
  // The larger side divided by 25 gives the spacing: 100 / 25 = 4. Half of each side is then
  // counted in whole cells, rounded up, plus 5: 50 / 4 = 12.5 gives 13, and 25 / 4 = 6.25 gives 7.
  const struct {
    BBox box;
    Point3 origin;
    double spacing, extentX, extentY;
  } cases[] = {
      {{0, 0, 0, 100, 50, 10}, {50, 25, 5}, 4.0, (13 + 5) * 4.0, (7 + 5) * 4.0},
      {{-1, -1, 0, 1, 1, 0}, {0, 0, 0}, 0.08, (13 + 5) * 0.08, (13 + 5) * 0.08},
  };
  for (const auto &c : cases) {
    CPlaneGrid p;
    // A wrong axis set beforehand shows that fitting also resets the orientation.
    p.m_xAxis = {0, 1, 0};
    p.FitToBox(c.box);
    EXPECT_EQ(p.m_xAxis.x, 1.0);
    EXPECT_NEAR(p.m_origin.x, c.origin.x, 1e-12);
    EXPECT_NEAR(p.m_origin.y, c.origin.y, 1e-12);
    EXPECT_NEAR(p.m_origin.z, c.origin.z, 1e-12);
    EXPECT_NEAR(p.m_spacing, c.spacing, 1e-12);
    EXPECT_NEAR(p.m_extentX, c.extentX, 1e-9);
    EXPECT_NEAR(p.m_extentY, c.extentY, 1e-9);
    // The grid covers the box.
    EXPECT_GE(p.m_extentX, (c.box.maxX - c.box.minX) / 2);
    EXPECT_GE(p.m_extentY, (c.box.maxY - c.box.minY) / 2);
  }
  CPlaneGrid empty;
  BBox none;
  // A freshly initialised box contains nothing, and fitting to it must change no field of the
  // grid.
  bsInitBox(&none);
  empty.FitToBox(none);
  EXPECT_TRUE(empty == CPlaneGrid());
}

TEST(ConstructionPlane, ProjectAlongLandsOnThePlane) {
  const CPlaneMan man;   // normal along world Y through the origin
  const Point3 direction{1, 2, 3}, point{4, 5, 6};
  Point3 q{};
  // The point is 5 above the plane and the direction has y 2, so the step is -2.5 and the result
  // is (1.5, 0, -1.5).
  man.m_current.ProjectAlong(direction, point, &q);
  EXPECT_NEAR(q.y, 0.0, 1e-12);
  // Q - P is parallel to the direction.
  const Point3 d{q.x - point.x, q.y - point.y, q.z - point.z};
  // Two components of the cross product are enough here: since the direction's y is not zero, both
  // vanish only for parallel vectors.
  EXPECT_NEAR(d.x * direction.y - d.y * direction.x, 0.0, 1e-12);
  EXPECT_NEAR(d.y * direction.z - d.z * direction.y, 0.0, 1e-12);
  man.m_current.ProjectAlong({1, 0, 0}, point, &q);   // parallel: the point itself
  EXPECT_EQ(q.x, 4.0);
  EXPECT_EQ(q.y, 5.0);
}

struct CommandHost : ModelHost {
  bool busy = false;
  std::vector<int> started;
  int managers = 0;
  // The host installs itself while it is constructed and keeps the one it displaces, which the
  // destructor puts back. As the last member it is initialised after the others, so the host is
  // not reachable before its fields are ready.
  ModelHost *previous = modelHostInstall(this);
  ~CommandHost() override { modelHostInstall(previous); }
  bool isBusy() override { return busy; }
  void startCommand(int id) override { started.push_back(id); }
  void showCsysManager() override { ++managers; }
};

TEST(ConstructionPlane, CommandMap) {
  CommandHost host;
  CPlaneMan man;
  const int commands[] = {ID_CPLANE_ORIGIN, ID_CPLANE_ELEVATION, ID_CPLANE_ROTATE, ID_CPLANE_TO_VIEW,
                          ID_CPLANE_3_POINTS, ID_CSYS_FROM_CPLANE, ID_CPLANE_TO_OBJECT, ID_CPLANE_X_AXIS};
  for (int id : commands) EXPECT_TRUE(man.OnCommand(id));
  EXPECT_EQ(host.started, std::vector<int>(std::begin(commands), std::end(commands)));
  EXPECT_TRUE(man.OnCommand(ID_CSYS_MANAGER));
  EXPECT_EQ(host.managers, 1);
  EXPECT_TRUE(man.OnCommand(ID_CPLANE));
  // The count is still 8: this id is accepted but starts no command.
  EXPECT_EQ(host.started.size(), 8u);
  EXPECT_FALSE(man.OnCommand(12345));

  for (bool busy : {false, true}) {
    host.busy = busy;
    for (int id : {ID_CPLANE_ORIGIN, ID_CSYS_MANAGER, ID_CPLANE}) {
      // Begins with the opposite of the expected value, so OnUpdate has to write the flag in both
      // rounds to pass.
      bool enabled = busy;
      EXPECT_TRUE(man.OnUpdate(id, &enabled));
      EXPECT_EQ(enabled, !busy);
    }
  }
  bool enabled = true;
  EXPECT_FALSE(man.OnUpdate(12345, &enabled));
}

}  // namespace
