#pragma once
// The main menu and the two accelerator tables as data: the frame builds its menu bar and its
// keys from these.

#include <vector>

struct MenuItemDef {
  int id;             // command id; 0 for a separator
  const char *text;   // with its '&' mnemonic
};

struct MenuPopupDef {
  const char *title;
  std::vector<MenuItemDef> items;
  // The "&Toolbars" popup sits at the top of "&View".
  std::vector<MenuItemDef> toolbars;
};

// The popups of the main menu in order, "&File" to "&Help".
const std::vector<MenuPopupDef> &MainMenu();

enum : int {
  ID_FILE_MRU_FIRST = 57616,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_CUSTOMIZE_WORKSPACE = 33139,
  ID_HELP_KEY = 57670,
};

enum AccelModifier : int { ACCEL_NONE = 0, ACCEL_CTRL = 1, ACCEL_SHIFT = 2 };
enum AccelKey : int { KEY_DELETE = -1, KEY_ESCAPE = -2, KEY_F1 = -3, KEY_F6 = -4 };

struct AccelDef {
  int modifiers;   // AccelModifier bits
  int key;         // an upper-case letter, or an AccelKey
  int command;
};

// Table 128 (the frame's) and table 322 (the program's editing commands on the same keys).
const std::vector<AccelDef> &FrameAccelerators();
const std::vector<AccelDef> &EditAccelerators();
