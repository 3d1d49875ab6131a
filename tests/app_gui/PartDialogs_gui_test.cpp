// The small dialogs of the document in windows of this process: the part-open dialog's check
// boxes, as the Open command reads them, and the colour chooser's caption.
#include "app/DocFiles.h"
#include "app/PartDialogs.h"
#include "app/keltDoc1.h"
#include "app_gui/wx_session.h"
#include "model/MDataBase.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>

namespace {

using guitest::pumpWx;

// The fixture starts the GUI toolkit and gives the tests a shown parent frame; they drive the
// dialogs through direct calls and synthetic events, never modally. CreateBoxes receives only the
// parent window, yet the boxes show and change the members of the dialog that is alive, so the
// dialog is built and filled first. The open test runs the whole chain: the document calls
// chooseFile, the choice passes through dialog and boxes, and the flags come back to the document.
// The wildcard test needs no window and so no fixture.
class PartDialogsGui : public testing::Test {
protected:
  void SetUp() override {
    if (!guitest::startWx()) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
    frame_ = new wxFrame(nullptr, wxID_ANY, "dialogs");
    frame_->Show();
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when no frame exists. Destroy only queues a
    // top-level window for deletion, so the pump that follows lets it really go.
    if (frame_) frame_->Destroy();
    if (wxTheApp) pumpWx();
  }
  // A click on a check box as the user makes it: the box toggles and tells its parent.
  static void click(wxCheckBox *box) {
    // SetValue sends no event, so the event is built by hand, after the toggle because it carries
    // the new state.
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
  }
  wxFrame *frame_ = nullptr;
};

TEST_F(PartDialogsGui, CheckBoxesShowAndToggleTheMembers) {
  CPartOpenDlg dialog(frame_, "", "", wxFD_OPEN | wxFD_FILE_MUST_EXIST, PartDialogsWildcard(DocOpenFilter()));
  dialog.m_overwriteGeometry = 1;
  dialog.m_overwriteOperations = 1;
  auto *boxes = static_cast<PartOpenBoxes *>(CPartOpenDlg::CreateBoxes(frame_));
  EXPECT_EQ(boxes->Geometry()->GetId(), 1000);
  EXPECT_EQ(boxes->Operations()->GetId(), 1002);
  EXPECT_EQ(boxes->Geometry()->GetLabel(), "Overwrite Existing Geometry?");
  EXPECT_EQ(boxes->Operations()->GetLabel(), "Overwrite Existing Machining Operations?");
  EXPECT_TRUE(boxes->Geometry()->GetValue());
  EXPECT_TRUE(boxes->Operations()->GetValue());
  click(boxes->Geometry());
  click(boxes->Operations());
  EXPECT_EQ(dialog.m_overwriteGeometry, 0);
  EXPECT_EQ(dialog.m_overwriteOperations, 0);
  // A second click proves the way back as well: 1 became 0 above and is 1 again here.
  click(boxes->Operations());
  EXPECT_EQ(dialog.m_overwriteOperations, 1);
  EXPECT_TRUE(boxes->Operations()->GetValue());
  // The boxes are children of frame_, not of the dialog on the stack; without this they would
  // outlive the dialog until TearDown.
  boxes->Destroy();
}

TEST_F(PartDialogsGui, TheOpenDialogsBoxesReachTheOverwriteFlags) {
  testsupport::TempDir dir;
  const std::string part = dir.at("part.sdp");
  {
    CKeltDoc source;
    source.DataBase()->AddCurve(new MCurve(testsupport::traceOf({{0, 0, 0}, {1, 0, 0}}), source.DataBase()));
    ASSERT_EQ(source.SavePart(part), 0);
  }
  CKeltDoc doc;
  doc.messageBox = [](const std::string &, long) { return int(wxID_NO); };
  // A curve already in the document makes the result tell: adding the part's curve gives 1 + 1 =
  // 2, replacing the geometry would leave 1.
  doc.DataBase()->AddCurve(new MCurve(testsupport::traceOf({{5, 5, 0}, {6, 5, 0}}), doc.DataBase()));
  doc.chooseFile = [&](DocFileChoice *choice) {
    EXPECT_TRUE(choice->overwriteBoxes);
    CPartOpenDlg dialog(frame_, "", "", wxFD_OPEN | wxFD_FILE_MUST_EXIST, PartDialogsWildcard(choice->filter));
    // Take must come before CreateBoxes, since the boxes start from the dialog's members; Give
    // then carries the clicked values back into the choice.
    dialog.Take(*choice);
    auto *boxes = static_cast<PartOpenBoxes *>(CPartOpenDlg::CreateBoxes(frame_));
    EXPECT_TRUE(boxes->Geometry()->GetValue()) << "both boxes start set";
    click(boxes->Geometry());
    click(boxes->Operations());
    dialog.Give(choice);
    // The dialog is never shown, so the chosen path is filled in by hand.
    choice->path = part;
    boxes->Destroy();
    return true;
  };
  doc.OnOpenPartFile();
  EXPECT_EQ(doc.OverwriteGeometry(), 0);
  EXPECT_EQ(doc.OverwriteOperations(), 0);
  EXPECT_EQ(doc.DataBase()->GetCurveCount(), 2) << "the part was added to the geometry, not put in its place";
  EXPECT_EQ(doc.Settings().partsFolder, dir.path + "/");
}

TEST_F(PartDialogsGui, TheColourChooserTakesItsCaption) {
  CKeltColorDialog standard(frame_, 0x0000FF);
  const wxString title = standard.GetTitle();
  standard.ApplyCaption();
  EXPECT_EQ(standard.GetTitle(), title) << "an empty caption keeps the standard title";
  CKeltColorDialog named(frame_, 0x00FF00);
  named.m_caption = "Layer Colour";
  named.ApplyCaption();
  EXPECT_EQ(named.GetTitle(), "Layer Colour");
  EXPECT_EQ(named.GetColorRef(), 0x00FF00u);
}

TEST(PartDialogsWildcard, FiltersLoseTheBlanksAndTheEmptyTail) {
  // Blanks beside a bar go, blanks inside a description stay, and the closing double bar is
  // dropped, so that " | *.sdp||" ends as "|*.sdp".
  EXPECT_EQ(PartDialogsWildcard("Spindara Part Files (*.sdp) | *.sdp||"), "Spindara Part Files (*.sdp)|*.sdp");
  EXPECT_EQ(PartDialogsWildcard("Quorvane Knowledge Base Files (*.qkb)| *.qkb ||"),
            "Quorvane Knowledge Base Files (*.qkb)|*.qkb");
  const wxString all = PartDialogsWildcard(DocOpenFilter());
  EXPECT_TRUE(all.StartsWith("Spindara Part Files (*.sdp)|*.sdp|Streo-Lithography Files (*.sla;*.stl)|*.sla;*.stl|"));
  EXPECT_TRUE(all.EndsWith("All Part Files (*.*)|*.sdp;*.sla;*.stl;*.3dm;*.dxf;*.dwg;*.wrl;*.raw;*.igs;*.stp;"));
}

}  // namespace
