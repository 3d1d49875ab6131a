// The one table of the geometry commands and the command targets that read it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/CRegionMan.h"
#include "model/CSurfaceMan.h"
#include "model/GeometryCommandTable.h"

namespace {

// Each row must be found again by its id and by its class, as the very same row and not a copy.
// The totals are fixed here, so adding or removing a command means changing them too.
TEST(GeometryCommandTable, FiftyThreeCommandsOnceEach) {
  ASSERT_EQ(GeometryCommandTableCount(), 53);
  std::set<int> ids;
  std::set<std::string> classes;
  int region = 0, surface = 0;
  for (int i = 0; i < GeometryCommandTableCount(); ++i) {
    const GeometryCommandRow *row = GeometryCommandTableRow(i);
    ASSERT_NE(row, nullptr);
    // The second part of insert's result is false for a value already in the set, which is how a
    // repeated id or class shows up.
    EXPECT_TRUE(ids.insert(row->id).second) << row->id;
    EXPECT_TRUE(classes.insert(row->commandClass).second) << row->commandClass;
    EXPECT_EQ(GeometryCommandTableFind(row->id), row);
    EXPECT_EQ(GeometryCommandTableFindClass(row->commandClass), row);
    (row->target == GEOMETRY_TARGET_REGION ? region : surface)++;
    // Curve commands show regions, surface commands the part, never the other way round.
    const int wrongShows = row->target == GEOMETRY_TARGET_REGION ? GEOMETRY_SHOWS_PART : GEOMETRY_SHOWS_REGIONS;
    // Just the wrong value is ruled out, so a row may also show neither regions nor the part.
    EXPECT_NE(row->shows, wrongShows) << row->id;
  }
  EXPECT_EQ(region, 45);
  EXPECT_EQ(surface, 8);
  // Valid indexes run from 0 to 52; an index on either side of that range gives null.
  EXPECT_EQ(GeometryCommandTableRow(-1), nullptr);
  EXPECT_EQ(GeometryCommandTableRow(53), nullptr);
  EXPECT_EQ(GeometryCommandTableFind(33107), nullptr) << "the part box region is no geometry command";
  EXPECT_EQ(GeometryCommandTableFindClass("CNoSuchCmd"), nullptr);
  EXPECT_EQ(GeometryCommandTableFindClass(nullptr), nullptr);
}

// A command has its own id, the id it is constructed with and the id it is started under. For
// 33123 the last two are both 32997, for 33132 they differ (33097 and 33132), and for 33096 the
// three are the same.
TEST(GeometryCommandTable, ConstructorAndStartIds) {
  const struct {
    int id;
    int constructorId;
    int startId;
    const char *name;
  } cases[] = {
      {33123, 32997, 32997, "Line Segment"},
      {33103, 32998, 32998, "3 Pt Arc"},
      {33102, 33003, 33003, "Arc:Center,Start, Angle"},
      // Constructed with the rectangle's id, started under its own so the rectangle keeps 33097.
      {33132, 33097, 33132, "Rounded Rectangle"},
      {33097, 33097, 33097, "Rectangle"},
      {33096, 33096, 33096, "Point"},
      {33091, 33091, 33091, "Center Point "},
      {33090, 33090, 33090, "Mid Point "},
      {33242, 33242, 33242, "Parting Plane"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    const GeometryCommandRow *row = GeometryCommandTableFind(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(GeometryCommandTableConstructorId(*row), c.constructorId);
    EXPECT_EQ(GeometryCommandTableStartId(*row), c.startId);
    // Names are compared to the last character, including the blank that ends "Center Point " and
    // "Mid Point ".
    EXPECT_STREQ(row->name, c.name);
  }
}

// Both targets read their command rows from the table: every row of a target with a class is the
// table's, and every table row of the target is one of its rows.
TEST(GeometryCommandTable, TargetsReadTheirRowsFromTheTable) {
  // The ids seen in each target are gathered here so that the last loop can check the other
  // direction.
  std::set<int> regionRows, surfaceRows;
  for (int i = 0; i < CRegionMan::RowCount(); ++i) {
    const RegionCommandRow &row = CRegionMan::Row(i);
    // A region row without a class must be unknown to the table, or the same id would be described
    // in two places.
    if (row.commandClass == nullptr) {
      EXPECT_EQ(GeometryCommandTableFind(row.id), nullptr) << row.id;
      continue;
    }
    SCOPED_TRACE(row.id);
    const GeometryCommandRow *table = GeometryCommandTableFind(row.id);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->target, GEOMETRY_TARGET_REGION);
    EXPECT_STREQ(row.commandClass, table->commandClass);
    EXPECT_STREQ(row.name, table->name);
    // The target uses the start id and not the constructor id: row 33132 must carry 33132, not the
    // 33097 it shares with the rectangle.
    EXPECT_EQ(row.commandId, GeometryCommandTableStartId(*table));
    EXPECT_EQ(row.showsRegions, table->shows == GEOMETRY_SHOWS_REGIONS);
    regionRows.insert(row.id);
  }
  for (int i = 0; i < CSurfaceMan::RowCount(); ++i) {
    const SurfaceCommandRow &row = CSurfaceMan::Row(i);
    // Surface rows without a class are passed over, with no check against the table as for
    // regions.
    if (row.commandClass == nullptr) continue;
    SCOPED_TRACE(row.id);
    const GeometryCommandRow *table = GeometryCommandTableFind(row.id);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->target, GEOMETRY_TARGET_SURFACE);
    EXPECT_STREQ(row.commandClass, table->commandClass);
    EXPECT_STREQ(row.name, table->name);
    surfaceRows.insert(row.id);
  }
  // The loops above start from the targets and cannot notice a table row that a target lacks; this
  // one gives a count of 0 for it.
  for (int i = 0; i < GeometryCommandTableCount(); ++i) {
    const GeometryCommandRow &row = *GeometryCommandTableRow(i);
    const std::set<int> &rows = row.target == GEOMETRY_TARGET_REGION ? regionRows : surfaceRows;
    EXPECT_EQ(rows.count(row.id), 1u) << row.id;
  }
}

}  // namespace
