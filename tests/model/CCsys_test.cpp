// Coordinate systems: the standard entries and their order, unique names, removal, the section's
// records and the two merges.

#include "model/CCsys.h"

#include <gtest/gtest.h>

#include "model_fakes.h"
#include "support/part_bytes.h"

namespace {

const uint8_t kBlue[3] = {0, 0, 255};
// Twelve numbers: the origin (5, 6, 7), then the X, Y and Z axes. X is world Z, Y is world X and Z
// is world Y, so the frame is right-handed and any mix-up of axes shows.
const double kShifted[12] = {5, 6, 7, 0, 0, 1, 1, 0, 0, 0, 1, 0};

std::vector<std::string> namesOf(const CCsysList &list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetName(i));
  return names;
}

// Stands in for the entries read from a file. All share the shifted frame, so an entry taken from
// here can be told from a standard one made with the identity frame.
CsysVector entriesNamed(const std::vector<std::string> &names) {
  CsysVector read;
  for (const auto &name : names) read.push_back(std::make_unique<CCsys>(name.c_str(), true, kBlue, false, kShifted));
  return read;
}

TEST(Csys, NewListHoldsMachineThenWorld) {
  CCsysList list(kBlue);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"MCS", "WCS"}));
  EXPECT_EQ(list.GetMcsIndex(), 0);
  uint8_t rgb[3];
  ASSERT_TRUE(list.GetColor(1, rgb));
  // The world entry takes the colour given to the constructor, while the machine entry has a green
  // component that kBlue lacks.
  EXPECT_EQ(rgb[2], 255);
  ASSERT_TRUE(list.GetColor(0, rgb));
  EXPECT_EQ(rgb[1], 255);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(list.GetFrame(0)[i], kCsysIdentity[size_t(i)]);
  EXPECT_EQ(list.GetFrame(2), nullptr);
}

TEST(Csys, UniqueNames) {
  CCsysList list(kBlue);
  const struct {
    const char *add;
    const char *expected;
  } cases[] = {
      {"WCS", "WCS(1)"}, {"Part", "Part"}, {"Part", "Part(1)"}, {"part", "part(2)"}, {"  Part  ", "Part(3)"},
      {"A(x)", "A(x)"},  {"A", "A(1)"},    {"AB", "AB"},        {"a", "a(2)"},
  };
  // The cases share one list and build on each other. The suffix fits a count of entries with the
  // same base name, ignoring case, outer blanks and a suffix in parentheses: "part" finds Part and
  // Part(1) and becomes part(2). "A(x)" counts for "A", but "AB" is a different name.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.add);
    ASSERT_TRUE(list.Add(c.add, true, kBlue, false, kShifted));
    EXPECT_EQ(list.GetName(0), c.expected);
  }
  // New entries go in front, so the machine entry moves back with each one and its index has to be
  // asked for again.
  EXPECT_EQ(list.GetName(list.GetMcsIndex()), "MCS");
  list.Rename(0, "a");
  EXPECT_EQ(list.GetName(0), "a(3)") << "the entry itself counts";
}

TEST(Csys, StandardEntriesCannotBeRemoved) {
  modeltest::FakeModelHost host;
  CCsysList list(kBlue);
  list.Add("Mine", true, kBlue, false, kShifted);
  // With "Mine" in front, 1 and 2 are the machine and world entries. Each refusal shows one
  // message box and sends no hint; the single hint below comes from removing "Mine".
  list.Remove(1);
  list.Remove(2);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Mine", "MCS", "WCS"}));
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[0].text, "Cannot delete the World Coordinate System!");
  list.Remove(0);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"MCS", "WCS"}));
  EXPECT_EQ(host.hints, std::vector<int>{0});
  list.Remove(7);   // names nothing
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(Csys, SectionRoundTripAndDamage) {
  CCsysList list(kBlue);
  // The name is longer than the record can hold, so it comes back cut to 128 characters. The flags
  // differ from each other, so swapping them would show.
  list.Add(std::string(140, 'n').c_str(), false, kBlue, true, kShifted);
  const std::string bytes = testsupport::writtenBy([&](SafeWriter *w) { EXPECT_EQ(list.Write(w), 0); });
  // A section is a four-byte count followed by records of fixed size, here the added entry and the
  // two standard ones.
  ASSERT_EQ(bytes.size(), 4u + 3 * kCsysRecordBytes);
  CsysVector read;
  ASSERT_EQ(testsupport::readBytes(bytes, [&](BinReader *r) { return CCsysList::Read(r, &read); }), 0);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]->GetName(), std::string(128, 'n'));
  EXPECT_FALSE(read[0]->m_visible);
  EXPECT_TRUE(read[0]->m_reserved);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(read[0]->GetFrame()[i], kShifted[i]);
  EXPECT_EQ(read[2]->GetName(), "WCS");

  const struct {
    const char *name;
    std::string bytes;
    int status;
    size_t count;
  } cases[] = {
      {"count 0 gives no list", testsupport::Bytes().i32(0).b, 0, 0},
      {"count beyond the bytes", testsupport::Bytes().i32(1 << 30).b + bytes.substr(4), -18, 0},
      {"negative count", testsupport::Bytes().i32(-1).b, -18, 0},
      {"last record short", bytes.substr(0, bytes.size() - 1), -18, 0},
      {"frame not a number", bytes.substr(0, bytes.size() - 8) + testsupport::Bytes().f64(NAN).b, -18, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with an entry in it, so an empty result shows that Read discards the old content on
    // failure as well as for a count of 0.
    CsysVector out = entriesNamed({"stale"});
    EXPECT_EQ(testsupport::readBytes(c.bytes, [&](BinReader *r) { return CCsysList::Read(r, &out); }), c.status);
    EXPECT_EQ(out.size(), c.count);
  }
}

TEST(Csys, MergeKeepsMachineAndWorldLast) {
  const struct {
    const char *name;
    bool replace;
    std::vector<std::string> file;
    std::vector<std::string> expected;
  } cases[] = {
      {"append drops the file's standard entries", false, {"Own", "MCS", "WCS"}, {"Own", "Mine", "MCS", "WCS"}},
      {"append renames a taken name", false, {"Mine", "mcs"}, {"mcs(1)", "Mine(1)", "Mine", "MCS", "WCS"}},
      {"replace takes the file in file order", true, {"B", "A", "MCS", "WCS"}, {"B", "A", "MCS", "WCS"}},
      {"replace moves the standard entries last", true, {"MCS", "B", "WCS", "A"}, {"B", "A", "MCS", "WCS"}},
      {"replace makes missing standard entries", true, {"B", "A"}, {"B", "A", "MCS", "WCS"}},
      {"replace renames duplicates", true, {"B", "b", "WCS", "WCS", "MCS"}, {"B", "b(1)", "WCS(1)", "MCS", "WCS"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CCsysList list(kBlue);
    list.Add("Mine", true, kBlue, false, kShifted);
    CsysVector read = entriesNamed(c.file);
    // Appending puts each file entry in front in turn, so "Mine", "mcs" ends up reversed.
    // Replacing keeps file order and moves the standard entries to the end. Only the exact names
    // are standard: "mcs" is an ordinary entry, renamed because the comparison ignores case. Of
    // two WCS entries, one becomes the standard entry and the other is kept as WCS(1).
    ASSERT_EQ(list.Merge(c.replace, &read), 0);
    // Merge takes the entries over, so the caller's vector must be left empty.
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(namesOf(list), c.expected);
    EXPECT_EQ(list.GetName(list.GetMcsIndex()), "MCS");
  }
  // A file without standard entries: the machine frame is the identity again.
  CCsysList list(kBlue);
  CsysVector read = entriesNamed({"Only"});
  list.Merge(true, &read);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(list.GetFrame(list.GetMcsIndex())[i], kCsysIdentity[size_t(i)]);
  CsysVector none;
  list.Merge(true, &none);
  // Replacing with an empty file leaves the list as it was: "Only" and the two standard entries.
  EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace

namespace {

// Records what the manager's two actions ask of the document and the view.
struct FrameHost : modeltest::FakeModelHost {
  std::vector<double> planeFrame;
  // Starts at a value other than 0, so that a call to show the grid can be told from no call at
  // all.
  int hideGrid = -1;
  Point3 target{}, up{}, sight{};
  void setConstructionPlaneFrame(const double frame[12]) override { planeFrame.assign(frame, frame + 12); }
  void setHideGrid(int hide) override { hideGrid = hide; }
  void setViewToFrame(const Point3 &t, const Point3 &u, const Point3 &s) override {
    target = t;
    up = u;
    sight = s;
  }
};

TEST(Csys, AlignWithCPlaneAndSetViewToCsys) {
  FrameHost host;
  CCsysList list(kBlue);
  // Added hidden, so the visibility checked after aligning must come from AlignWithCPlane.
  ASSERT_TRUE(list.Add("Fixture", false, kBlue, false, kShifted));
  const int fixture = 0;
  ASSERT_EQ(list.GetName(fixture), "Fixture");
  list.AlignWithCPlane(fixture);
  EXPECT_TRUE(list.IsVisible(fixture)) << "the aligned entry is shown";
  EXPECT_EQ(host.hideGrid, 0);
  EXPECT_EQ(host.planeFrame, std::vector<double>(kShifted, kShifted + 12));
  EXPECT_EQ(host.hints, std::vector<int>{0});

  list.SetViewToCsys(fixture);
  EXPECT_EQ(host.target.x, 5.0);
  EXPECT_EQ(host.target.z, 7.0);
  EXPECT_EQ(host.up.x, 1.0) << "the entry's Y axis is up";
  // The entry's Z axis is (0, 1, 0), and the view looks against it, along (0, -1, 0).
  EXPECT_EQ(host.sight.y, -1.0) << "looking down the entry's Z axis";

  list.AlignWithCPlane(7);
  list.SetViewToCsys(-1);
  // Indices past the end and below zero are both ignored. The count also shows that setting the
  // view, unlike aligning the plane, sent no hint.
  EXPECT_EQ(host.hints.size(), 1u) << "no entry, nothing done";
}

}  // namespace
