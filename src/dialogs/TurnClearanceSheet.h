#pragma once
// The turning clearance pages (outer diameter, inner diameter, face) and the modal sheet that
// shows them. The model holds the page's mode and its three values in single precision; the
// document's clearance rules (PrefEditTurnClearancePlanes) run the sheet through
// TurnClearanceSheetRun.

#include <string>

#include "app/DocPreferences.h"
#include "dialogs/TurnParamsPages.h"

enum : int { TURN_CLEARANCE_HELP = 1169 };

// One clearance page without its window.
class TurnClearancePageModel {
public:
  enum Kind : int { OUTER = 0, INNER = 1, FACE = 2 };
  // Shared by the three pages: the four radio buttons' first ids.
  enum : int { ID_AUTOMATIC = 1048, ID_STOCK_MAX = 1050, ID_ABSOLUTE = 1895, ID_PICTURE = 2140 };
  // What one kind of page shows: resource, caption, group box, the radios and their texts in mode
  // order, the edits of modes 1, 2 and 3, and the picture's bitmap.
  struct Layout {
    int resource;
    const char *caption;
    const char *group;
    int radios[4];
    const char *radioTexts[4];
    int edits[3];
    int bitmap;
  };
  explicit TurnClearancePageModel(int kind);
  const Layout &Shape() const;
  int Kind() const { return kind_; }

  // Values narrowed to single precision; Store widens them back.
  void Load(const ClearancePageValues &values);
  void Store(ClearancePageValues *values) const;

  // A radio click: the mode becomes that button's index, then the update.
  void Click(int control);
  void Update();
  // checkedRadio: the index of the checked radio button (-1: none), taken as the mode.
  TurnExchange Exchange(const TurnTextOf &textOf, int checkedRadio);
  std::string Text(int control) const;

  int mode = 0;
  float partDistance = 0;
  float stockDistance = 0;
  float absolute = 0;
  // What the update decided: the radio checked (0: none) and the edit of each mode enabled.
  int checkedRadio = 0;
  bool editEnabled[3] = {false, false, false};

private:
  float *valueOf(int control);
  int kind_;
};

// The sheet's caption: string 62645 up to its first line break.
std::string TurnClearanceCaption();

// The modal sheet "Specify Turn Clearance Control" with a page for every given record (null: no
// page), in the order outer, inner, face; help topic 1169, no Apply button. 1 on OK with the
// pages' values written back, 0 on Cancel.
int TurnClearanceSheetRun(ClearancePageValues *od, ClearancePageValues *id, ClearancePageValues *face);
