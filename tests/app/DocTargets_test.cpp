// The document's side of the region and surface targets: file-dialog filters as wx takes them.

#include "app/DocTargets.h"

#include <gtest/gtest.h>

namespace {

TEST(DocTargets, FiltersLoseTheBlanksAroundPatternsAndTheEmptyTail) {
  const struct {
    const char *given;
    const char *wx;
  } cases[] = {
      {"Region Files (*.mrg) | *.mrg||", "Region Files (*.mrg)|*.mrg"},
      {"Region Files (*.mrg) | *.mrg|Rhino Files (*.3dm)| *.3dm|IGES Files (*.igs)| *.igs|DXF Files (*.dxf)| "
       "*.dxf|DWG Files (*.dwg)| *.dwg||",
       "Region Files (*.mrg)|*.mrg|Rhino Files (*.3dm)|*.3dm|IGES Files (*.igs)|*.igs|DXF Files (*.dxf)|*.dxf|DWG "
       "Files (*.dwg)|*.dwg"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(CDocTargetDocument::WxFilterOf(c.given), c.wx) << c.given;
}

}  // namespace
