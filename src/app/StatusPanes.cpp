/*
 * Keeps the status bar's fixed pane table and computes its texts, snap switches and progress
 * rectangle from plain values. The snap functions share one lookup, which turns a pane id into a
 * word and a bit; toggling and testing both go through it, so they cannot disagree. The caller
 * owns the two mode words.
 */
#include "app/StatusPanes.h"

#include "app/AppServices.h"

#include <algorithm>
#include <cstdio>

namespace {

// Row order is the pane index that StatusPaneIndex returns, and the last column numbers the snap
// panes' images from 0 to 7.
const std::array<StatusPane, kStatusPaneCount> kPanes{{
    {0, STATUS_PANE_MESSAGE, "", 0, "", -1},
    {ID_INDICATOR_TOOL, STATUS_PANE_TOOL, " CURRENT TOOL INFORMATION", 0, "", -1},
    {ID_INDICATOR_GOTO, STATUS_PANE_GOTO, "Goto #nnnn", 0, "", -1},
    {ID_INDICATOR_GRID, STATUS_PANE_SNAP, " ", 62520, "Grid Snap", 0},
    {ID_INDICATOR_ORTHO, STATUS_PANE_SNAP, " ", 62521, "Ortho Snap", 1},
    {ID_INDICATOR_ORIGIN, STATUS_PANE_SNAP, " ", 62515, "Origin Point Snap", 2},
    {ID_INDICATOR_END, STATUS_PANE_SNAP, " ", 62512, "End Point Snap", 3},
    {ID_INDICATOR_MID, STATUS_PANE_SNAP, " ", 62513, "Mid Point Snap", 4},
    {ID_INDICATOR_CENTER, STATUS_PANE_SNAP, " ", 62514, "Center Point Snap", 5},
    {ID_INDICATOR_INTERSECTION, STATUS_PANE_SNAP, " ", 62519, "Intersection Point Snap", 6},
    {ID_INDICATOR_QUAD, STATUS_PANE_SNAP, " ", 62516, "Quad Point Snap", 7},
    {ID_INDICATOR_UNITS, STATUS_PANE_UNITS, "UNITS", 0, "", -1},
    {ID_INDICATOR_CURSOR, STATUS_PANE_CURSOR, "CURSOR  POSITION  IN WCS", 0, "", -1},
}};

struct SnapSwitch {
  int paneId, word, bit;
};
// The bits do not follow the image numbers, and word 1 skips 0x08, so each pane's bit is written
// out.
constexpr SnapSwitch kSwitches[] = {
    {ID_INDICATOR_GRID, 0, 0x01},         {ID_INDICATOR_ORTHO, 0, 0x02},  {ID_INDICATOR_ORIGIN, 0, 0x04},
    {ID_INDICATOR_END, 1, 0x01},          {ID_INDICATOR_MID, 1, 0x02},    {ID_INDICATOR_CENTER, 1, 0x04},
    {ID_INDICATOR_INTERSECTION, 1, 0x10}, {ID_INDICATOR_QUAD, 1, 0x20},
};

// An empty string from the table counts as absent and gives way to the English fallback.
std::string stringOr(int id, const char *fallback) {
  std::string s = AppString(id);
  return s.empty() ? std::string(fallback) : s;
}

}  // namespace

const std::array<StatusPane, kStatusPaneCount> &StatusPanes() { return kPanes; }

int StatusPaneIndex(int paneId) {
  for (int i = 0; i < kStatusPaneCount; ++i) {
    if (kPanes[std::size_t(i)].id == paneId) return i;
  }
  return -1;
}

std::string StatusCutText(const std::string &text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls where character n + 1 starts, so all bytes of character n stay. With n = 1,
      // a two-byte letter followed by "a" is cut at byte 2.
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::string StatusGotoText(int record) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Goto %d", record);
  return buf;
}

// Any mode other than 1 reads as inch.
std::string StatusUnitsText(int unitMode) { return unitMode == 1 ? stringOr(62161, "MM") : stringOr(62160, "INCH"); }

std::string StatusIdleText() { return stringOr(IDS_IDLE_MESSAGE, "Ready"); }

int StatusSnapBit(int paneId, int *word) {
  for (const SnapSwitch &s : kSwitches) {
    if (s.paneId == paneId) {
      if (word) *word = s.word;
      return s.bit;
    }
  }
  return 0;
}

int StatusSnapToggle(int paneId, int *snapMode, int *osnapMode) {
  int word = 0;
  const int bit = StatusSnapBit(paneId, &word);
  // Only the word the pane switches needs a pointer; the other may be null. An unknown pane leaves
  // word at 0 and is refused by its zero bit.
  int *target = word == 0 ? snapMode : osnapMode;
  if (!bit || !target) return 0;
  *target ^= bit;
  return 1;
}

int StatusSnapIsOn(int paneId, int snapMode, int osnapMode) {
  int word = 0;
  const int bit = StatusSnapBit(paneId, &word);
  return (bit && ((word == 0 ? snapMode : osnapMode) & bit)) ? 1 : 0;
}

// For a pane from 100 to 301, text 40 wide, blanks of 5 and 50 percent, left becomes 101 + 40 + 20
// = 161 and right 301 - (70 + 1) = 230.
StatusRect ProgressPlacement(const StatusRect &pane, int textWidth, int blankWidth, bool hasText, int widthPercent) {
  const int percent = std::clamp(widthPercent, 1, 100);
  StatusRect r = pane;
  r.left += 1;
  if (hasText) r.left += textWidth + 4 * blankWidth;
  r.right -= (100 - percent) * (r.right - r.left) / 100 + 1;
  // A text wider than the pane would leave right before left; the result is then an empty
  // rectangle at left.
  if (r.right < r.left) r.right = r.left;
  // Integer division: a pane under 10 pixels high loses nothing at top and bottom.
  const int tenth = (r.bottom - r.top) / 10;
  r.top += tenth;
  r.bottom -= tenth;
  return r;
}
