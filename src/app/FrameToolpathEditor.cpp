/*
 * Shows an operation's name, its record count and optionally one record number as text in a panel
 * inside the frame's editor pane. Requests pass through the frame's bars to that pane; the panel
 * is created there on first need and later found again by its window name. It holds only a pointer
 * to the operation, so each refresh rebuilds the text and can first check that the operation is
 * still listed.
 */
#include "app/FrameToolpathEditor.h"

#include "app/DocSimulation.h"
#include "app/FrameBars.h"
#include "app/KeltApp.h"
#include "app/MainBars.h"
#include "app/MainFrame.h"
#include "core/bslist.h"
#include "machining/cls.h"
#include "machining/mop.h"

#include <algorithm>
#include <vector>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

constexpr const char *kBarName = "ToolPathEditorBar";

CMainFrame *mainFrame() {
  auto *app = dynamic_cast<CKeltApp *>(wxTheApp);
  return app ? app->MainFrame() : nullptr;
}


}  // namespace

CToolPathEditorBar::CToolPathEditorBar(wxWindow *parent) : wxPanel(parent, wxID_ANY) {
  editor_.bar = this;
  SetName(kBarName);
  label_ = new wxStaticText(this, wxID_ANY, wxString());
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(label_, 0, wxALL | wxEXPAND, 4);
  SetSizer(sizer);
}

// The live test only compares the pointer, so it must stay ahead of every read through op_; a
// removed operation gives an empty text. An operation named Pocket with 3 records and record 1
// gives the lines Pocket, 3 and 1; with record -1 the last line is left out.
wxString CToolPathEditorBar::Text() const {
  if (!op_ || (live_ && !live_(op_))) return wxString();
  const int records = op_->cls ? bslistCount(op_->cls->records) : 0;
  wxString text = wxString::FromUTF8(op_->name) + wxString::Format("\n%d", records);
  if (record_ >= 0) text += wxString::Format("\n%d", record_);
  return text;
}

void CToolPathEditorBar::SetOperation(Mop *op) {
  op_ = op;
  record_ = -1;
  RefreshList();
}

void CToolPathEditorBar::RefreshList() {
  label_->SetLabel(Text());
  Layout();
}

void CToolPathEditorBar::ShowRecord(int index) {
  record_ = index;
  RefreshList();
}

CMainFrame *FrameToolpathEditor::Frame() const { return frame_ ? frame_ : mainFrame(); }

bool FrameToolpathEditor::IsHostShown() {
  CMainFrameBars *bars = Frame() ? Frame()->Bars() : nullptr;
  return bars && bars->IsBarShown(ID_TOOLPATH_EDITOR_BAR);
}

void FrameToolpathEditor::ShowHost(bool show) {
  if (CMainFrameBars *bars = Frame() ? Frame()->Bars() : nullptr) bars->ShowBar(ID_TOOLPATH_EDITOR_BAR, show);
}

CToolPathEditorBar *FrameToolpathEditor::BarWindow() {
  CMainFrameBars *bars = Frame() ? Frame()->Bars() : nullptr;
  wxWindow *host = bars ? bars->ToolpathEditorHost() : nullptr;
  if (!host) return nullptr;
  if (auto *bar = dynamic_cast<CToolPathEditorBar *>(host->FindWindow(kBarName))) return bar;
  auto *bar = new CToolPathEditorBar(host);
  // Captures the simulation pointer and not this host object, so the test does not depend on how
  // long the host lives.
  bar->SetLiveTest([sim = sim_](const Mop *op) {
    if (!sim) return false;
    const std::vector<Mop *> list = sim->OperationVector();
    return std::find(list.begin(), list.end(), op) != list.end();
  });
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar, 1, wxEXPAND);
  host->SetSizer(sizer);
  host->Layout();
  return bar;
}

ToolpathEditorBar *FrameToolpathEditor::Bar() {
  CToolPathEditorBar *bar = BarWindow();
  return bar ? bar->Editor() : nullptr;
}

void FrameToolpathEditor::UpdateAllViews(int hint) {
  if (updateViews_) updateViews_(hint);
}

void FrameToolpathEditor::BeginWaitCursor() {
  if (wxTheApp) wxBeginBusyCursor();
}

void FrameToolpathEditor::EndWaitCursor() {
  // wxWidgets expects each end to match a begin, so nothing is ended when no busy cursor is
  // active.
  if (wxTheApp && wxIsBusy()) wxEndBusyCursor();
}
