/*
 * Tables and string rules decide how a part file is opened, what name a save proposes and which
 * layers an import gets. The path functions share one split point, nameStart, so folder plus file
 * name gives back the path. An extension cut by DocPathExtension keeps its dot and so can be
 * looked up directly by DocLoaderOfExtension. Apart from the constant tables nothing is kept
 * between calls; only DocCreateLevelLayers changes data it is handed, and it compares names
 * through DocLayerKey.
 */
#include "app/DocFiles.h"

#include "core/array.h"
#include "import/ImportedAttributes.h"

#include <cctype>
#include <cstring>
#include <unordered_set>

namespace {

// One accepted spelling of an extension, dot included. The mesh loader has no row, because the
// extension alone cannot tell it from the plain ".3dm" loader.
struct ExtensionForm {
  const char *extension;
  int loader;
  int code;
};

// In the order the dispatch compares them.
const ExtensionForm kForms[] = {
    {".sdp", DOC_LOAD_NATIVE, DOC_CODE_NATIVE},  {".SDP", DOC_LOAD_NATIVE, DOC_CODE_NATIVE},
    {".igs", DOC_LOAD_IGES, DOC_CODE_IGES},      {".IGS", DOC_LOAD_IGES, DOC_CODE_IGES},
    {".stp", DOC_LOAD_STEP, DOC_CODE_STEP},      {".STP", DOC_LOAD_STEP, DOC_CODE_STEP},
    {".vda", DOC_LOAD_VDA, DOC_CODE_VDA},        {".VDA", DOC_LOAD_VDA, DOC_CODE_VDA},
    {".stl", DOC_LOAD_STL, DOC_CODE_STL},        {".sla", DOC_LOAD_STL, DOC_CODE_STL},
    {".STL", DOC_LOAD_STL, DOC_CODE_STL},        {".SLA", DOC_LOAD_STL, DOC_CODE_STL},
    {".raw", DOC_LOAD_RAW, DOC_CODE_RAW},        {".RAW", DOC_LOAD_RAW, DOC_CODE_RAW},
    {".3dm", DOC_LOAD_3DM, DOC_CODE_3DM},        {".3DM", DOC_LOAD_3DM, DOC_CODE_3DM},
    {".dxf", DOC_LOAD_DXF_DWG, DOC_CODE_DXF_DWG}, {".DXF", DOC_LOAD_DXF_DWG, DOC_CODE_DXF_DWG},
    {".dwg", DOC_LOAD_DXF_DWG, DOC_CODE_DXF_DWG}, {".DWG", DOC_LOAD_DXF_DWG, DOC_CODE_DXF_DWG},
    {".wrl", DOC_LOAD_VRML, DOC_CODE_VRML},      {".WRL", DOC_LOAD_VRML, DOC_CODE_VRML},
};

// LastPartCommand codes and the filter each shows first.
const struct {
  // The filter is the one-based position in the string of DocOpenFilter, so both must change
  // together. DOC_CODE_VDA has no row and falls through to 11.
  int code;
  int filter;
} kFilterOfCode[] = {
    {DOC_CODE_NATIVE, 1},  {DOC_CODE_STL, 2},  {DOC_CODE_3DM, 3},  {DOC_CODE_3DM_MESHES, 4}, {DOC_CODE_DXF_DWG, 5},
    {DOC_CODE_VRML, 6},    {DOC_CODE_RAW, 7},  {DOC_CODE_IGES, 8}, {DOC_CODE_STEP, 9},
};

// Index of the first character after the last separator of either kind, 0 without one. For
// "C:\parts/a.stp" it is 9. A path ending in a separator gives its full length, which substr
// accepts and turns into an empty name.
size_t nameStart(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

int DocLoaderOfExtension(const std::string &extension, bool meshFilter, int *code) {
  for (const ExtensionForm &form : kForms) {
    if (extension != form.extension) continue;
    // The mesh filter matters for ".3dm" rows only; a ".stl" picked under it still goes to the STL
    // loader.
    if (form.loader == DOC_LOAD_3DM && meshFilter) {
      if (code) *code = DOC_CODE_3DM_MESHES;
      return DOC_LOAD_3DM_MESHES;
    }
    if (code) *code = form.code;
    return form.loader;
  }
  return DOC_LOAD_NONE;
}

std::string DocOpenFilter() {
  // The order of the pairs is fixed by kFilterOfCode and kDocMeshFilterIndex: the mesh entry has
  // to stay fourth. The tenth pattern is built from pieces, and the last two bars end the string.
  return std::string("Spindara Part Files (*.sdp) | *.sdp|") + "Streo-Lithography Files (*.sla;*.stl)|*.sla;*.stl|" +
         "Rhino Files (*.3dm)| *.3dm|" + "Rhino Mesh Files(*.3dm)| *.3dm|" +
         "AutoCAD Files (*.dxf;*.dwg)| *.dxf;*.dwg|" + "VRML Files(*.wrl)| *.wrl|" + "Raw Triangle Files (*.raw)| *.raw|" +
         "IGES Files (*.igs)| *.igs|" + "STEP Files (*.stp)| *.stp|" + "All Part Files (*.*) | *.sdp;" +
         "*.sla;*.stl;" + "*.3dm;" + "*.dxf;*.dwg;" + "*.wrl;" + "*.raw;" + "*.igs;" + "*.stp;" + "|" + "|";
}

int DocOpenFilterIndex(int lastPartCommand) {
  for (const auto &entry : kFilterOfCode) {
    if (entry.code == lastPartCommand) return entry.filter;
  }
  return kDocOpenFilterCount + 1;
}

std::string DocPathFileName(const std::string &path) { return path.substr(nameStart(path)); }

std::string DocPathFolder(const std::string &path) { return path.substr(0, nameStart(path)); }

std::string DocPathExtension(const std::string &path) {
  const std::string name = DocPathFileName(path);
  // The dot is looked for in the file name alone, so "v1.2/part" has no extension although its
  // folder contains a dot.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string DocPathTitle(const std::string &path) {
  const std::string name = DocPathFileName(path);
  const size_t dot = name.rfind('.');
  // Only the last dot counts: "part.v2.stp" gives "part.v2".
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string DocSaveQuestionName(const std::string &partName, const std::string &partPath,
                                const std::string &defaultName) {
  if (!partName.empty() && !partPath.empty()) {
    const std::string extension = DocPathExtension(partPath);
    if (extension == ".sdp") return partPath;
    // The comparison above is case-sensitive, so "A.SDP" also comes here and becomes "A.sdp".
    // Without an extension nothing is cut and ".sdp" is simply added.
    return partPath.substr(0, partPath.size() - extension.size()) + ".sdp";
  }
  return DocPathFolder(partPath) + defaultName + ".sdp";
}

bool DocYes(const std::string &value) {
  std::string upper = value;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "YES";
}

// A null name gives the empty key, the same as a name of blanks only. " Level (1) " and "LEVEL
// (1)" both give "LEVEL (1)".
std::string DocLayerKey(const char *name) {
  std::string s = name ? name : "";
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  s.erase(0, start);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void DocCreateLevelLayers(PtrArray *curveAttributes, PtrArray *surfaceAttributes, PtrArray *layers,
                          uint32_t colour, const char *defaultName, bool rename) {
  if (!layers) return;
  // A COLORREF holds red in its lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255.
  const uint8_t red = uint8_t(colour & 0xFF), green = uint8_t((colour >> 8) & 0xFF),
                blue = uint8_t((colour >> 16) & 0xFF);
  // Keys of the layers already present, so each attribute record needs one hash lookup instead of
  // a walk through the list.
  std::unordered_set<std::string> known;
  for (int i = 0; i < layers->count; ++i) {
    if (const auto *layer = static_cast<const ImportedLayer *>(layers->data[i])) known.insert(DocLayerKey(layer->name));
  }
  const auto append = [&](const char *name) {
    auto *layer = new ImportedLayer{};
    importedCopyName(layer->name, name);
    layer->red = red;
    layer->green = green;
    layer->blue = blue;
    layer->visible = 1;
    // Taken before the append, so the index equals the position the record is about to get.
    layer->index = layers->count;
    // On success the array holds the record; on failure it is freed here and its key stays
    // unknown, so a later record with that name tries again.
    if (arrayAppendPtr(layer, layers) != 0) {
      delete layer;
      return;
    }
    known.insert(DocLayerKey(layer->name));
  };
  append(defaultName ? defaultName : "Default");
  for (PtrArray *attributes : {curveAttributes, surfaceAttributes}) {
    if (!attributes) continue;
    // Renaming has to come before the loop, which reads the layer names it writes.
    if (rename) importedNameLevelLayers(attributes);
    for (int i = 0; i < attributes->count; ++i) {
      const auto *record = static_cast<const ImportedObjectAttributes *>(attributes->data[i]);
      if (record && known.count(DocLayerKey(record->layerName)) == 0) append(record->layerName);
    }
  }
}
