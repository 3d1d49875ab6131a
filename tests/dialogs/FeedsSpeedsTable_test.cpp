// The feeds and speeds table over small files: the file rules, line ends, long lines and lists,
// tables without a list; the unit words as a table; the default feeds worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/FeedsSpeedsTable.h"
#include "machining/mop.h"

namespace {

// Checks CFeedsSpeedsTable by writing small texts to temporary files, letting the constructor
// parse them and comparing the lists, entries and status that come back. Each table passes through
// this helper or a file opened in the test, and the file is closed once the constructor returns,
// so later lookups rest on what the table has kept. Find then reads single entries, and
// FillMopFeeds turns one into the default speeds and feeds of an operation. The number and unit
// functions are static and are tested without a table.
std::unique_ptr<CFeedsSpeedsTable> tableOf(const std::string &text) {
  FILE *file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  if (!text.empty()) {
    EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  }
  // Writing left the position at the end, and a stream must be repositioned between writing and
  // reading; without this the table would find no text.
  std::rewind(file);
  auto table = std::make_unique<CFeedsSpeedsTable>(file);
  std::fclose(file);
  return table;
}

// Shared by the line-end test and the inch case of the fill test, so a change to these numbers
// also changes the hand calculation there.
const char kFourLines[] = "Turning\n{\nSteel Carbide 300 ft/min 0.004 in\n}\n";

TEST(FeedsSpeedsTableRead, FourLinesWithAndWithoutFinalLineFeedAndCrLf) {
  const std::string plain = kFourLines;
  // Each variant holds the same single entry and must parse alike. The last one has no closing
  // brace at all, so the end of the file also ends an open block.
  const struct {
    const char *name;
    std::string text;
  } cases[] = {
      {"line feeds", plain},
      {"no final line feed", plain.substr(0, plain.size() - 1)},
      {"CR LF", "Turning\r\n{\r\nSteel Carbide 300 ft/min 0.004 in\r\n}\r\n"},
      {"CR LF, last line bare", "Turning\r\n{\r\nSteel Carbide 300 ft/min 0.004 in\r\n}"},
      {"data line last without line feed", "Turning\n{\nSteel Carbide 300 ft/min 0.004 in"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto t = tableOf(c.text);
    // The status and the list sizes are asserted, not just expected, because the lines below index
    // into the lists and read through the entry pointer.
    ASSERT_EQ(t->Status(), 0);
    ASSERT_EQ(t->Types().size(), 1u);
    EXPECT_EQ(t->Types()[0], "Turning");
    ASSERT_EQ(t->StockMaterials().size(), 1u);
    ASSERT_EQ(t->ToolMaterials().size(), 1u);
    const FeedsSpeedsEntry *e = t->Find("Turning", "Steel", "Carbide");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->surfaceSpeed, 300);
    EXPECT_EQ(e->surfaceSpeedUnit, "ft/min");
    EXPECT_EQ(e->feedPerTooth, 0.004);
    EXPECT_EQ(e->feedPerToothUnit, "in");
  }
}

// Held in a signed char, byte 255 becomes -1, which equals EOF on common platforms. A reader that
// mixes the two would stop in the first comment and lose all the lines after it.
TEST(FeedsSpeedsTableRead, Byte255IsAnOrdinaryByte) {
  // The byte sits in a comment and in a name; the lines after it are read.
  auto t = tableOf("# \xff\nTurning\n{\nSt\xff" "el Carbide 300 ft/min 0.004 in\nSteel HSS 90 ft/min 0.002 in\n}\n");
  ASSERT_EQ(t->Status(), 0);
  ASSERT_EQ(t->StockMaterials().size(), 2u);
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the e
  // of "el" would become part of the escape.
  EXPECT_EQ(t->StockMaterials()[0], "St\xff" "el");
  ASSERT_NE(t->Find("Turning", "Steel", "HSS"), nullptr);
  EXPECT_EQ(t->Find("Turning", "Steel", "HSS")->surfaceSpeed, 90);
}

TEST(FeedsSpeedsTableRead, BlocksTypesAndMaterialLines) {
  auto t = tableOf(
      "Steel Carbide 1 ft/min 1 in\n"      // outside any block: no names, no entry
      "{\n"
      "Steel Carbide 2 ft/min 2 in\n"      // inside, before any type: names only
      "Brass Cobalt extra\n"               // three tokens: names, no entry values
      "}\n"
      "Turning\n"
      "{\n"
      "{\n"                                 // a second brace keeps the block open
      "Steel Carbide 300 ft/min 0.004 in\n"
      "Grooving\n"                          // a type inside a block
      "Steel Carbide 50 m/min 0.1 mm\n"
      "Steel Carbide 60 m/min 0.2 mm\n"     // overwrites
      "Steel Unknown\t7\tm/min 8 mm\n"      // tabs; a new tool material
      "}\n"
      "Steel Carbide 999 ft/min 9 in\n");   // after the block: skipped
  ASSERT_EQ(t->Status(), 0);
  EXPECT_EQ(t->Types(), (std::vector<std::string>{"Turning", "Grooving"}));
  // Names stand in order of first appearance. Brass is listed although its line comes before any
  // type and holds only three tokens.
  EXPECT_EQ(t->StockMaterials(), (std::vector<std::string>{"Steel", "Brass"}));
  EXPECT_EQ(t->ToolMaterials(), (std::vector<std::string>{"Carbide", "Cobalt", "Unknown"}));
  // 300 shows that neither the later Grooving lines nor the 999 line after the block touched the
  // Turning entry.
  EXPECT_EQ(t->Find("Turning", "Steel", "Carbide")->surfaceSpeed, 300);
  EXPECT_EQ(t->Find("Grooving", "Steel", "Carbide")->surfaceSpeed, 60);
  EXPECT_EQ(t->Find("Grooving", "Steel", "Carbide")->feedPerTooth, 0.2);
  EXPECT_EQ(t->Find("Grooving", "Steel", "Unknown")->surfaceSpeed, 7);
  // Listed names that never had a data line together still give an entry, with zero numbers and
  // empty units. Null is kept for a name that is in no list, as with Milling below.
  const FeedsSpeedsEntry *brass = t->Find("Turning", "Brass", "Cobalt");
  ASSERT_NE(brass, nullptr);
  EXPECT_EQ(brass->surfaceSpeed, 0);
  EXPECT_EQ(brass->surfaceSpeedUnit, "");
  EXPECT_EQ(brass->feedPerToothUnit, "");
  EXPECT_EQ(t->Find("Milling", "Steel", "Carbide"), nullptr);
  EXPECT_EQ(t->Find("Turning", "steel", "Carbide"), nullptr);   // case-sensitive
}

// A table needs at least one type and one material pair. If either is missing, the lists that were
// read are emptied too: the "no type" text names Steel and Carbide, yet both material lists must
// be empty.
TEST(FeedsSpeedsTableRead, TablesWithoutAListAreRefused) {
  const struct {
    const char *name;
    const char *text;
  } cases[] = {
      {"empty file", ""},
      {"comments only", "# nothing\n"},
      {"no type", "{\nSteel Carbide 1 ft/min 1 in\n}\n"},
      {"no materials", "Turning\n{\n}\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto t = tableOf(c.text);
    EXPECT_EQ(t->Status(), -18);
    EXPECT_TRUE(t->Types().empty());
    EXPECT_TRUE(t->StockMaterials().empty());
    EXPECT_TRUE(t->ToolMaterials().empty());
    EXPECT_EQ(t->Find("Turning", "Steel", "Carbide"), nullptr);
    MopFeeds feeds;
    // The record is filled with a non-zero pattern first, so the zeros checked below can only come
    // from FillMopFeeds writing them.
    std::memset(&feeds, 0x5a, sizeof feeds);
    t->FillMopFeeds(0, 0.5, 2, &feeds);
    EXPECT_EQ(feeds.cutFeed, 0);
    EXPECT_EQ(feeds.spindleSpeed, 0);
    EXPECT_EQ(feeds.feedPerRevolution, 0);
  }
  // A null file is accepted by the constructor and gives the same status as a table without a
  // list.
  CFeedsSpeedsTable none(nullptr);
  EXPECT_EQ(none.Status(), -18);
}

TEST(FeedsSpeedsTableRead, LongLinesAndLongListsReadLikeOthers) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Type" + std::to_string(i) + "\n";
  text += "{\n";
  // One name of 5000 characters must come back whole, so the reader may not cut or split a line at
  // a fixed buffer size.
  const std::string longName(5000, 'S');
  text += longName + " Carbide 100 m/min 0.1 mm\n";
  for (int i = 0; i < 30; ++i) text += "Steel Tool" + std::to_string(i) + " 1 mm/min 1 mm\n";
  std::string many = "Steel Wide";
  // This line has 42 tokens; the extra ones must not stop its first two from being taken as names.
  for (int i = 0; i < 40; ++i) many += " x";
  text += many + "\n}\n";
  auto t = tableOf(text);
  ASSERT_EQ(t->Status(), 0);
  EXPECT_EQ(t->Types().size(), 30u);
  // 30 numbered tools plus Carbide and Wide make 32. The block follows all thirty type lines, so
  // its data belongs to the last of them, Type29.
  EXPECT_EQ(t->ToolMaterials().size(), 32u);
  EXPECT_EQ(t->StockMaterials()[0], longName);
  EXPECT_EQ(t->Find("Type29", longName, "Carbide")->surfaceSpeed, 100);
  EXPECT_NE(t->Find("Type29", "Steel", "Wide"), nullptr);
}

// The longest decimal number at the start of the token counts, and the rest is ignored: "2E-1x"
// gives 0.2, while "1e" has no exponent digits and gives 1. Hex, inf and nan read as 0, unlike
// with strtod, which accepts them.
TEST(FeedsSpeedsTableRead, LeadingNumbers) {
  const struct {
    const char *token;
    double value;
  } cases[] = {
      {"300", 300},   {"0.004in", 0.004}, {"-2.5", -2.5}, {"+4", 4},     {".5", 0.5},    {"5.", 5},
      {"1e3", 1000},  {"1e", 1},          {"2E-1x", 0.2}, {"abc", 0},    {"-", 0},       {".", 0},
      {"1,5", 1},     {"1e-999", 0},      {"0x10", 0},    {"inf", 0},    {"nan", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(CFeedsSpeedsTable::LeadingNumber(c.token), c.value);
  }
  // Too large a number becomes infinity, while one too small becomes 0, as "1e-999" above shows.
  EXPECT_TRUE(std::isinf(CFeedsSpeedsTable::LeadingNumber("1e999")));
}

TEST(FeedsSpeedsTableUnits, UnitWords) {
  // These are the doubles that the conversion arithmetic yields, a little below 304.8 and 18288.
  // The comparisons are exact, so the rounder literals would fail.
  const double foot = 304.79999999999995, footPerSec = 18287.999999999996;
  const struct {
    const char *word;
    bool feed;
    double toMm;
  } cases[] = {
      {"mm", false, 1},          {"in", false, 25.4},       {"m", false, 1000},      {"ft", false, foot},
      {"mm/min", true, 1},       {"mmpm", true, 1},         {"mm/sec", true, 60},    {"mmps", true, 60},
      {"mmpsec", true, 60},      {"m/sec", true, 60000},    {"mps", true, 60000},    {"mpsec", true, 60000},
      {"m/min", true, 1000},     {"mpm", true, 1000},       {"in/sec", true, 1524},  {"ips", true, 1524},
      {"in/min", true, 25.4},    {"ipm", true, 25.4},       {"ft/sec", true, footPerSec},
      {"fps", true, footPerSec}, {"ft/min", true, foot},    {"fpm", true, foot},
      {"", false, 1},            {"MM", false, 1},          {"furlong", true, 1},    {"IPM", true, 1},
  };
  // Each word is tried in both directions: 2 ipm is 2 x 25.4 = 50.8 mm/min, and 2 mm/min is 2 x (1
  // / 25.4) ipm. Words outside the table, including upper-case ones and the empty word, convert
  // with factor 1.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    const double to = c.feed ? CFeedsSpeedsTable::FeedToMmPerMin(2, c.word) : CFeedsSpeedsTable::LengthToMm(2, c.word);
    const double from = c.feed ? CFeedsSpeedsTable::MmPerMinToFeed(2, c.word) : CFeedsSpeedsTable::MmToLength(2, c.word);
    EXPECT_EQ(to, 2 * c.toMm);
    EXPECT_EQ(from, 2 * (1.0 / c.toMm));
  }
  EXPECT_EQ(CFeedsSpeedsTable::LengthToMmByRef(1, std::string("in")), 25.4);
  EXPECT_EQ(CFeedsSpeedsTable::MmToLengthByRef(1000, std::string("m")), 1);
  // Callers can pick a unit word by index, so the order of these arrays matters as well as their
  // content.
  EXPECT_STREQ(kFeedRateUnitWords[0], "ft/min");
  EXPECT_STREQ(kFeedRateUnitWords[7], "mm/sec");
  EXPECT_STREQ(kLengthUnitWords[3], "mm");
}

TEST(FeedsSpeedsTableFill, MillimetreAndInchWorkedByHand) {
  auto metric = tableOf("Turning\n{\nSteel Carbide 100 m/min 0.1 mm\n}\n");
  MopFeeds f;
  // Mode 1 works in mm and seconds: 100 m/min is 1666.6666 mm/s, cut after four decimals, not
  // rounded. The spindle speed is 100000 / (pi x 12) = 2652.582 rpm, and the cut feed 0.1 x
  // 2652.582 x 2 / 60 = 8.8419, cut to 8.841.
  metric->FillMopFeeds(1, 12, 2, &f);
  EXPECT_DOUBLE_EQ(f.surfaceSpeed, 1666.6666);
  EXPECT_DOUBLE_EQ(f.feedPerTooth, 0.1);
  EXPECT_DOUBLE_EQ(f.spindleSpeed, 2652.582);
  EXPECT_DOUBLE_EQ(f.cutFeed, 8.841);
  EXPECT_DOUBLE_EQ(f.maxSpindleSpeed, 3315.727);
  // The other feeds start from the already cut feed: 0.75 x 8.841 = 6.63075 gives 6.63, and 2 x
  // 8.841 gives 17.682. Starting from the uncut 8.8419 would give 6.631 and 17.683.
  EXPECT_DOUBLE_EQ(f.engageFeed, 6.63);
  EXPECT_DOUBLE_EQ(f.retractFeed, 6.63);
  EXPECT_DOUBLE_EQ(f.plungeFeed, 17.682);
  EXPECT_DOUBLE_EQ(f.transferFeed, 17.682);
  EXPECT_DOUBLE_EQ(f.approachFeed, 8.841);
  EXPECT_DOUBLE_EQ(f.departFeed, 8.841);
  EXPECT_EQ(f.rapidTransfer, 1);
  EXPECT_EQ(f.constantSurfaceSpeed, 0);
  EXPECT_EQ(f.feedPerRevolution, 1);
  EXPECT_EQ(f.spindleDirection, 0);
  EXPECT_EQ(f.stamp, 0);
  EXPECT_EQ(f.ratios[0], 1.25);
  EXPECT_EQ(f.ratios[3], 2.0);

  // 300 ft/min and 0.004 in on a 0.5 in reference with 2 flutes:
  // 300 x 12 / (pi x 0.5) = 2291.831... rpm; 0.004 x 2291.831... x 2 = 18.334... in/min.
  auto inch = tableOf(kFourLines);
  // Mode 0 keeps inches and minutes, so the table values pass through unconverted and there is no
  // division by 60.
  inch->FillMopFeeds(0, 0.5, 2, &f);
  EXPECT_DOUBLE_EQ(f.surfaceSpeed, 300);
  EXPECT_DOUBLE_EQ(f.feedPerTooth, 0.004);
  EXPECT_DOUBLE_EQ(f.spindleSpeed, 2291.831);
  EXPECT_DOUBLE_EQ(f.cutFeed, 18.334);
  EXPECT_DOUBLE_EQ(f.maxSpindleSpeed, 2864.788);
  EXPECT_DOUBLE_EQ(f.engageFeed, 13.75);
  EXPECT_DOUBLE_EQ(f.plungeFeed, 36.668);
  EXPECT_DOUBLE_EQ(f.transferFeed, 36.668);

  // No reference diameter: no spindle speed and no feeds, never a division by zero.
  inch->FillMopFeeds(0, 0, 2, &f);
  EXPECT_EQ(f.spindleSpeed, 0);
  EXPECT_EQ(f.cutFeed, 0);
  // The surface speed does not depend on the diameter, so it is still filled in.
  EXPECT_DOUBLE_EQ(f.surfaceSpeed, 300);
}

TEST(FeedsSpeedsTableRead, SampleFiles) {
  for (const char *name : {SPINDARA_TEST_DATA "/tools/feeds_speeds_crlf.txt", SPINDARA_TEST_DATA "/../../data/SDFeedsSpeedsEng.txt",
                           SPINDARA_TEST_DATA "/../../data/SDFeedsSpeedsMet.txt"}) {
    SCOPED_TRACE(name);
    // Binary mode keeps the CR LF pairs as they are in the file on platforms where text mode would
    // translate them.
    FILE *file = std::fopen(name, "rb");
    ASSERT_NE(file, nullptr);
    CFeedsSpeedsTable t(file);
    std::fclose(file);
    EXPECT_EQ(t.Status(), 0);
    EXPECT_FALSE(t.Types().empty());
  }
}

}  // namespace
