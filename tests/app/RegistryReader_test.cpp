// The read-only store of outside programs: typed values, refused types, missing keys that stay
// missing, and text copied no further than its data.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/debug.h>
#include <wx/sstream.h>

#include "app/DocPost.h"
#include "app/RegistryReader.h"
#include "support/tmpdir.h"

namespace {

using testsupport::TempDir;

// Each entry is name=type,data, and the number before the comma picks the type. Types 1, 2 and 6
// read as text, 4 holds a decimal number, and 3 is refused as text. The last two entries are
// malformed: one has no type, the other has a letter among its digits.
const char *kStore =
    "[SOFTWARE/Xpert CNC Technologies, LLC./Xpert-DNC/Startup]\n"
    "InstallDirectory=1,/opt/xdnc/\n"
    "Expand=2,/opt/$HOME/\n"
    "Link=6,/opt/link\n"
    "Count=4,258\n"
    "Empty=1,\n"
    "Blob=3,abc\n"
    "NoType=/opt/x\n"
    "BadNumber=4,12x\n";

struct Store {
  wxStringInputStream stream{wxString::FromUTF8(kStore)};
  // Must stay declared after stream: members are built in declaration order, and the reader is
  // constructed from the stream.
  RegistryReader reader{stream};
};

TEST(RegistryReader, TextTypesReadOthersAreRefused) {
  Store s;
  struct Case {
    const char *name;
    int read;   // ReadString's answer
    const char *text;
  } cases[] = {
      {"InstallDirectory", 1, "/opt/xdnc/"}, {"Expand", 1, "/opt/$HOME/"},  // never expanded
      {"Link", 1, "/opt/link"},              {"Empty", 1, ""},
      {"Count", 0, "unchanged"},             {"Blob", 0, "unchanged"},
      {"NoType", 0, "unchanged"},            {"BadNumber", 0, "unchanged"},
      {"Missing", 0, "unchanged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The starting text tells a refusal from an empty value: Empty answers 1 and clears it, while
    // a refused or missing name answers 0 and must leave it as it was.
    std::string out = "unchanged";
    EXPECT_EQ(s.reader.ReadString(kDncPackageKey, c.name, &out), c.read);
    EXPECT_EQ(out, c.text);
  }
}

TEST(RegistryReader, NumberValueIsReadAsFourLittleEndianBytes) {
  Store s;
  RegistryValue v;
  ASSERT_EQ(s.reader.ReadValue(kDncPackageKey, "Count", &v), 1);
  EXPECT_EQ(v.Type(), REG_TYPE_NUMBER);
  ASSERT_EQ(v.Size(), 4);
  // 258 is 1 * 256 + 2, so the lowest byte, 2, comes first and 1 follows.
  EXPECT_EQ(v.Data()[0], 2);
  EXPECT_EQ(v.Data()[1], 1);
  EXPECT_EQ(v.Data()[2], 0);
  // A failed read frees what the value held.
  EXPECT_EQ(s.reader.ReadValue(kDncPackageKey, "Missing", &v), 0);
  EXPECT_EQ(v.Size(), 0);
  EXPECT_EQ(v.Data(), nullptr);
}

TEST(RegistryReader, MissingKeyIsNotCreatedInTheStoreFile) {
  TempDir dir;
  const std::string path = dir.at("OutsidePrograms.ini");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // time and size are taken.
  std::ofstream(path) << kStore;
  const auto before = std::filesystem::last_write_time(path);
  const auto size = std::filesystem::file_size(path);
  {
    // The inner block destroys the reader before the file is checked again, so a write made on
    // destruction would be noticed too.
    RegistryReader reader(path);
    std::string out;
    EXPECT_EQ(reader.ReadString("SOFTWARE\\Nobody\\Nothing", "InstallDirectory", &out), 0);
    EXPECT_EQ(reader.ReadString(kDncPackageKey, "Nothing", &out), 0);
    // This hit shows that the store was really opened; without it the two zeros above could come
    // from a file that was never read.
    EXPECT_EQ(reader.ReadString(kDncPackageKey, kDncInstallValue, &out), 1);
    EXPECT_EQ(out, "/opt/xdnc/");
  }
  EXPECT_EQ(std::filesystem::file_size(path), size);
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  // A store that does not exist stays absent.
  {
    RegistryReader reader(dir.at("none.ini"));
    std::string out = "x";
    EXPECT_EQ(reader.ReadString(kDncPackageKey, kDncInstallValue, &out), 0);
    EXPECT_EQ(out, "x");
  }
  // The folder listing catches a none.ini created by the reader as well as any leftover helper
  // file.
  EXPECT_EQ(dir.files(), std::vector<std::string>{"OutsidePrograms.ini"});
}

TEST(RegistryValue, TextStopsAtTheDataEndOrTheFirstNul) {
  RegistryValue v;
  ASSERT_TRUE(v.Allocate(4));
  std::memcpy(v.Data(), "abcd", 4);   // no NUL in the data
  EXPECT_EQ(v.Text(), "abcd");
  ASSERT_TRUE(v.Allocate(6));
  // The six bytes are a, b, NUL, c, d, NUL. Text must end at the first NUL, not at the size.
  std::memcpy(v.Data(), "ab\0cd\0", 6);
  EXPECT_EQ(v.Text(), "ab");
  v.Free();
  EXPECT_EQ(v.Text(), "");
  EXPECT_FALSE(v.Allocate(-1));
}

TEST(OutsidePrograms, EditorAndDncProgramAreFoundThroughTheInstallFolder) {
  TempDir dir;
  const std::string install = dir.at("dnc") + "/";
  // Only the folder is made here, so the first lookups find the install value but neither program.
  std::filesystem::create_directories(install + "Program");
  const std::string store = std::string("[SOFTWARE/Xpert CNC Technologies, LLC./Xpert-DNC/Startup]\n") +
                            "InstallDirectory=1," + install + "\n";
  wxStringInputStream stream{wxString::FromUTF8(store)};
  RegistryReader reader(stream);
  std::string editor = "old";
  PostFindGCodeEditor(&reader, &editor);
  EXPECT_EQ(editor, "xdg-open");   // the package's editor is missing
  EXPECT_EQ(PostFindDncProgram(&reader), "");
  // Empty files are enough, as the lookups only need the paths to exist.
  std::ofstream(install + "Program/xdncedit") << "";
  std::ofstream(install + "Program/XpertDNC32") << "";
  PostFindGCodeEditor(&reader, &editor);
  EXPECT_EQ(editor, install + "Program/xdncedit");
  EXPECT_EQ(PostFindDncProgram(&reader), install + "Program/XpertDNC32");
  // Without the value the editor is left alone and there is no DNC program.
  wxStringInputStream empty{wxString()};
  RegistryReader none(empty);
  editor = "old";
  PostFindGCodeEditor(&none, &editor);
  EXPECT_EQ(editor, "old");
  EXPECT_EQ(PostFindDncProgram(&none), "");
}

}  // namespace

namespace {

// Lives outside the test because the assert handler is a plain function and can't carry state of
// its own.
int assertsSeen = 0;
void countAssert(const wxString &, int, const wxString &, const wxString &, const wxString &) { ++assertsSeen; }

TEST(RegistryReader, MalformedLinesAreSkippedWithoutAssertionsOrMessages) {
  const wxAssertHandler_t previous = wxSetAssertHandler(countAssert);
  assertsSeen = 0;
  {
    // Covers an entry without a name, a repeated group, a subgroup, an unclosed bracket and a line
    // without an equals sign. The key stands under the third [A], so reading it shows that the
    // repeats lead back to one group.
    wxStringInputStream stream{wxString::FromUTF8("[A]\n=no name\n[A]\n[A/B]\n[A]\nkey=1,text\n[\ngarbage\n")};
    RegistryReader reader(stream);
    std::string out;
    EXPECT_EQ(reader.ReadString("A", "key", &out), 1);
    EXPECT_EQ(out, "text");
  }
  EXPECT_EQ(assertsSeen, 0);
  // The call returns the handler it replaces, so it restores the earlier one and also proves that
  // countAssert was still installed. Had the reader left another handler behind, a count of zero
  // would mean little.
  EXPECT_EQ(wxSetAssertHandler(previous), countAssert);   // the handler was put back
}

}  // namespace
