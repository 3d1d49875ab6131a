// The document reads the feeds and speeds table of a unit system and fills both default feeds
// blocks from it; a table without a list is refused with its message and the feeds stay zero.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppServices.h"
#include "app/keltDoc1.h"
#include "dialogs/FeedsSpeedsTable.h"
#include "support/tmpdir.h"

namespace {

struct ProgramFolder {
  testsupport::TempDir dir;
  std::string saved = AppProgramFolder();
  std::string log = dir.at("messages.log");
  explicit ProgramFolder(const std::string &english) {
    std::filesystem::create_directory(dir.at("data"));
    FILE *f = std::fopen(dir.at("data/SDFeedsSpeedsEng.txt").c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(english.data(), 1, english.size(), f);
    std::fclose(f);
    AppSetProgramFolder(dir.path);
    setenv("SPINDARA_MESSAGE_LOG", log.c_str(), 1);
  }
  ~ProgramFolder() {
    unsetenv("SPINDARA_MESSAGE_LOG");
    AppSetProgramFolder(saved);
  }
  std::string messages() const {
    std::string text;
    if (FILE *f = std::fopen(log.c_str(), "rb")) {
      char buffer[512];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
      std::fclose(f);
    }
    return text;
  }
};

TEST(DocFeedsTable, LoadFillsBothDefaultFeedsBlocks) {
  ProgramFolder folder("Turning\r\n{\r\nSteel Carbide 300 ft/min 0.004 in\r\n}");
  CKeltDoc doc;
  EXPECT_EQ(doc.LoadFeedsSpeedsTable(0), 1);   // again, past the profile's feeds
  ASSERT_NE(doc.FeedsTable(), nullptr);
  EXPECT_EQ(doc.FeedsTableUnits(), 0);
  // Inch: 300 ft/min on 0.5 in, 2 flutes.
  const DocFeeds &inch = doc.DefaultFeeds(0);
  EXPECT_DOUBLE_EQ(inch.spindleSpeed, 2291.831);
  EXPECT_DOUBLE_EQ(inch.cutFeed, 18.334);
  EXPECT_DOUBLE_EQ(inch.maxSpindleSpeed, 2864.788);
  EXPECT_EQ(inch.useRapid, 1);
  EXPECT_EQ(inch.feedPerRevolution, 1);
  // Millimetre: 1523.9999 mm/sec on 12 mm, 0.1016 mm per tooth, per second.
  const DocFeeds &mm = doc.DefaultFeeds(1);
  EXPECT_DOUBLE_EQ(mm.spindleSpeed, 2425.521);
  EXPECT_DOUBLE_EQ(mm.cutFeed, 8.214);
  EXPECT_EQ(folder.messages(), "");
}

TEST(DocFeedsTable, TableWithoutToolMaterialIsRefused) {
  ProgramFolder folder("Turning\n{\n}\n");
  CKeltDoc doc;
  EXPECT_EQ(doc.LoadFeedsSpeedsTable(0), 0);
  EXPECT_EQ(doc.FeedsTable(), nullptr);
  EXPECT_EQ(doc.FeedsTableUnits(), -1);
  EXPECT_EQ(doc.DefaultFeeds(0).cutFeed, 0);
  EXPECT_EQ(doc.DefaultFeeds(1).spindleSpeed, 0);
  EXPECT_NE(folder.messages().find("Cannot load Feeds/Speeds File!"), std::string::npos);
}

}  // namespace
