#pragma once
// The main status bar's panes and rules, apart from any window: the thirteen panes and their
// ids, the texts cut to what the panes hold, the snap switches' bits and the progress bar's
// placement inside its pane.

#include <array>
#include <string>

enum StatusPaneKind : int {
  STATUS_PANE_MESSAGE = 0,
  STATUS_PANE_TOOL,
  STATUS_PANE_GOTO,
  STATUS_PANE_SNAP,
  STATUS_PANE_UNITS,
  STATUS_PANE_CURSOR,
};

enum : int {
  ID_STATUS_BAR = 59393,
  ID_INDICATOR_TOOL = 59140,
  ID_INDICATOR_GOTO = 59151,
  ID_INDICATOR_GRID = 59145,
  ID_INDICATOR_ORTHO = 59144,
  ID_INDICATOR_ORIGIN = 59150,
  ID_INDICATOR_END = 59142,
  ID_INDICATOR_MID = 59143,
  ID_INDICATOR_CENTER = 59146,
  ID_INDICATOR_INTERSECTION = 59147,
  ID_INDICATOR_QUAD = 59149,
  ID_INDICATOR_UNITS = 59152,
  ID_INDICATOR_CURSOR = 62002,
  IDS_IDLE_MESSAGE = 57345,
};

struct StatusPane {
  int id;
  StatusPaneKind kind;
  const char *initialText;   // "" for none
  int tipStringId;           // 0: no tip
  const char *tipText;       // the tip's English text
  int image;                 // snap switches: index into the on and off images; else -1
};

constexpr int kStatusPaneCount = 13;
constexpr int kSnapPaneWidth = 12;
constexpr std::size_t kStatusMessageChars = 64;
constexpr std::size_t kStatusToolChars = 28;

const std::array<StatusPane, kStatusPaneCount> &StatusPanes();
// The index of the pane with this id, -1 for none.
int StatusPaneIndex(int paneId);

// The first n characters (UTF-8 code points, never half of one) of a text.
std::string StatusCutText(const std::string &text, std::size_t n);
std::string StatusGotoText(int record);
// "INCH" for 0, "MM" for 1 (through the string table when it has them).
std::string StatusUnitsText(int unitMode);
std::string StatusIdleText();

// The snap word (0: snap mode, 1: object-snap mode) and bit a pane switches; 0 when it is
// no snap pane.
int StatusSnapBit(int paneId, int *word);
// A click on a pane: toggles a snap pane's bit in its word; 1 when a bit changed.
int StatusSnapToggle(int paneId, int *snapMode, int *osnapMode);
// 1 when the pane's switch is on in the given words.
int StatusSnapIsOn(int paneId, int snapMode, int osnapMode);

// A rectangle as edges, right and bottom exclusive.
struct StatusRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const StatusRect &) const = default;
};

// Where the progress control goes inside its pane: past 1 pixel and, with a text, past the
// text and four blanks; the right edge pulled in by the unused percentage and 1 pixel; a tenth
// of the height off the top and the bottom.
StatusRect ProgressPlacement(const StatusRect &pane, int textWidth, int blankWidth, bool hasText, int widthPercent);
