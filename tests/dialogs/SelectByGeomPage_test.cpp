// The document hands Select Holes its selection target, model, unit mode and machining frame.
#include <gtest/gtest.h>

#include "app/keltDoc1.h"
#include "dialogs/SelectByGeomPage.h"
#include "model/CSelectionMan.h"

namespace {

// The context is compared by pointer: the sheet must work on the document's own selection manager
// and model, not on copies.
TEST(SelectHolesInTheDocument, TheSelectionTargetOpensTheSheetOnTheDocument) {
  CKeltDoc doc;
  // The cast gives null when another kind of selection interface is installed, so the test stops
  // before using it.
  auto *ui = dynamic_cast<AppSelectionUi *>(doc.SelectionManager()->Ui());
  ASSERT_NE(ui, nullptr) << "Select Holes opens a sheet, not the headless answer";
  const SelectHolesContext context = ui->Context();
  EXPECT_EQ(context.selection, doc.SelectionManager());
  EXPECT_EQ(context.db, doc.DataBase());
  EXPECT_EQ(context.unitMode, doc.Settings().modelUnits == 1 ? UNIT_MODE_MM : UNIT_MODE_INCH);
  // Has to be set before it is called below.
  ASSERT_TRUE(context.machiningFrame);
  const PlaneFrame frame = context.machiningFrame();
  EXPECT_EQ(frame.zAxis.z, 1.0) << "the identity without an operation frame";
  EXPECT_EQ(frame.xAxis.x, 1.0);
  EXPECT_TRUE(context.updateViews);
}

}  // namespace
