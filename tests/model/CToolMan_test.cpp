// Tools and holders: the sections, shared holders, the tool library file and the commands.

#include "model/CToolMan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "model_fakes.h"
#include "support/golden_bytes.h"
#include "support/part_bytes.h"
#include "support/tmpdir.h"
#include "tool_build.h"

namespace {

using namespace modeltest;
using testsupport::TempDir;

// Writes both sections into one stream and reads them back.
struct SectionTrip {
  // The vectors own what was read, while a tool's holder is a bare pointer into the holder list.
  // Members are destroyed in reverse order, so the tools go before the holders they point at.
  HolderVector holders;
  ToolVector tools;
  // Both start at -1, so a section that was not read cannot pass for a status of 0.
  int holderStatus = -1, toolStatus = -1;
  SectionTrip(const CToolMan &man, const int *filter, int filterCount) {
    const std::string bytes = testsupport::bytesOf([&](FILE *f) {
      EXPECT_EQ(CToolMan::WriteToolData(f, man.m_holders), 0);
      EXPECT_EQ(CToolMan::WriteTools(f, man.m_holders, man.m_tools), 0);
    });
    FILE *f = testsupport::fileWith(bytes);
    // Both readers share one stream: the holder reader has to stop exactly at the end of its own
    // section, or the tool reader starts on the wrong bytes. The holders also come first because
    // the tools are linked to the list just read.
    holderStatus = CToolMan::ReadToolData(f, &holders);
    toolStatus = CToolMan::ReadTools(f, filter, filterCount, holders, &tools);
    std::fclose(f);
  }
};

TEST(Tools, SectionsRoundTripWithHolderIndexes) {
  CToolMan man;
  fillTools(&man);
  EXPECT_EQ(man.m_activeTool, man.m_tools[0].get());
  EXPECT_EQ(man.m_activeHolder, man.m_holders[0].get());
  SectionTrip trip(man, nullptr, 0);
  ASSERT_EQ(trip.holderStatus, 0);
  ASSERT_EQ(trip.toolStatus, 0);
  EXPECT_EQ(toolNames(trip.tools), toolNames(man.m_tools));
  EXPECT_EQ(holderNames(trip.tools), (std::vector<std::string>{"H1", "", "H0", "H1"}));
  EXPECT_EQ(trip.tools[0]->holder, trip.tools[3]->holder) << "a shared holder stays one holder";
  // The pointer must be found in the list that was read, which shows that the tool points at the
  // listed holder and not at a private copy with the same name.
  EXPECT_EQ(CToolMan::IndexOfRecord(trip.tools[2]->holder, trip.holders), 0);
  EXPECT_EQ(trip.tools[2]->kind, TOOL_KIND_TURN);
  EXPECT_EQ(toolTypeOf(trip.tools[2].get()), TURN_INSERT_DIAMOND);
}

TEST(Tools, FilterKeepsOnlyItsTypes) {
  CToolMan man;
  fillTools(&man);
  const struct {
    // The kept tools stay in the order of the section, not of the filter: the third case names the
    // turning insert first, yet "Drill 6" comes out before "CNMG". An empty filter keeps every
    // tool.
    std::vector<int> filter;
    std::vector<std::string> kept;
  } cases[] = {
      {{}, {"Mill 10", "Drill 6", "CNMG", "Mill 8"}},
      {{toolTypeOf(man.m_tools[0].get())}, {"Mill 10", "Mill 8"}},
      {{TURN_INSERT_DIAMOND, toolTypeOf(man.m_tools[1].get())}, {"Drill 6", "CNMG"}},
      {{999}, {}},
  };
  for (const auto &c : cases) {
    SectionTrip trip(man, c.filter.data(), int(c.filter.size()));
    // A filter that matches nothing, such as 999, still gives status 0: skipping a tool is not a
    // read error.
    EXPECT_EQ(trip.toolStatus, 0);
    EXPECT_EQ(toolNames(trip.tools), c.kept);
  }
}

// Each case breaks a section at one place and expects a failing status and empty lists, even if
// earlier entries were whole. With the last tool cut by 3 bytes, the first three could be read,
// but none may reach the caller.
TEST(Tools, DamagedSectionsHandOutNothing) {
  CToolMan man;
  fillTools(&man);
  const std::string tools = testsupport::bytesOf([&](FILE *f) { CToolMan::WriteTools(f, {}, man.m_tools); });
  const std::string holders = testsupport::bytesOf([&](FILE *f) { CToolMan::WriteToolData(f, man.m_holders); });
  std::string badKind = tools;
  // Bytes 0 to 3 hold the tool count, so byte 4 is the first byte of the first tool's kind, and a
  // 7 there puts the kind outside 0..2. By the same layout the first 8 bytes are the count and one
  // kind with nothing behind them.
  badKind[4] = 7;
  const struct {
    const char *name;
    std::string bytes;
    bool holderSection;
  } cases[] = {
      {"tool count beyond the bytes", testsupport::Bytes().i32(1 << 30).b + tools.substr(4), false},
      {"kind outside 0..2", badKind, false},
      {"last tool short", tools.substr(0, tools.size() - 3), false},
      {"entry cut after the kind", tools.substr(0, 8), false},
      {"holder count beyond the bytes", testsupport::Bytes().i32(1 << 30).b + holders.substr(4), true},
      {"last holder short", holders.substr(0, holders.size() - 1), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FILE *f = testsupport::fileWith(c.bytes);
    HolderVector readHolders;
    ToolVector readTools;
    const int st = c.holderSection ? CToolMan::ReadToolData(f, &readHolders)
                                   : CToolMan::ReadTools(f, nullptr, 0, man.m_holders, &readTools);
    std::fclose(f);
    // Only failure is required here, not a particular code, so the readers may tell these kinds of
    // damage apart as they like.
    EXPECT_NE(st, 0);
    EXPECT_TRUE(readHolders.empty());
    EXPECT_TRUE(readTools.empty());
  }
  // The missing file is reported as -2 although the output list is null as well, so the file has
  // to be tested before the list is used.
  EXPECT_EQ(CToolMan::ReadTools(nullptr, nullptr, 0, {}, nullptr), -2);
}

TEST(Tools, ReplacingHoldersAndToolsFreesSharedHoldersOnce) {
  CToolMan man;
  fillTools(&man);
  // New holders: the tools lose their links to the freed ones (ASan sees any later use).
  HolderVector other;
  other.push_back(holder("H2"));
  // Ownership of the holders moves into the manager and the caller's vector is left empty. The old
  // holders are freed here, so each tool's link has to be cleared in the same call.
  man.SetToolData(&other);
  EXPECT_TRUE(other.empty());
  for (const auto &t : man.m_tools) EXPECT_EQ(t->holder, nullptr);
  // Two tools now share one listed holder. If freeing a tool also freed its holder, SetTools below
  // would free H2 twice and leave the list with a dangling entry.
  man.m_tools[0]->holder = man.m_holders[0].get();
  man.m_tools[1]->holder = man.m_holders[0].get();
  ToolVector more;
  more.push_back(millTool("Extra"));
  man.AppendTools(&more);
  // Four tools from fillTools plus the appended one. Appending leaves the active tool as it was,
  // while replacing the list with an empty one below has to clear it.
  EXPECT_EQ(man.m_tools.size(), 5u);
  EXPECT_EQ(man.m_activeTool, man.m_tools[0].get());
  ToolVector none;
  man.SetTools(&none);   // frees the tools, not the listed holder
  EXPECT_EQ(man.m_activeTool, nullptr);
  ASSERT_EQ(man.m_holders.size(), 1u);
  EXPECT_STREQ(man.m_holders[0]->name, "H2");
}

TEST(Tools, StampsAndIndexes) {
  CToolMan man;
  fillTools(&man);
  CToolMan::RestampTools(man.m_tools);
  CToolMan::RestampList(man.m_holders);
  const int newest = CToolMan::GetNewestToolStamp(man.m_tools);
  // The casts hold because entries 0 and 3 are the two mills. Both carry the newest stamp after
  // the restamp, whereas for the holders the newest one is found on the second entry.
  EXPECT_EQ(static_cast<MillTool *>(man.m_tools[0]->tool)->stamp, newest);
  EXPECT_EQ(static_cast<MillTool *>(man.m_tools[3]->tool)->stamp, newest);
  EXPECT_EQ(CToolMan::GetNewestStamp(man.m_holders), man.m_holders[1]->stamp);
  // -1 is the answer for an empty list, and the lookups below give the same for a null tool or
  // holder.
  EXPECT_EQ(CToolMan::GetNewestToolStamp({}), -1);
  EXPECT_EQ(CToolMan::IndexOfTool(man.m_tools[2].get(), man.m_tools), 2);
  EXPECT_EQ(CToolMan::IndexOfTool(nullptr, man.m_tools), -1);
  EXPECT_EQ(CToolMan::IndexOfRecord(nullptr, man.m_holders), -1);
}

std::string fileBytes(const std::string &path) {
  // Binary mode matters: a text-mode read could turn CR LF into LF on some platforms and hide the
  // very bytes that the tests check.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The sections of a library file as stored: tag, stored length, stored body.
struct StoredSection {
  int32_t tag, length;
  std::string body;
};

// Walks a library independently: the stored bytes turn back into the stream by CR LF -> LF.
std::vector<StoredSection> storedSections(const std::string &disk) {
  std::vector<StoredSection> out;
  size_t at = 0;
  while (at < disk.size()) {
    std::string frame;
    // Tag and length are gathered byte by byte because a 0x0A inside them is stored as 0D 0A, so
    // the 8 bytes may take more room on disk. A length of 10, for example, is stored as 0D 0A 00
    // 00 00.
    while (frame.size() < 8 && at < disk.size()) {
      // Only a CR directly before an LF is dropped; any other CR is data. Stored bytes 0D 0D 0A
      // thus give back 0D 0A.
      if (disk[at] == '\r' && at + 1 < disk.size() && disk[at + 1] == '\n') ++at;
      frame += disk[at++];
    }
    StoredSection s{};
    std::memcpy(&s.tag, frame.data(), 4);
    std::memcpy(&s.length, frame.data() + 4, 4);
    // The length counts the body as it lies on disk, with the added CRs, so the body is cut out
    // unconverted and the position moves on by exactly that length.
    s.body = disk.substr(at, size_t(s.length));
    at += size_t(s.length);
    out.push_back(s);
  }
  return out;
}

TEST(ToolLibrary, SaveAndLoadWithOwnHoldersAndDuplicates) {
  TempDir dir;
  CToolMan source;
  fillTools(&source);
  const std::string path = dir.at("tools.sdl");
  ASSERT_EQ(source.SaveToolLibrary(path.c_str()), 0);
  const std::string disk = fileBytes(path);
  for (size_t i = 0; i < disk.size(); ++i) {
    if (disk[i] == '\n') {
      ASSERT_TRUE(i > 0 && disk[i - 1] == '\r') << "a bare LF at " << i;
    }
  }
  const auto sections = storedSections(disk);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].tag, 0x2000);
  EXPECT_EQ(sections[1].tag, 8);

  // A document with an unrelated holder of its own: library tools keep the library's holders.
  modeltest::FakeModelHost host;
  CToolMan doc;
  HolderVector own;
  own.push_back(holder("Own"));
  doc.SetToolData(&own);
  ToolVector mine;
  // This tool also has no holder, so the first entry of the holder names expected below is empty.
  mine.push_back(millTool("mill 10"));   // differs in letter case only: not a duplicate
  doc.SetTools(&mine);
  // Both counters start at -1 to prove that the load writes them, even when the result is 0.
  int duplicates = -1, loaded = -1;
  ASSERT_EQ(doc.LoadToolLibrary(path.c_str(), &duplicates, &loaded), 0);
  EXPECT_EQ(loaded, 4);
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(toolNames(doc.m_tools), (std::vector<std::string>{"mill 10", "Mill 10", "Drill 6", "CNMG", "Mill 8"}));
  EXPECT_EQ(holderNames(doc.m_tools), (std::vector<std::string>{"", "H1", "", "H0", "H1"}));
  EXPECT_EQ(doc.m_tools[1]->holder, doc.m_tools[4]->holder);
  // One holder of its own plus H0 and H1 from the library make three, although two of the loaded
  // tools use H1.
  EXPECT_EQ(doc.m_holders.size(), 3u) << "the library's holders join the document's once";
  for (const auto &t : doc.m_tools) {
    if (t->holder) {
      EXPECT_GE(CToolMan::IndexOfRecord(t->holder, doc.m_holders), 0);
    }
  }
  EXPECT_EQ(doc.m_libraryPath, path);
  // The list must match in full: one load sends one hint, and the SetToolData and SetTools calls
  // before it sent none.
  EXPECT_EQ(host.hints, std::vector<int>{MODEL_HINT_TOOLS_CHANGED});

  // Loading the same file again finds all four names present, so no tool is added and the holder
  // count stays at 3.
  ASSERT_EQ(doc.LoadToolLibrary(path.c_str(), &duplicates, &loaded), 0);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(duplicates, 4);
  EXPECT_EQ(doc.m_holders.size(), 3u);
}

TEST(ToolLibrary, GoldenLibrary) {
  TempDir dir;
  CToolMan source;
  fillTools(&source);
  // Stamps are part of the stored records, so they are set to fixed values to make the bytes
  // repeatable.
  for (auto &h : source.m_holders) h->stamp = 5;
  for (auto &t : source.m_tools) *static_cast<int32_t *>(t->tool) = 6;   // every record starts with its stamp
  const std::string path = dir.at("golden.sdl");
  ASSERT_EQ(source.SaveToolLibrary(path.c_str()), 0);
  testsupport::expectGolden("model/tools.sdl", fileBytes(path));
  CToolMan doc;
  int duplicates = 0, loaded = 0;
  // The load reads the stored golden file, not the one just saved, so the reader is checked
  // against the kept bytes independently of the writer.
  ASSERT_EQ(doc.LoadToolLibrary(testsupport::goldenPath("model/tools.sdl").c_str(), &duplicates, &loaded), 0);
  EXPECT_EQ(toolNames(doc.m_tools), toolNames(source.m_tools));
  EXPECT_EQ(holderNames(doc.m_tools), holderNames(source.m_tools));
}

TEST(ToolLibrary, LengthsHoldingLineFeedBytes) {
  TempDir dir;
  bool sawLineFeedInLength = false;
  CToolMan source;
  // Each round adds one drill and saves again, so the tool section grows step by step until one of
  // its lengths contains a 0x0A byte. The names D1 to D40 differ, so none is dropped as a
  // duplicate.
  for (int n = 1; n <= 40; ++n) {
    ToolVector one;
    one.push_back(drillTool(("D" + std::to_string(n)).c_str(), n));
    source.AppendTools(&one);
    const std::string path = dir.at("lib.sdl");
    ASSERT_EQ(source.SaveToolLibrary(path.c_str()), 0);
    for (const auto &s : storedSections(fileBytes(path))) {
      // Looks at the four bytes of the length one by one. A length of 2560 is 0x0A00, for example,
      // and counts because of its second byte.
      for (int b = 0; b < 4; ++b) sawLineFeedInLength |= ((uint32_t(s.length) >> (8 * b)) & 0xff) == 0x0A;
    }
    CToolMan target;
    int duplicates = 0, loaded = 0;
    ASSERT_EQ(target.LoadToolLibrary(path.c_str(), &duplicates, &loaded), 0) << n;
    ASSERT_EQ(loaded, n);
    EXPECT_EQ(toolNames(target.m_tools), toolNames(source.m_tools));
  }
  // Guards the test itself: if the record sizes change so that no length contains 0x0A, the rounds
  // above would pass without having tried the case.
  EXPECT_TRUE(sawLineFeedInLength) << "no case put a 0x0A byte into a length";
}

TEST(ToolLibrary, DamagedFramesKeepTheToolsLoaded) {
  TempDir dir;
  CToolMan source;
  fillTools(&source);
  const std::string good = dir.at("good.sdl");
  ASSERT_EQ(source.SaveToolLibrary(good.c_str()), 0);
  const std::string disk = fileBytes(good);
  const struct {
    const char *name;
    std::string bytes;
    // The status tells how reading ended and the loaded count what was taken before that. A broken
    // frame behind whole sections gives -18 or -19 but keeps the 4 tools.
    int status;
    int loaded;
  } cases[] = {
      {"negative length after the tools", disk + testsupport::Bytes().i32(8).i32(-5).b, -19, 4},
      {"length past the end after the tools", disk + testsupport::Bytes().i32(8).i32(1000).b, -18, 4},
      {"short frame", disk + "\x08\0", -18, 4},
      {"unknown section skipped", testsupport::Bytes().i32(0x55).i32(3).b + "abc" + disk, 0, 4},
      {"empty file", "", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.at("bad.sdl");
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the load opens the file.
    std::ofstream(path, std::ios::binary) << c.bytes;
    CToolMan doc;
    int duplicates = 0, loaded = 0;
    EXPECT_EQ(doc.LoadToolLibrary(path.c_str(), &duplicates, &loaded), c.status);
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(int(doc.m_tools.size()), c.loaded);
  }
  CToolMan doc;
  // The counters may be null, at least when the file cannot be opened.
  EXPECT_EQ(doc.LoadToolLibrary(dir.at("missing.sdl").c_str(), nullptr, nullptr), -8);
}

struct ToolHost : modeltest::FakeModelHost {
  std::string path;
  bool busy = false;
  std::vector<int> edited;
  std::vector<int> errors;
  bool askToolLibraryPath(bool, std::string *out) override {
    *out = path;
    // An empty path plays the user who cancels the file dialog.
    return !path.empty();
  }
  bool isBusy() override { return busy; }
  // Notes the command id, reports a change and hands back the active tool it was given, so the
  // caller takes the path of an accepted edit.
  ToolRef *editTool(int id, ToolRef *active, bool *changed) override {
    edited.push_back(id);
    *changed = true;
    return active;
  }
  void showError(int status) override { errors.push_back(status); }
};

TEST(ToolLibrary, Commands) {
  TempDir dir;
  ToolHost host;
  CToolMan man;
  // No path is set yet, so the message can only appear if the empty tool list is noticed before a
  // cancelled file dialog ends the command.
  man.OnCommand(ID_TOOL_SAVE_LIBRARY);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "No tools found!  Please create tools before attempting to save.");
  host.path = dir.at("cmd.sdl");
  fillTools(&man);
  man.OnCommand(ID_TOOL_SAVE_LIBRARY);
  EXPECT_EQ(host.boxes.back().text, "4 Tools successfully written to library");
  // The manager still holds the four tools it has just saved, so each of them is a duplicate.
  man.OnCommand(ID_TOOL_LOAD_LIBRARY);
  EXPECT_EQ(host.boxes.back().text, "0 tools successfully loaded from library. 4 duplicates not loaded.");
  CToolMan fresh;
  fresh.OnCommand(ID_TOOL_LOAD_LIBRARY);
  EXPECT_EQ(host.boxes.back().text, "4 tools successfully loaded from library.");
  // The folder "none" is not created, so opening fails and the status goes to showError instead of
  // a message box.
  host.path = dir.at("none/missing.sdl");
  fresh.OnCommand(ID_TOOL_LOAD_LIBRARY);
  EXPECT_EQ(host.errors, std::vector<int>{-8});

  host.hints.clear();
  EXPECT_TRUE(man.OnCommand(ID_TOOL_CREATE_TURN));
  EXPECT_EQ(host.edited, std::vector<int>{ID_TOOL_CREATE_TURN});
  EXPECT_EQ(host.hints, (std::vector<int>{MODEL_HINT_TOOLS_CHANGED, MODEL_HINT_TOOL_EDITED}));
  EXPECT_FALSE(man.OnCommand(1));
  for (bool busy : {false, true}) {
    host.busy = busy;
    bool enabled = false;
    EXPECT_TRUE(man.OnUpdate(ID_TOOL_CREATE_MILL, &enabled));
    EXPECT_EQ(enabled, !busy);
    // While busy, the call before has left enabled at false, so a true value afterwards shows that
    // the load command sets the flag itself and does not depend on the busy state.
    EXPECT_TRUE(man.OnUpdate(ID_TOOL_LOAD_LIBRARY, &enabled));
    EXPECT_TRUE(enabled);
  }
}

}  // namespace
