/*
 * Checks the decisions made around opening, importing and saving a part: which loader an extension
 * selects, which dialog filter is offered next, how paths are taken apart and how imported objects
 * are sorted into layers. The command code reported with a loader is also the input that picks the
 * open dialog's filter, so the two tables have to agree. The layer tests build the arrays an
 * importer would deliver and let the function under test add layers to them. Nothing is read from
 * disk, as paths and extensions are handled as plain text.
 */
#include "app/DocFiles.h"

#include "core/array.h"
#include "import/ImportedAttributes.h"
#include "model/CLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DocDispatch, EveryExtensionFormGoesToItsLoaderAndOthersToNone) {
  const struct {
    const char *extension;
    int loader;
    int code;
  } cases[] = {
      {".sdp", DOC_LOAD_NATIVE, 57601}, {".SDP", DOC_LOAD_NATIVE, 57601}, {".igs", DOC_LOAD_IGES, 32904},
      {".IGS", DOC_LOAD_IGES, 32904},   {".stp", DOC_LOAD_STEP, 32913},   {".STP", DOC_LOAD_STEP, 32913},
      {".vda", DOC_LOAD_VDA, 31237},    {".VDA", DOC_LOAD_VDA, 31237},    {".stl", DOC_LOAD_STL, 32791},
      {".sla", DOC_LOAD_STL, 32791},    {".STL", DOC_LOAD_STL, 32791},    {".SLA", DOC_LOAD_STL, 32791},
      {".raw", DOC_LOAD_RAW, 31238},    {".RAW", DOC_LOAD_RAW, 31238},    {".3dm", DOC_LOAD_3DM, 31240},
      {".3DM", DOC_LOAD_3DM, 31240},    {".dxf", DOC_LOAD_DXF_DWG, 62166}, {".DXF", DOC_LOAD_DXF_DWG, 62166},
      {".dwg", DOC_LOAD_DXF_DWG, 62166}, {".DWG", DOC_LOAD_DXF_DWG, 62166}, {".wrl", DOC_LOAD_VRML, 62167},
      {".WRL", DOC_LOAD_VRML, 62167},
      // Mixed case and unknown extensions take no loader.
      {".Igs", DOC_LOAD_NONE, -1},      {".Sdp", DOC_LOAD_NONE, -1},      {".sTl", DOC_LOAD_NONE, -1},
      {".txt", DOC_LOAD_NONE, -1},      {"", DOC_LOAD_NONE, -1},          {"sdp", DOC_LOAD_NONE, -1},
  };
  for (const auto &c : cases) {
    // Starts at -1 on every pass, so the rows without a loader also prove that the code is left
    // untouched.
    int code = -1;
    EXPECT_EQ(DocLoaderOfExtension(c.extension, false, &code), c.loader) << c.extension;
    EXPECT_EQ(code, c.code) << c.extension;
  }
  int code = -1;
  EXPECT_EQ(DocLoaderOfExtension(".3dm", true, &code), DOC_LOAD_3DM_MESHES) << "the mesh filter";
  EXPECT_EQ(code, 31242);
  EXPECT_EQ(DocLoaderOfExtension(".igs", true, &code), DOC_LOAD_IGES) << "the mesh filter names 3DM files only";
}

TEST(DocDispatch, OpenDialogFilterFollowsTheLastPartCommand) {
  const struct {
    int code, filter;
  } cases[] = {{57601, 1}, {32791, 2}, {31240, 3}, {31242, 4}, {62166, 5}, {62167, 6},
               {31238, 7}, {32904, 8}, {32913, 9}, {31237, 11}, {12345, 11}};
  // Taken with the loader table, a .igs file gives code 32904 and so filter 8. The VDA code 31237
  // has no filter of its own and gets 11, the same as the unknown 12345.
  for (const auto &c : cases) EXPECT_EQ(DocOpenFilterIndex(c.code), c.filter) << c.code;
  const std::string filter = DocOpenFilter();
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(filter.rfind("Spindara Part Files (*.sdp) | *.sdp|Streo-Lithography Files", 0), 0u);
  EXPECT_NE(filter.find("All Part Files (*.*) | *.sdp;*.sla;*.stl;*.3dm;*.dxf;*.dwg;*.wrl;*.raw;*.igs;*.stp;||"),
            std::string::npos);
}

TEST(DocPaths, PartsOfAPathAndTheSaveQuestionName) {
  // Only a dot in the last path component counts: the one in the folder b.c must not turn
  // "/a/b.c/part" into a file with an extension.
  EXPECT_EQ(DocPathExtension("/a/b.c/part.IGS"), ".IGS");
  EXPECT_EQ(DocPathExtension("/a/b.c/part"), "");
  EXPECT_EQ(DocPathFolder("/a/b/part.sdp"), "/a/b/");
  EXPECT_EQ(DocPathFolder("C:\\parts\\p.sdp"), "C:\\parts\\");
  // Only the last extension is removed, so a dot inside the title stays.
  EXPECT_EQ(DocPathTitle("/a/b/part.x.sdp"), "part.x");

  const struct {
    const char *name, *path, *shown;
  } cases[] = {
      {"part", "/w/part.sdp", "/w/part.sdp"},
      {"part", "/w/part.igs", "/w/part.sdp"},
      {"part", "/w/part.SDP", "/w/part.sdp"},
      {"", "/w/part.igs", "/w/Untitled.sdp"},
      {"part", "", "Untitled.sdp"},
  };
  // The shown name is the folder of the path, the part name and always .sdp in lower case. An
  // empty name becomes "Untitled", and an empty path gives no folder.
  for (const auto &c : cases) EXPECT_EQ(DocSaveQuestionName(c.name, c.path, "Untitled"), c.shown) << c.path;
}

TEST(DocBatchValues, YesIsTheUpperCasedWordOnly) {
  const struct {
    const char *value;
    bool yes;
  } cases[] = {{"YES", true}, {"yes", true}, {"yEs", true}, {"Y", false}, {"YES ", false}, {"no", false}, {"", false}};
  // Case is ignored but blanks are not trimmed: "yEs" counts as yes and "YES " does not.
  for (const auto &c : cases) EXPECT_EQ(DocYes(c.value), c.yes) << '"' << c.value << '"';
}

// Attribute and layer arrays as an importer hands them.
struct ImportArrays {
  // The struct owns the three arrays and the records in them, including layers that the function
  // under test appends.
  PtrArray *curves = nullptr, *surfaces = nullptr, *layers = nullptr;
  ImportArrays() {
    arrayCreatePtr(10, 10, &curves);
    arrayCreatePtr(10, 10, &surfaces);
    arrayCreatePtr(10, 10, &layers);
  }
  ~ImportArrays() {
    for (PtrArray *a : {curves, surfaces}) {
      // The records go before the array that holds their pointers; afterwards they could no longer
      // be reached. Layers are another type and need their own free function.
      importedFreeAttributes(a);
      arrayFree(a);
    }
    importedFreeLayers(layers);
    arrayFree(layers);
  }
  void add(PtrArray *to, int level, const char *layerName = "") {
    // The braces zero the whole record, so fields a test does not set have a known value. The
    // array takes over the pointer.
    auto *r = new ImportedObjectAttributes{};
    r->layerIndex = level;
    importedCopyName(r->layerName, layerName);
    arrayAppendPtr(r, to);
  }
  void addLayer(const char *name) {
    auto *l = new ImportedLayer{};
    importedCopyName(l->name, name);
    arrayAppendPtr(l, layers);
  }
  std::vector<std::string> layerNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < layers->count; ++i) names.push_back(static_cast<ImportedLayer *>(layers->data[i])->name);
    return names;
  }
};

TEST(LevelLayers, EachLevelGetsOneLayerInOrderOfFirstUse) {
  ImportArrays a;
  for (int level : {3, 3, 10, 3}) a.add(a.curves, level);
  a.add(a.surfaces, 10);
  a.add(a.surfaces, 7);
  // The last argument chooses grouping by level number. The curves are walked first and give 3 and
  // 10, then the surfaces repeat 10 and add 7. "Default" is put in front, which makes four layers
  // for six objects.
  DocCreateLevelLayers(a.curves, a.surfaces, a.layers, 0x00FF0000u, "Default", true);
  EXPECT_EQ(a.layerNames(), (std::vector<std::string>{"Default", "Level (3)", "Level (10)", "Level (7)"}));
  // Entry 2 is the third curve, the one with level 10; in this form the new layer name is written
  // back to the object.
  EXPECT_STREQ(static_cast<ImportedObjectAttributes *>(a.curves->data[2])->layerName, "Level (10)");
  const auto *made = static_cast<ImportedLayer *>(a.layers->data[1]);
  EXPECT_EQ(made->red, 0);
  EXPECT_EQ(made->blue, 0xFF) << "the colour is a COLORREF: blue in the third byte";
  EXPECT_EQ(made->visible, 1);
}

TEST(LevelLayers, ListNamesMatchCaseAndBlanksIgnored) {
  ImportArrays a;
  a.addLayer("Level (3)");
  a.add(a.curves, 0, "  level (3) ");
  a.add(a.curves, 0, "LEVEL (3)");
  a.add(a.curves, 0, "Walls");
  a.add(a.surfaces, 0, "walls ");
  // With false the objects are grouped by layer name. The first two curves match the existing
  // "Level (3)", "Default" is missing and gets appended, and "Walls" is added once, in the
  // spelling met first.
  DocCreateLevelLayers(a.curves, a.surfaces, a.layers, 0, "Default", false);
  EXPECT_EQ(a.layerNames(), (std::vector<std::string>{"Level (3)", "Default", "Walls"}));
  EXPECT_STREQ(static_cast<ImportedObjectAttributes *>(a.curves->data[0])->layerName, "  level (3) ")
      << "the list form keeps the reader's names";
  // The keys agree with the layer list's own comparison.
  for (const char *name : {"  level (3) ", "LEVEL (3)", "Level (3)\t"}) {
    EXPECT_TRUE(CLayerList::NamesEqual(name, "Level (3)")) << name;
    // Two names that the layer list treats as equal must give the same key, or an import would
    // create a second layer for a name the list already has. The trailing tab shows that blanks
    // include more than spaces.
    EXPECT_EQ(DocLayerKey(name), DocLayerKey("Level (3)")) << name;
  }
}

TEST(LevelLayers, NullArraysAreSkipped) {
  PtrArray *layers = nullptr;
  arrayCreatePtr(4, 4, &layers);
  DocCreateLevelLayers(nullptr, nullptr, layers, 0, "Default", true);
  // The default layer is created even when there are no objects at all.
  EXPECT_EQ(layers->count, 1);
  // Without a layer array there is nowhere to add to, and the call has to return without touching
  // anything.
  DocCreateLevelLayers(nullptr, nullptr, nullptr, 0, "Default", true);
  importedFreeLayers(layers);
  arrayFree(layers);
}

}  // namespace
