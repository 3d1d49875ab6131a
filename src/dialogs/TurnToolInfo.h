#pragma once
// The tool information table without a window: one row of nine cells per tool of the part
// (milling, drilling and turning alike), the column widths, and the print layout that spreads the
// rows over pages. Also the tool page that no command opens (`CutToolPageModel`).

#include <string>
#include <vector>

#include "app/ListPrint.h"
#include "model/CToolMan.h"

constexpr int kTurnToolInfoColumns = 9;

struct TurnToolInfoColumn {
  int titleId;          // string id of the title
  const char *title;    // its text
  int defaultWidth;     // pixels
};
// Name, Tool Type, Orientation, Radius, Nose Angle, Relief Angle, Lead Angle, Tool #, Material.
const TurnToolInfoColumn &TurnToolInfoColumnAt(int index);
// A column's width: its default, or the title's length in average characters when that is wider.
int TurnToolInfoColumnWidth(int index, int titleLength, int averageCharWidth);

struct TurnToolInfoRow {
  std::string cells[kTurnToolInfoColumns];
};

// The row of a tool (metric: 1 millimetre document, 0 inch): name; "MillTool", "DrillTool" or
// "TurnTool"; orientation "%d deg" (0 for a drilling tool); radius "%.4f" with " in" or " mm";
// nose, relief and lead angle "%.4f deg" (0 for a drilling tool); "%d" tool number; material.
// A milling tool leaves the orientation and the three angles empty.
TurnToolInfoRow TurnToolInfoRowOf(const ToolRef *tool, int metric);
std::vector<TurnToolInfoRow> TurnToolInfoRows(const ToolVector &tools, int metric);

// The logical page of a print: the column widths plus 8 characters wide, as high as the paper's
// proportion gives, and the height left for rows after 6 lines and the heading row.
struct TurnToolInfoPageSize {
  int width = 0;
  int height = 0;
  int rowSpace = 0;
};
TurnToolInfoPageSize TurnToolInfoPageSizeOf(int columnsWidth, int charWidth, int lineHeight, int rowHeight,
                                            int horizontalResolution, int verticalResolution);

// How the rows go onto pages: the largest number of rows whose height fits the space (at least
// one, so a row taller than the page still prints, one a page), and the pages that hold them.
// No rows, no pages.
using TurnToolInfoPages = ListPrintPages;
inline TurnToolInfoPages TurnToolInfoPaginate(int rowCount, int rowHeight, int rowSpace) {
  return ListPrintPaginate(rowCount, rowHeight, rowSpace);
}
// The rows of a page (1-based): [first, first + count).
inline void TurnToolInfoPageRows(const TurnToolInfoPages &pages, int page, int rowCount, int *first, int *count) {
  ListPrintPageRows(pages, page, rowCount, first, count);
}

// The page that would list milling tools by name and show the selected one's sizes ("%f");
// nothing hands it a list and no command opens it.
class CutToolPageModel {
public:
  // The milling tools' names; the first becomes the selection.
  void Open(const std::vector<const ToolRef *> &millingTools);
  // A change of the list's selection.
  void Select(int index);
  std::vector<std::string> names;
  int selected = -1;
  // Name, radius, corner radius, taper angle, flute length, tool length of the selection.
  std::string name, radius, cornerRadius, taperAngle, fluteLength, toolLength;

private:
  std::vector<const ToolRef *> tools_;
};
