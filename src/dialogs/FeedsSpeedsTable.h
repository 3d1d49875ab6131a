#pragma once
// The feeds and speeds table: a recommended surface speed and feed per tooth for each machining
// type, stock material and tool material, read from a plain text file ("SDFeedsSpeedsEng.txt",
// "SDFeedsSpeedsMet.txt"), and the unit words of lengths and feed rates.
//
// File: lines end at a line feed (a carriage return before it is dropped; the last line is read
// with or without one). Tokens are cut at blanks and tabs. A first token starting with "#" makes a
// comment. A one-token line other than "{" and "}" names the current type, also inside a block.
// "{" opens a block, "}" closes it (no nesting). Inside a block a line of two or more tokens
// names a stock material and a tool material; one of exactly six tokens is a data line: stock
// material, tool material, surface speed, its unit word, feed per tooth, its unit word.
//
// The file is never trusted: no line, token or list has a fixed limit, and a file that leaves the
// type, stock-material or tool-material list empty is no table (Status() -18).

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct MopFeeds;

struct FeedsSpeedsEntry {
  std::string stockMaterial;
  std::string toolMaterial;
  double surfaceSpeed = 0;
  std::string surfaceSpeedUnit;
  double feedPerTooth = 0;
  std::string feedPerToothUnit;
};

// The long unit words, in their fixed order.
extern const char *const kFeedRateUnitWords[8];   // "ft/min" .. "mm/sec"
extern const char *const kLengthUnitWords[4];     // "ft", "in", "m", "mm"

class CFeedsSpeedsTable {
public:
  // Reads the file from its current start in four passes; null gives a table without lists. The
  // caller closes the file.
  explicit CFeedsSpeedsTable(FILE *file);
  CFeedsSpeedsTable(const CFeedsSpeedsTable &) = delete;
  CFeedsSpeedsTable &operator=(const CFeedsSpeedsTable &) = delete;
  ~CFeedsSpeedsTable() = default;

  // 0 when the file was read and all three lists hold a name; -18 otherwise (no usable table).
  int Status() const { return status_; }

  // The entry of the three names, or null when one of them is not in its list. An entry that no
  // data line set holds zeros and empty unit words.
  const FeedsSpeedsEntry *Find(const std::string &type, const std::string &stockMaterial,
                               const std::string &toolMaterial) const;

  const std::vector<std::string> &Types() const { return types_; }
  const std::vector<std::string> &StockMaterials() const { return stockMaterials_; }
  const std::vector<std::string> &ToolMaterials() const { return toolMaterials_; }

  // Unit words; an unknown or empty word leaves the value unchanged (millimetres, mm/min).
  static double LengthToMm(double value, const char *unit);
  static double MmToLength(double value, const char *unit);
  static double LengthToMmByRef(double value, const std::string &unit) { return LengthToMm(value, unit.c_str()); }
  static double MmToLengthByRef(double value, const std::string &unit) { return MmToLength(value, unit.c_str()); }
  static double FeedToMmPerMin(double value, const char *unit);
  static double MmPerMinToFeed(double value, const char *unit);

  // Clears the record and fills it from the entry of the first type, stock material and tool
  // material: unit mode 1 millimetre (surface speed in mm/sec, feeds feed per tooth x spindle
  // speed x flutes / 60), anything else inch (ft/min, in/min). A reference diameter of 0 or less
  // gives spindle speed and feeds 0. Without lists the record stays cleared.
  void FillMopFeeds(int unitMode, double diameter, int flutes, MopFeeds *feeds) const;

  // The longest leading decimal number of a token (C locale); 0 when there is none.
  static double LeadingNumber(const std::string &token);

private:
  using Line = std::vector<std::string>;
  void ReadTypes(const std::vector<Line> &lines);
  void ReadStockMaterials(const std::vector<Line> &lines);
  void ReadToolMaterials(const std::vector<Line> &lines);
  void ReadEntries(const std::vector<Line> &lines);
  static int IndexOf(const std::unordered_map<std::string, int> &index, const std::string &name);
  static void AddName(std::vector<std::string> *list, std::unordered_map<std::string, int> *index,
                      const std::string &name);

  std::vector<std::string> types_, stockMaterials_, toolMaterials_;
  std::unordered_map<std::string, int> typeIndex_, stockIndex_, toolIndex_;
  // Entries are kept only once a data line sets them or a lookup asks for them, so a file of many
  // names costs no more than its lines.
  mutable std::map<std::tuple<int, int, int>, FeedsSpeedsEntry> entries_;
  int status_ = -18;
};
