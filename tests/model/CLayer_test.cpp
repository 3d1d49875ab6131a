/*
 * Checks the layer list: unique names, index and active bookkeeping, the binary section of a saved
 * file, merging and importing. The helpers turn a list into bytes and bytes into a vector of loose
 * layers, which Merge then moves into a list; a second set of helpers builds records by hand, so
 * the reader is also tested against bytes the writer did not produce. Layer 0 is the fixed point:
 * it cannot be removed, becomes active when the active layer goes, and receives the objects of
 * layers that are dropped.
 */
#include "model/CLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "import/ImportedAttributes.h"
#include "model_fakes.h"
#include "support/tmpfile.h"

namespace {

using modeltest::Document;

const uint8_t kGrey[3] = {128, 128, 128};

std::vector<std::string> layerNames(const CLayerList &list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i)->GetName());
  return names;
}

// Returns the bytes and passes the writer's result through the pointer, which must not be null
// because the lambda stores into it.
std::string sectionOf(const CLayerList &list, int *status) {
  return testsupport::bytesOf([&](FILE *f) {
    SafeWriter w;
    w.file = f;
    *status = list.Write(&w);
  });
}

int readSection(const std::string &bytes, LayerVector *out) {
  return testsupport::readFrom(bytes, [&](FILE *f) {
    BinReader r;
    // The reader is told how many bytes there are. This lets it refuse a count that the section
    // cannot hold, such as 0x7fffffff followed by one record.
    binReaderInit(&r, f, bytes.size());
    return CLayerList::Read(&r, out);
  });
}

// One record as the file holds it.
std::string record(const std::string &nameField, int active, int visible, uint8_t r, uint8_t g, uint8_t b, int value,
                   int imported, int selectable) {
  std::string out = nameField;
  // Brings the name to its fixed width, padding with NUL bytes or cutting what is too long. The
  // fields after it take 2 * 4 + 3 + 3 * 4 = 23 bytes.
  out.resize(kLayerNameField, '\0');
  const auto i32 = [&](int v) {
    // Low byte first, so 300 becomes 2C 01 00 00. The cast to unsigned keeps the shift well
    // defined for negative values: -1 gives four FF bytes.
    for (int k = 0; k < 4; ++k) out.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
  };
  i32(active);
  i32(visible);
  out += char(r);
  out += char(g);
  out += char(b);
  i32(value);
  i32(imported);
  i32(selectable);
  return out;
}

// The number that stands in front of the records, in the same byte order as their integers.
std::string count(int n) {
  std::string out;
  for (int k = 0; k < 4; ++k) out.push_back(char((uint32_t(n) >> (8 * k)) & 0xFF));
  return out;
}

TEST(Layers, NewListHasTheDefaultLayer) {
  CLayerList list;
  ASSERT_EQ(list.GetCount(), 1);
  LayerAttributes a{};
  ASSERT_TRUE(list.GetAttributes(0, &a));
  EXPECT_STREQ(a.name, "Default");
  EXPECT_TRUE(a.active);
  EXPECT_TRUE(a.visible);
  EXPECT_TRUE(a.selectable);
  EXPECT_FALSE(a.imported);
  EXPECT_EQ(a.value, 0);
  // Copied into ints so that a mismatch is printed as numbers and not as characters.
  EXPECT_EQ(std::vector<int>(a.color, a.color + 3), (std::vector<int>{250, 10, 10}));
  EXPECT_EQ(list.GetIndexField(0), 0);
  EXPECT_EQ(list.GetActive(), list.GetAt(0));
}

TEST(Layers, UniqueNamesOnAddAndRename) {
  CLayerList list;
  // Names are trimmed and compared without regard to case, but keep the case they were given:
  // "HOLES " meets "Holes" and becomes "HOLES(1)". A shared beginning is not a clash, so "Hole"
  // and "Def" stay. A number in the given name is plain text, hence "Holes(1)(1)".
  struct Case {
    const char *given;
    const char *stored;
  } cases[] = {
      {"Default", "Default(1)"}, {"  Holes\t", "Holes"},  {"default", "default(2)"},
      {"HOLES ", "HOLES(1)"},    {"Hole", "Hole"},        {"Def", "Def"},
      {"Holes(1)", "Holes(1)(1)"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(list.Add(c.given, false, true, kGrey, 0, true, false));
    EXPECT_EQ(std::string(list.GetAt(list.GetCount() - 1)->GetName()), c.stored) << c.given;
    EXPECT_EQ(list.GetIndexField(list.GetCount() - 1), list.GetCount() - 1);
  }
  EXPECT_EQ(list.GetActiveIndex(), 0);
  // A layer counts itself when renamed.
  list.Rename(5, " Def ");
  EXPECT_STREQ(list.GetAt(5)->GetName(), "Def(1)");
  list.Rename(5, "Pins");
  EXPECT_STREQ(list.GetAt(5)->GetName(), "Pins");
  // An index outside the list changes nothing, as the failed search for the name below confirms.
  list.Rename(99, "Nothing");
  // The search trims and ignores case like the name check does, so it finds "HOLES(1)", the fourth
  // layer added.
  EXPECT_EQ(list.FindByName(" holes(1) ", nullptr), 4);
  EXPECT_EQ(list.FindByName("Nothing", nullptr), -1);
  // A new active layer is the only active one.
  ASSERT_TRUE(list.Add("Top", true, true, kGrey, 0, true, false));
  EXPECT_EQ(list.GetActiveIndex(), list.GetCount() - 1);
  EXPECT_FALSE(list.GetAt(0)->IsActive());
}

TEST(Layers, LongNamesAreCutOnACharacterBoundary) {
  const std::string ascii(200, 'a');
  // The two-byte character occupies bytes 128 and 129. Cutting at 128 would leave half of it, so
  // the whole character is dropped and 127 bytes remain.
  const std::string accented = std::string(127, 'b') + "\xc3\xa9" + "tail";   // é across the limit
  CLayerList list;
  list.Add(ascii.c_str(), false, true, kGrey, 0, true, false);
  list.Add(accented.c_str(), false, true, kGrey, 0, true, false);
  EXPECT_EQ(std::string(list.GetAt(1)->GetName()), std::string(128, 'a'));
  EXPECT_EQ(std::string(list.GetAt(2)->GetName()), std::string(127, 'b'));
  // A second layer of the long name keeps its bracketed tail inside the field.
  list.Add(ascii.c_str(), false, true, kGrey, 0, true, false);
  // The number counts towards the limit of 128 bytes: the name gives up three of them for "(1)",
  // which leaves 125.
  EXPECT_EQ(std::string(list.GetAt(3)->GetName()), std::string(125, 'a') + "(1)");
  list.Add(accented.c_str(), false, true, kGrey, 0, true, false);
  EXPECT_EQ(std::string(list.GetAt(4)->GetName()), std::string(125, 'b') + "(1)");
}

TEST(Layers, RemoveAndInsert) {
  CLayerList list;
  list.Add("A", false, true, kGrey, 0, true, false);
  list.Add("B", true, true, kGrey, 0, true, false);
  list.Add("C", false, true, kGrey, 0, true, false);
  // Layer 0 stays where it is, and positions outside the list are refused; both give null and
  // leave the count at 4.
  EXPECT_EQ(list.RemoveAt(0), nullptr);
  EXPECT_EQ(list.RemoveAt(4), nullptr);
  EXPECT_EQ(list.RemoveAt(-1), nullptr);
  EXPECT_EQ(list.GetCount(), 4);
  // The removed layer belongs to the caller from here on, so it is held by a smart pointer until
  // release hands it back to the list.
  std::unique_ptr<CLayer> b(list.RemoveAt(2));
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->GetName(), "B");
  EXPECT_EQ(list.GetActiveIndex(), 0);   // the active layer went: layer 0 takes over
  EXPECT_TRUE(list.InsertAt(b.release(), 1));
  EXPECT_EQ(layerNames(list), (std::vector<std::string>{"Default", "B", "A", "C"}));
  auto *d = new CLayer("D", false, true, kGrey, 0, true, false);
  // A position outside the list returns false, yet the layer is appended at the end and owned by
  // the list. The caller must not delete it on false.
  EXPECT_FALSE(list.InsertAt(d, 9));
  EXPECT_EQ(list.GetAt(4), d);
  list.SetActive(4);
  EXPECT_TRUE(list.Remove(d));
  EXPECT_EQ(list.GetActiveIndex(), 0);
  // The first Remove gave the layer back to the test, so a second one finds nothing and the test
  // deletes it.
  EXPECT_FALSE(list.Remove(d));
  delete d;
  // Index fields do not follow the positions. B was added third and still carries 2 after being
  // reinserted at position 1, and C carries 3, so the exchange gives 3 and 2 rather than 3 and 1.
  list.SwapIndexFields(1, 3);
  EXPECT_EQ(list.GetIndexField(1), 3);
  EXPECT_EQ(list.GetIndexField(3), 2);
}

TEST(Layers, RecordsRoundTrip) {
  CLayerList list;
  const uint8_t rgb[3] = {1, 2, 3};
  list.Add("Visible and chosen", false, true, rgb, 7, true, true);
  // Covers what the first layer does not: a name that gets cut, a negative value, and flags the
  // other way round.
  list.Add(std::string(140, 'x').c_str(), true, false, rgb, -4, false, false);
  int status = -1;
  const std::string bytes = sectionOf(list, &status);
  ASSERT_EQ(status, 0);
  // Four bytes of count and three records, since the default layer is written too.
  ASSERT_EQ(bytes.size(), 4u + 3u * kLayerRecordBytes);
  LayerVector read;
  ASSERT_EQ(readSection(bytes, &read), 0);
  ASSERT_EQ(read.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    LayerAttributes want{}, got{};
    list.GetAttributes(i, &want);
    ASSERT_TRUE(read[size_t(i)]->GetAttributes(&got));
    EXPECT_STREQ(got.name, want.name);
    EXPECT_EQ(got.active, want.active);
    EXPECT_EQ(got.visible, want.visible);
    EXPECT_EQ(got.selectable, want.selectable);
    EXPECT_EQ(got.imported, want.imported);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(0, std::memcmp(got.color, want.color, 3));
    // A layer that has been read belongs to no list yet and carries -1 until one takes it in.
    EXPECT_EQ(read[size_t(i)]->m_index, -1);
  }
  // The second save is byte for byte the first.
  CLayerList again;
  // Replacing drops the default layer that the new list starts with; otherwise the second section
  // would hold four records.
  again.Merge(true, &read);
  EXPECT_EQ(sectionOf(again, &status), bytes);
}

TEST(Layers, DamagedAndHostileSections) {
  const std::string good = record("Good", 1, 1, 1, 2, 3, 0, 0, 1);
  // Reading is all or nothing: when the second of two records is cut short, the good first one is
  // not delivered either. A count of 0 is valid, and bytes behind the last counted record do not
  // matter. The short count needs its explicit length of 2 because it contains a NUL.
  struct Case {
    const char *name;
    std::string bytes;
    int status;
    size_t layers;
  } cases[] = {
      {"no count", "", -18, 0},
      {"short count", std::string("\x01\x00", 2), -18, 0},
      {"count of 0", count(0), 0, 0},
      {"negative count", count(-1) + good, -18, 0},
      {"count beyond the bytes", count(0x7fffffff) + good, -18, 0},
      {"last record short", count(2) + good + good.substr(0, 151), -18, 0},
      {"one good record", count(1) + good, 0, 1},
      {"trailing bytes ignored", count(1) + good + "zz", 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LayerVector read;
    EXPECT_EQ(readSection(c.bytes, &read), c.status);
    EXPECT_EQ(read.size(), c.layers);
  }
}

TEST(Layers, ReaderTakesAtMostTheNameField) {
  // No NUL in the whole field, and a two-byte character across the 128-byte limit; flags other
  // than 0 and 1 read as true.
  const std::string field = std::string(127, 'n') + "\xc3\xa9";
  LayerVector read;
  // The flags 5, -2, 77 and 2 collapse to true, while the 3 is an ordinary number and must come
  // back unchanged.
  ASSERT_EQ(readSection(count(1) + record(field, 5, -2, 9, 9, 9, 3, 77, 2), &read), 0);
  ASSERT_EQ(read.size(), 1u);
  LayerAttributes a{};
  read[0]->GetAttributes(&a);
  EXPECT_EQ(std::string(a.name), std::string(127, 'n'));
  EXPECT_TRUE(a.active && a.visible && a.imported && a.selectable);
  EXPECT_EQ(a.value, 3);
  // Bytes after the name's NUL carry nothing.
  std::string junk = "Short";
  junk += '\0';
  junk += std::string(100, '\x7f');
  // The vector still holds the layer from the first read; the new result takes its place, so
  // element 0 is the new one.
  ASSERT_EQ(readSection(count(1) + record(junk, 0, 1, 0, 0, 0, 0, 0, 1), &read), 0);
  EXPECT_STREQ(read[0]->GetName(), "Short");
}

TEST(Layers, WriterReportsAFailedWrite) {
  CLayerList list;
  FILE *f = std::tmpfile();
  // The device is opened for reading, so writing through this stream fails without needing a full
  // disk. The writer reports -17, where the reader uses -18.
  FILE *readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  SafeWriter w;
  w.file = readOnly;
  EXPECT_EQ(list.Write(&w), -17);
  std::fclose(readOnly);
  std::fclose(f);
}

TEST(Layers, MergeWithoutReplaceAppendsInactiveUniqueLayers) {
  CLayerList list;
  list.Add("Top", false, true, kGrey, 0, true, false);
  CLayerList file;
  // Active in its own file, to show that appending clears the flag and the document's active layer
  // stays as it was.
  file.Add("Top", true, true, kGrey, 0, true, false);
  int status = -1;
  LayerVector read;
  ASSERT_EQ(readSection(sectionOf(file, &status), &read), 0);
  ASSERT_EQ(list.Merge(false, &read), 0);
  EXPECT_EQ(layerNames(list), (std::vector<std::string>{"Default", "Top", "Default(1)", "Top(1)"}));
  EXPECT_EQ(list.GetActiveIndex(), 0);
  for (int i = 1; i < list.GetCount(); ++i) EXPECT_FALSE(list.GetAt(i)->IsActive());
  // Nothing read: nothing happens.
  LayerVector none;
  ASSERT_EQ(readSection(count(0), &none), 0);
  EXPECT_EQ(list.Merge(false, &none), 0);
  // With nothing to put in their place, the existing layers are kept even though replacing is
  // asked for.
  EXPECT_EQ(list.Merge(true, nullptr), 0);
  EXPECT_EQ(list.GetCount(), 4);
}

// Replacing frees the document's layers: every object that pointed at one (trashed ones too)
// is on the new layer 0 afterwards, never on a freed record.
TEST(Layers, MergeWithReplaceMovesObjectsOfFreedLayers) {
  Document doc;
  doc.layers.Add("Old", true, true, kGrey, 0, true, false);
  // New objects go to the active layer, so the order of these calls decides the owners: this curve
  // lands on "Old", the next curve and the surface on the default layer.
  MCurve *onOld = doc.addLine(0, 0, 1, 0);
  doc.layers.SetActive(0);
  MCurve *onDefault = doc.addLine(0, 1, 1, 1);
  MSurface *surface = doc.addTriangle(0, 0, 0);
  ObjectList curves, surfaces;
  // Trashed before the merge, because an object in the trash still points at its layer and can be
  // restored later.
  doc.db.TrashObjects({onOld}, true, &curves, &surfaces);

  CLayerList file;
  file.Add("First", false, true, kGrey, 0, true, false);
  file.Add("First", false, false, kGrey, 0, true, false);
  // Leaves the file without an active layer, so the merge has to choose one itself.
  file.SetActive(-1);
  int status = -1;
  LayerVector read;
  ASSERT_EQ(readSection(sectionOf(file, &status), &read), 0);
  ASSERT_EQ(doc.layers.Merge(true, &read), 0);
  EXPECT_EQ(layerNames(doc.layers), (std::vector<std::string>{"Default", "First", "First(1)"}));
  CLayer *zero = doc.layers.GetAt(0);
  EXPECT_EQ(doc.layers.GetActiveIndex(), 0);   // none of them active: the first becomes active
  for (MGraphic *g : {static_cast<MGraphic *>(onOld), static_cast<MGraphic *>(onDefault),
                      static_cast<MGraphic *>(surface)}) {
    EXPECT_EQ(g->m_pLayer, zero);
  }
  // Brings the curve back after its old layer has been freed. It must count among the three
  // objects on layer 0: two curves and the surface.
  doc.db.RestoreObjects({onOld});
  EXPECT_EQ(onOld->m_pLayer, zero);
  EXPECT_EQ(doc.layers.CountObjects(zero), 3);
}

TEST(Layers, RemoveEmptyLayersKeepsLayersWithObjects) {
  Document doc;
  doc.layers.Add("Used", true, true, kGrey, 0, true, false);
  doc.addLine(0, 0, 1, 0);
  doc.layers.Add("Empty", true, true, kGrey, 0, true, false);
  doc.layers.Add("Trashed only", true, true, kGrey, 0, true, false);
  MCurve *gone = doc.addLine(0, 1, 1, 1);
  ObjectList curves, surfaces;
  // A layer counts as empty when all its objects are in the trash. It is removed, and the curve is
  // moved to layer 0 so that its layer pointer stays valid.
  doc.db.TrashObjects({gone}, true, &curves, &surfaces);
  doc.layers.RemoveEmptyLayers();
  // The default layer has no live objects of its own and is kept nevertheless.
  EXPECT_EQ(layerNames(doc.layers), (std::vector<std::string>{"Default", "Used"}));
  EXPECT_EQ(doc.layers.GetActiveIndex(), 0);
  EXPECT_EQ(gone->m_pLayer, doc.layers.GetAt(0));
}

// An imported layer whose name matches, after trimming and ignoring case, updates the existing
// one; one without a match is created and handed back, not inserted.
TEST(Layers, ImportedLayersUpdateOrAdd) {
  CLayerList list;
  list.Add("Walls", true, true, kGrey, 5, false, false);
  ImportedLayer in[3]{};
  importedCopyName(in[0].name, " walls ");
  in[0].red = 10;
  in[0].visible = 1;
  importedCopyName(in[1].name, "DEFAULT");
  in[1].visible = 0;
  importedCopyName(in[2].name, "Doors");
  in[2].blue = 200;
  // Stricter than the file reader, which takes a flag of 2 as true.
  in[2].visible = 2;   // only 1 means visible
  LayerVector added;
  ASSERT_EQ(list.AddImportedLayers(in, 3, &added), 0);
  ASSERT_EQ(added.size(), 1u);
  LayerAttributes a{};
  added[0]->GetAttributes(&a);
  EXPECT_STREQ(a.name, "Doors");
  EXPECT_FALSE(a.active);
  EXPECT_FALSE(a.visible);
  EXPECT_TRUE(a.imported && a.selectable);
  EXPECT_EQ(a.color[2], 200);
  list.GetAttributes(1, &a);
  // An update stores the imported name as it came, spaces included, and also resets the value from
  // 5 to 0 and makes the layer selectable.
  EXPECT_STREQ(a.name, " walls ");
  EXPECT_FALSE(a.active);
  EXPECT_TRUE(a.visible && a.selectable && a.imported);
  EXPECT_EQ(a.value, 0);
  EXPECT_EQ(a.color[0], 10);
  list.GetAttributes(0, &a);
  EXPECT_TRUE(a.active);   // layer 0 stays active
  EXPECT_FALSE(a.visible);
  // The new layer enters the list here, which brings the count from 2 to 3.
  list.Merge(false, &added);
  EXPECT_EQ(list.GetCount(), 3);
}

}  // namespace
