#pragma once
// The main frame's bars as data, apart from any window: the tool bars with their ids, titles,
// sides and buttons, the docking bars, the tabs of the geometry bar, the commands that show and
// hide the bars, the text style the text command reads, and the keys of the frame's combo boxes.

#include <string>
#include <vector>

// Where a bar docks; BAR_SIDE_DEFAULT leaves the place to the docking manager.
enum BarSide : int { BAR_SIDE_DEFAULT = 0, BAR_SIDE_TOP, BAR_SIDE_LEFT, BAR_SIDE_RIGHT, BAR_SIDE_BOTTOM };

enum : int {
  ID_MENU_BAR = 59480,
  ID_STANDARD_BAR = 59516,
  ID_VIEW_BAR = 59515,
  ID_MEASUREMENT_BAR = 59507,
  ID_VCR_BAR = 59514,
  ID_CPLANE_BAR = 59606,
  ID_FOURTH_AXIS_BAR = 59502,
  ID_THREE_AXIS_BAR = 59501,
  ID_TWO_HALF_AXIS_BAR = 59500,
  ID_DRILLING_BAR = 59504,
  ID_TRANSFORM_BAR = 59513,
  ID_PREFERENCES_BAR = 59511,
  ID_SELECTION_BAR = 59510,
  ID_SHOP_FLOOR_BAR = 59609,
  ID_TURNING_BAR = 59610,
  ID_TEXT_STYLE_BAR = 59608,
  ID_BROWSER_BAR = 59600,
  ID_COMMAND_BAR_DOCK = 59601,
  ID_TOOLPATH_EDITOR_BAR = 59602,
  ID_GEOMETRY_BAR = 59603,

  ID_SELECT_DROPDOWN = 33166,
  ID_CPLANE_DROPDOWN = 33176,
  ID_LAYER_COMBO = 33181,
  ID_FONT_NAME_COMBO = 33219,
  ID_FONT_SIZE_COMBO = 33220,
  ID_TEXT_BOLD = 33221,
  ID_TEXT_ITALIC = 33222,
  ID_TEXT_UNDERLINE = 33223,
  ID_ANCHOR_LOWER_LEFT = 33225,
  ID_ANCHOR_UPPER_RIGHT = 33228,
  ID_SPLASH_BITMAP = 290,
};

// One button of a tool bar: a command id (0: a separator), its tip, whether it drops down a menu.
struct BarButtonDef {
  int id;
  const char *tip;
  int dropDown = 0;
};

struct ToolBarDef {
  int resource;         // the tool bar resource that gives its buttons
  int controlId;
  int titleStringId;    // 0: no title of its own
  const char *title;    // the title's English text ("" for none)
  int shownAtStart;
  BarSide side;
  std::vector<BarButtonDef> buttons;
};

// The tool bars in the order the frame creates them: Standard, View, VCR, Measurement, the ten
// hidden bars (CPlane .. Turning), then the text-style bar.
const std::vector<ToolBarDef> &MainToolBars();
// The bar with this control id, null for none.
const ToolBarDef *FindToolBar(int controlId);
// The bar's name in the saved layout ("Bar59516").
std::string BarPaneName(int controlId);

struct DockingBarDef {
  int controlId;
  int titleStringId;
  const char *title;
  int shownAtStart;
  BarSide side;
  int template_;   // the hosted dialog's template
};
const std::vector<DockingBarDef> &MainDockingBars();

// The six tabs of the geometry bar: label, tool bar resource, buttons (0: separator).
struct GeometryTabDef {
  const char *label;
  int toolBar;
  std::vector<int> buttons;
};
const std::vector<GeometryTabDef> &GeometryTabs();
// The tool bar a tab shows; 0 when the index is past the tabs.
int GeometryTabToolBar(int tab);

// The tool bars whose button images the menus take, in order.
const std::vector<int> &MenuImageToolBars();

// The commands that show and hide a bar, and the bar each one toggles (0: the status bar's own
// handler or no bar).
struct BarToggleDef {
  int command;
  int barId;
};
const std::vector<BarToggleDef> &BarToggles();
int BarOfToggle(int command);

// What the text command reads from the frame.
struct TextStyle {
  std::string sizeText = "1";
  std::string fontName = "Arial";
  int bold = 1;
  int italic = 0;
  int underline = 0;
  unsigned char red = 255, green = 10, blue = 10;
  int anchorButton = ID_ANCHOR_LOWER_LEFT;
  int anchor = 0;   // 0 lower left, 1 upper left, 2 lower right, 3 upper right
  double size = 1.0;
};

// The entries of the font-size box.
const std::vector<std::string> &FontSizeEntries();
// The size box's edit text read as the text command does: a number made of digits and points
// sets style->size and joins *list when it is not there yet; any other text keeps the old size.
// Returns the size.
double TextStyleReadSize(const std::string &text, std::vector<std::string> *list, TextStyle *style);
// An anchor command (33225..33228): sets the anchor; 1 when the command was one.
int TextStyleSetAnchor(int command, TextStyle *style);

// A key pressed in one of the frame's combo boxes.
enum ComboKeyAction : int {
  COMBO_KEY_PASS = 0,   // the box handles the key
  COMBO_KEY_APPLY,      // Enter or Esc: close the list, apply the box as Enter does; the key is used
  COMBO_KEY_OPEN,       // Up or Down: open the closed list; the key is used
};
enum ComboKey : int { COMBO_ENTER = 1, COMBO_ESCAPE, COMBO_UP, COMBO_DOWN, COMBO_OTHER };
ComboKeyAction ComboKeyFor(ComboKey key, bool alt, bool ctrl, bool listOpen);
