#pragma once
// The view's display toggles: each flips one document setting and names the hint that tells
// the views. Plain rules over the settings and what the document has, so tests need no window.

struct DocSettings;
class DocStock;
class StockGridBlocks;

enum : int {
  ID_VIEW_SHADE_PART = 32878,
  ID_VIEW_HIDE_AXES = 33042,
  ID_VIEW_TOGGLE_TOOLPATH = 32815,
  ID_VIEW_HIDE_REGIONS = 32872,
  ID_VIEW_TOGGLE_GRID = 33001,
  ID_VIEW_TOGGLE_STOCK = 32814,
  ID_VIEW_RESET_CUT_STOCK_COLOR = 32874,
};

// The document's stock as the stock toggles see it.
class ToggleStock {
public:
  virtual ~ToggleStock() = default;
  virtual bool HasModel() const = 0;
  // Makes the stock's simulation model; false when that failed.
  virtual bool MakeModel() = 0;
  virtual void ClearCutMarks() = 0;
};

// What the toggles depend on.
struct ToggleContext {
  bool hasSurfaces = false;   // the part has surfaces
  bool hasCurves = false;     // the part has curves
  bool hasToolpath = false;   // the active operation has a toolpath
  bool hasMainFrame = false;
  bool stockTabShown = false;    // the browser bar shows its stock page
  ToggleStock *stock = nullptr;  // null without a stock
  // The view's stock display state (1 plain, 2 the stock shown); the stock toggles set it.
  int *stockDisplayState = nullptr;
};

struct ToggleUpdate {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
};

// Runs a toggle: false when the id is none of them. *hint gets the hint to send to all views
// (-1: none, the view only redraws itself).
bool viewToggleCommand(int id, const ToggleContext &context, DocSettings *settings, int *hint);
// The menu state of a toggle; false when the id is none of them.
bool viewToggleUpdate(int id, const ToggleContext &context, const DocSettings &settings, ToggleUpdate *out);

// The document's stock behind the stock toggles: the model is made as the stock commands make it,
// and clearing the cut marks has the grid's blocks drawn again.
class DocStockToggle : public ToggleStock {
public:
  DocStockToggle(DocStock *stock, StockGridBlocks *blocks) : stock_(stock), blocks_(blocks) {}
  bool HasModel() const override;
  bool MakeModel() override;
  void ClearCutMarks() override;

private:
  DocStock *stock_;
  StockGridBlocks *blocks_;   // may be null
};
