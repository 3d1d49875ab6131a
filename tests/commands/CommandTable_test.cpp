// The geometry command table as the commands and the program's strings see it: every row's status
// string names the command, and each built command is registered under the id its row starts it
// with and runs under its constructor id.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/AppServices.h"
#include "command_driver.h"
#include "model/GeometryCommandTable.h"

namespace {

using namespace commandtest;

std::string nameOf(const std::string &status) {
  const size_t newline = status.find('\n');
  return newline == std::string::npos ? status : status.substr(newline + 1);
}

TEST(CommandTable, EveryCommandHasItsStatusStringInTheProgramStrings) {
  for (int i = 0; i < GeometryCommandTableCount(); ++i) {
    const GeometryCommandRow &row = *GeometryCommandTableRow(i);
    SCOPED_TRACE(row.commandClass);
    const std::string status = AppString(row.id);
    ASSERT_NE(status.find('\n'), std::string::npos) << "status text, a newline and the name: " << row.id;
    EXPECT_GT(status.find('\n'), 0u) << row.id;
    EXPECT_EQ(nameOf(status), row.name) << row.id;
  }
  // The names shown while a command runs come from the constructor ids.
  const struct {
    int id;
    const char *name;
  } runNames[] = {{32997, "Line"}, {32998, "3 Pt Arc"}, {33003, "Arc:Center,Start, Angle"}, {33097, "Rectangle"}};
  for (const auto &c : runNames) EXPECT_EQ(nameOf(AppString(c.id)), c.name) << c.id;
}

TEST(CommandTable, BuiltCommandsStartUnderTheirRowsIdsWithTheirConstructorIds) {
  const std::set<std::string> built = {
      "CLineSegmentCmd",  "CLineFromMidPointCmd", "CArc3PointCmd",      "CArcStartEndPointCmd",
      "CCircle3PointCmd", "CCenterPointCmd",      "CCircleDiameterCmd", "CCircleCenterRadiusCmd",
      "CPointCmd",        "CMidPointCmd",         "CPointGridCmd",      "CPointsOnCurveCmd",
  };
  for (int i = 0; i < GeometryCommandTableCount(); ++i) {
    const GeometryCommandRow &row = *GeometryCommandTableRow(i);
    SCOPED_TRACE(row.commandClass);
    if (built.count(row.commandClass) == 0) continue;
    CommandDriver doc;
    doc.context.resourceString = [](int id) { return AppString(id); };
    const int startId = GeometryCommandTableStartId(row);
    ASSERT_TRUE(doc.registry.Has(startId)) << startId;
    CInteractiveCommand *command = doc.start(startId);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->m_commandId, GeometryCommandTableConstructorId(row));
    const std::string name = nameOf(AppString(GeometryCommandTableConstructorId(row)));
    ASSERT_FALSE(doc.bar.history.empty());
    EXPECT_EQ(doc.bar.history.front().rfind(name + " :: ", 0), 0u) << doc.bar.history.front();
    command->Cancel();
  }
}

}  // namespace
