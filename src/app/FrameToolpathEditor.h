#pragma once
// The frame's toolpath editor: the host pane of the frame's bars and the bar inside it. Until the
// editor itself comes, the bar shows the operation it was given (its name and the number of its
// toolpath records) and the record asked for.

#include "app/DocToolpathEditor.h"

#include <functional>

#include <wx/panel.h>

class CMainFrame;
class DocSimulation;
class wxStaticText;

class CToolPathEditorBar : public wxPanel {
public:
  explicit CToolPathEditorBar(wxWindow *parent);

  // What the frame's relays reach; lives with the panel.
  ToolpathEditorBar *Editor() { return &editor_; }
  void SetOperation(Mop *op);
  void RefreshList();
  void ShowRecord(int index);
  Mop *Operation() const { return op_; }
  int Record() const { return record_; }
  wxString Text() const;
  // Whether an operation is still in the document's list (the bar never reads a freed one).
  void SetLiveTest(std::function<bool(const Mop *)> live) { live_ = std::move(live); }

private:
  struct Relay : ToolpathEditorBar {
    CToolPathEditorBar *bar = nullptr;
    void SetOperation(Mop *op) override { bar->SetOperation(op); }
    void Refresh() override { bar->RefreshList(); }
    void ShowRecord(int index) override { bar->ShowRecord(index); }
  };
  Relay editor_;
  Mop *op_ = nullptr;
  int record_ = -1;
  wxStaticText *label_ = nullptr;
  std::function<bool(const Mop *)> live_;
};

// The host over a main frame (null: the application's; none: nothing shown, no bar). The bar
// reads only operations still in the simulation's list; hints go to `updateViews`.
class FrameToolpathEditor : public ToolpathEditorHost {
public:
  FrameToolpathEditor(DocSimulation *simulation, std::function<void(int)> updateViews, CMainFrame *frame = nullptr)
      : sim_(simulation), updateViews_(std::move(updateViews)), frame_(frame) {}
  bool IsHostShown() override;
  void ShowHost(bool show) override;
  // The bar of the host pane, made on first use.
  ToolpathEditorBar *Bar() override;
  CToolPathEditorBar *BarWindow();
  void UpdateAllViews(int hint) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

private:
  CMainFrame *Frame() const;

  DocSimulation *sim_;
  std::function<void(int)> updateViews_;
  CMainFrame *frame_;
};
