#pragma once
// The toolpath editor as the frame and the document reach it: the bar (given an operation,
// refreshed, moved to a record), the frame's relays, which reach the bar only while its host pane
// is shown, and the document's glue with the "Toolpath Editor" command (32891), which opens the
// bar on the active operation or hides it.

#include "app/DocOperations.h"

#include <functional>

struct ClsList;
struct Mop;
struct Ring;
class CMopMan;
class DocSimulation;

// Hint of the views when the toolpath editor closes.
enum : int { TOOLPATH_EDITOR_HINT_CLOSED = 11 };

// What the frame and the document ask of the editor bar.
class ToolpathEditorBar {
public:
  virtual ~ToolpathEditorBar() = default;
  virtual void SetOperation(Mop *op) = 0;
  virtual void Refresh() = 0;
  virtual void ShowRecord(int index) = 0;
};

// The frame's side: the host pane of the bar and the views.
class ToolpathEditorHost {
public:
  virtual ~ToolpathEditorHost() = default;
  virtual bool IsHostShown() = 0;
  virtual void ShowHost(bool show) = 0;
  // The bar inside the host (null: none).
  virtual ToolpathEditorBar *Bar() = 0;
  virtual void UpdateAllViews(int hint) = 0;
  virtual void BeginWaitCursor() {}
  virtual void EndWaitCursor() {}
};

// The frame's relays over its host (null host: no frame, nothing happens).
class ToolpathEditorRelays {
public:
  explicit ToolpathEditorRelays(ToolpathEditorHost *host) : host_(host) {}
  // Under the wait cursor: a shown bar is hidden (hint 11 to the views) and null returned;
  // otherwise the bar is shown on the operation and returned.
  ToolpathEditorBar *OpenToolpathEditor(Mop *op);
  bool IsToolpathEditorShown() const;
  // Only while the bar is shown.
  void ShowOperationToolpath(Mop *op);
  void RefreshToolpathEditor();
  void SetToolpathEditorPosition(int index);

private:
  ToolpathEditorHost *host_;
};

// The document's glue. The operation manager reaches it as its toolpath editor link.
class DocToolpathEditor : public ToolpathEditorLink {
public:
  enum : int { CMD_TOOLPATH_EDITOR_COMMAND = 32891 };

  // `host` gives the frame's host (null without a frame) each time it is needed; `manager` the
  // operation manager; `busy` the program's busy state.
  DocToolpathEditor(DocSimulation *simulation, std::function<ToolpathEditorHost *()> host,
                    std::function<CMopMan *()> manager, std::function<bool()> busy);

  // The editor opened on the active operation (or null), or hidden when it was shown; what the
  // frame returns (the bar when it is shown now). Nothing while busy.
  void *OpenToolpathEditor();
  void OnToolpathEditor() { OpenToolpathEditor(); }
  // The bar takes the active operation while it is shown. Nothing while busy.
  void ShowActiveOperationToolpath();
  // The bar re-reads its list while it is shown. Nothing while busy.
  void RefreshToolpathEditor();
  // An edit of the bar goes to the manager only for the active operation; the manager's status,
  // or ST_BAD_ARGS (nothing done) for another operation or without a manager.
  int EditActiveToolpath(Mop *op, Ring *picked, ClsList *cls);
  int EditActiveToolpathRange(Mop *op, void *editor, Ring *picked, ClsList *cls, int absolute, double offset,
                              double value);
  bool IsToolpathEditorShown() const;
  // Where the frame's host is found from now on.
  void SetHost(std::function<ToolpathEditorHost *()> host) { host_ = std::move(host); }
  // The frame's relays now.
  ToolpathEditorRelays Relays() const { return ToolpathEditorRelays(host_ ? host_() : nullptr); }

  // ToolpathEditorLink: what the operation manager asks.
  void *Open() override { return OpenToolpathEditor(); }
  void Refresh(int full) override;
  void ShowActive() override { ShowActiveOperationToolpath(); }

  // The command 32891 for the frame's routing.
  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;
  bool IsChecked(int id) const;

private:
  DocSimulation *sim_;
  std::function<ToolpathEditorHost *()> host_;
  std::function<CMopMan *()> manager_;
  std::function<bool()> busy_;
};
