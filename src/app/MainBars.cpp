/*
 * Keeps the main frame's bars as constant tables and answers lookups into them, along with small
 * rules for the text style and the combo box keys. Control ids tie the tables together: a toggle
 * command gives a bar id, which is then found among the tool bars or the docking bars and also
 * forms the bar's name in the saved layout. Lookups report a miss with null or 0 and hand out
 * references or pointers into the tables, which callers neither change nor free. No window is
 * touched here; the functions that write do so only to the style and list the caller passes in.
 */
#include "app/MainBars.h"

#include "app/FrameHelp.h"

#include <algorithm>

namespace {

// Buttons whose commands are not numbered yet are left out of their bars.
const std::vector<ToolBarDef> kToolBars{
    {128, ID_STANDARD_BAR, 62113, "Standard Bar", 1, BAR_SIDE_TOP,
     {{57600, "New"}, {57601, "Open"}, {57603, "Save"}, {0, nullptr},
      {33022, "Cut"}, {107, "Copy"}, {33023, "Paste"}, {0, nullptr},
      {33163, "Undo"}, {33183, "Redo"}, {33258, "Command Recall"}, {33164, "Stop"}, {0, nullptr},
      {ID_SELECT_DROPDOWN, "Select", 1}, {33162, "Selection Masks"}, {0, nullptr},
      {33179, "Layer Manager"}, {ID_LAYER_COMBO, "Layer"}, {33209, "Properties"}, {0, nullptr},
      {ID_CPLANE_DROPDOWN, "Cplane", 1}, {0, nullptr},
      {57667, "Help Topics"}}},
    {168, ID_VIEW_BAR, 62114, "View Bar", 1, BAR_SIDE_LEFT,
     {{32774, "Zoom In"}, {32775, "Zoom Out"}, {32790, "Zoom Box"}, {32777, "Center View"}, {32778, "Fit View"},
      {32779, "Repaint View"}, {0, nullptr}, {32776, "Dynamic Pan View"}, {32844, "Dynamic Zoom View"},
      {32842, "Dynamic Rotate View"}, {32849, "Dynamic Rotate View about Z"}, {0, nullptr}, {32786, "Top View"},
      {32787, "Front View"}, {32846, "Right View"}, {32789, "Iso View"}, {33256, "View to CPlane"}, {0, nullptr},
      {32878, "Shade Part"}, {32814, "Display Stock"}, {33001, "Display Grid"}, {32815, "Display Toolpath"},
      {32926, "Display Next Z"}}},
    {335, ID_VCR_BAR, 62117, "VCR Bar", 0, BAR_SIDE_DEFAULT,
     {{32817, "Create/Load Stock"}, {0, nullptr}, {62021, "Simulate"}, {61464, "Pause"}, {0, nullptr},
      {33013, "Step Z Levels"}, {0, nullptr}, {61465, "Simulate To End"}, {61466, "Rewind"}, {0, nullptr},
      {33075, "Compare Part/Stock"}, {33157, "Simulation Settings"}}},
    {184, ID_MEASUREMENT_BAR, 62118, "Measurement Bar", 0, BAR_SIDE_RIGHT,
     {{32907, "Vertex Co-ordinates"}, {32908, "Measure Distance"}, {32910, "Measure 3 Vertex Radius"},
      {33244, "Measure Arc Radius"}, {33261, "Measure Angle"}, {32911, "Part Bounding Box"},
      {32912, "Part Center"}}},
    {458, ID_CPLANE_BAR, 0, "", 0, BAR_SIDE_DEFAULT, {}},
    {394, ID_FOURTH_AXIS_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{33050, "Rotate Table"}, {33069, "4th Axis Parallel Finishing"}, {33070, "4th Axis Engraving"}}},
    {489, ID_THREE_AXIS_BAR, 0, "", 0, BAR_SIDE_DEFAULT, {}},
    {488, ID_TWO_HALF_AXIS_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{32983, "Facing"}, {32942, "Pocketing"}, {32952, "Profiling"}, {33185, "Advanced Pocketing"},
      {33191, "Advanced Profiling"}, {0, nullptr}, {33149, "Re-machine with smaller tool"},
      {33147, "Thread Milling"}, {32981, "Engraving"}}},
    {289, ID_DRILLING_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{32988, "Drilling"}, {0, nullptr},
      {33324, "Turn Drilling"}, {33325, "Turn Tapping"}, {33326, "Turn Boring"}, {33327, "Turn Reverse Boring"}}},
    {418, ID_TRANSFORM_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{33259, "Locate Geometry"}, {0, nullptr}, {106, "Move"}, {33078, "Rotate"}, {33260, "3Pt Rotate"},
      {33079, "Scale"}, {33080, "Mirror"}}},
    {287, ID_PREFERENCES_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{32813, "Set Units English/Metric"}, {32876, "Tolerances"}, {0, nullptr}, {33066, "Machining Preferences"},
      {0, nullptr}, {32877, "Display Preferences"}, {32941, "Lighting Preferences"}, {33000, "Grid Preferences"},
      {33007, "Set Colors"}}},
    {348, ID_SELECTION_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{33031, "Single"}, {33030, "Rectangle"}, {33029, "Polygon"}}},
    {498, ID_SHOP_FLOOR_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{33246, "DNC to Machine"}, {33245, "GCode Editor"}, {33253, "GCode Analyser"}, {0, nullptr},
      {33255, "Post to MCU"}}},
    {595, ID_TURNING_BAR, 0, "", 0, BAR_SIDE_DEFAULT,
     {{33263, "Turn Roughing"}, {33264, "Turn Finishing"}, {33265, "Turn Groove Roughing"},
      {1198, "Groove Finishing"}, {33343, "Turn Follow Curve"}, {33274, "Turn Threading"},
      {33266, "Turn Parting Off"}}},
    {140, ID_TEXT_STYLE_BAR, 0, "", 0, BAR_SIDE_TOP,
     {{ID_FONT_NAME_COMBO, "Font"}, {ID_FONT_SIZE_COMBO, "Size"}, {0, nullptr}, {ID_TEXT_BOLD, "Bold"},
      {ID_TEXT_ITALIC, "Italics"}, {0, nullptr}, {ID_TEXT_UNDERLINE, "Underline"},
      {ID_ANCHOR_LOWER_LEFT, "Anchor", 1}}},
};

// These ids are not in kToolBars, so FindToolBar returns null for them; a docking bar has to be
// looked for in this table.
const std::vector<DockingBarDef> kDockingBars{
    {ID_COMMAND_BAR_DOCK, 62234, "Command Input Bar", 1, BAR_SIDE_TOP, 102},
    {ID_GEOMETRY_BAR, 0, "  ", 1, BAR_SIDE_RIGHT, 128},
    {ID_TOOLPATH_EDITOR_BAR, 62121, "Toolpath Editor", 0, BAR_SIDE_RIGHT, 132},
    {ID_BROWSER_BAR, 62122, "Browser", 1, BAR_SIDE_LEFT, 0},
};

// The position in this table is the tab index that GeometryTabToolBar takes, so reordering the
// rows changes which tool bar an index gives.
const std::vector<GeometryTabDef> kTabs{
    {"Points", 419, {33096, 33090, 33091, 33126, 33092, 33235}},
    {"Lines", 449, {33123, 33124, 33097, 33132, 0, 33134, 33142, 0, 33128, 33133, 33130, 33131, 33993}},
    {"Arcs", 450, {33099, 33100, 33101, 33238, 0, 33102, 33239, 33103}},
    {"Curves", 454, {33218, 0, 33992, 0, 33236, 0, 33144, 33145, 0, 33104, 0, 33252}},
    {"Edit Curves", 336, {33015, 33016, 33017, 33094, 33098, 33105, 33234, 0, 33116, 33118, 33119, 33120}},
    {"Surfaces", 389, {33108, 33109, 33110, 33111, 33117, 33122, 33121, 0, 33242, 33243}},
};

// The bar ids come from both tables above: ID_VIEW_BAR is a tool bar, ID_BROWSER_BAR a docking
// bar. 59393 is listed with bar 0, so it counts as a toggle command although no bar here belongs
// to it.
const std::vector<BarToggleDef> kToggles{
    {59392, ID_STANDARD_BAR}, {32796, ID_VIEW_BAR},    {32915, ID_MEASUREMENT_BAR}, {33052, ID_GEOMETRY_BAR},
    {32881, ID_BROWSER_BAR},  {33112, ID_COMMAND_BAR_DOCK}, {59393, 0},
};

}  // namespace

const std::vector<ToolBarDef> &MainToolBars() { return kToolBars; }

const ToolBarDef *FindToolBar(int controlId) {
  for (const ToolBarDef &bar : kToolBars) {
    if (bar.controlId == controlId) return &bar;
  }
  return nullptr;
}

// The name depends on the control id alone, so changing an id or the prefix stops the bar from
// matching layouts saved earlier.
std::string BarPaneName(int controlId) { return "Bar" + std::to_string(controlId); }

const std::vector<DockingBarDef> &MainDockingBars() { return kDockingBars; }

const std::vector<GeometryTabDef> &GeometryTabs() { return kTabs; }

// Tabs count from 0: tab 1 gives 449 and tab 5 gives 389, while -1 and 6 give 0.
int GeometryTabToolBar(int tab) {
  return tab >= 0 && std::size_t(tab) < kTabs.size() ? kTabs[std::size_t(tab)].toolBar : 0;
}

// These are tool bar resources, not control ids: 128 stands here for the standard bar, not 59516.
// Some, such as 336 and 389, belong to geometry tabs, and others, such as 520, appear in none of
// the tables above.
const std::vector<int> &MenuImageToolBars() {
  static const std::vector<int> bars{128, 287, 168, 520, 184, 222, 394, 489, 488, 289,
                                     348, 336, 335, 389, 418, 455, 458, 548, 498};
  return bars;
}

const std::vector<BarToggleDef> &BarToggles() { return kToggles; }

// A result of 0 covers both 59393 and a command that is not in the table; a caller that must tell
// them apart has to search BarToggles() itself.
int BarOfToggle(int command) {
  for (const BarToggleDef &t : kToggles) {
    if (t.command == command) return t.barId;
  }
  return 0;
}

const std::vector<std::string> &FontSizeEntries() {
  static const std::vector<std::string> entries{"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0"};
  return entries;
}

// The number is read into a local first, so rejected text leaves size, sizeText and the list as
// they were. A null style returns 0.0 before anything is read; a null list only skips the adding.
double TextStyleReadSize(const std::string &text, std::vector<std::string> *list, TextStyle *style) {
  if (!style) return 0.0;
  double size = 0.0;
  if (FontSizeFromText(text, &size)) {
    style->size = size;
    style->sizeText = text;
    // Entries are compared as text, not as numbers: "2" is appended at the end although "2.0" is
    // there, and a second "2" is not.
    if (list && std::find(list->begin(), list->end(), text) == list->end()) list->push_back(text);
  }
  return style->size;
}

// The subtraction relies on the four anchor ids being consecutive and in the order of the anchor
// values: 33227 - 33225 = 2, lower right. Only anchor is written; anchorButton keeps its value.
int TextStyleSetAnchor(int command, TextStyle *style) {
  if (command < ID_ANCHOR_LOWER_LEFT || command > ID_ANCHOR_UPPER_RIGHT || !style) return 0;
  style->anchor = command - ID_ANCHOR_LOWER_LEFT;
  return 1;
}

// Alt, Ctrl and the list's state matter only for Up and Down. Escape applies the box just as Enter
// does, rather than cancelling.
ComboKeyAction ComboKeyFor(ComboKey key, bool alt, bool ctrl, bool listOpen) {
  switch (key) {
  case COMBO_ENTER:
  case COMBO_ESCAPE: return COMBO_KEY_APPLY;
  case COMBO_UP:
  // Once the list is open the arrows must pass through, so that the box itself handles them; with
  // Alt or Ctrl held they pass as well.
  case COMBO_DOWN: return (!alt && !ctrl && !listOpen) ? COMBO_KEY_OPEN : COMBO_KEY_PASS;
  default: return COMBO_KEY_PASS;
  }
}
