#pragma once
// The plain rules of the document's open and save: which loader takes a file by its extension,
// the Open dialog's filters, the names the save questions show, the yes values of the batch
// job, and the level layers of imported objects. No window library here.

#include <cstdint>
#include <string>

struct PtrArray;

// The loaders a file can go to.
enum DocLoader : int {
  DOC_LOAD_NONE = -1,
  DOC_LOAD_NATIVE = 0,
  DOC_LOAD_IGES,
  DOC_LOAD_STEP,
  DOC_LOAD_VDA,   // the IGES reader with the kind "vda"
  DOC_LOAD_STL,
  DOC_LOAD_RAW,
  DOC_LOAD_3DM,
  DOC_LOAD_3DM_MESHES,
  DOC_LOAD_DXF_DWG,
  DOC_LOAD_VRML,
};

// LastPartCommand codes of the formats.
enum : int {
  DOC_CODE_NATIVE = 57601,
  DOC_CODE_STL = 32791,
  DOC_CODE_3DM = 31240,
  DOC_CODE_3DM_MESHES = 31242,
  DOC_CODE_DXF_DWG = 62166,
  DOC_CODE_VRML = 62167,
  DOC_CODE_RAW = 31238,
  DOC_CODE_IGES = 32904,
  DOC_CODE_STEP = 32913,
  DOC_CODE_VDA = 31237,
};

// The Open dialog's filter "Rhino Mesh Files": a ".3dm" file chosen under it loads meshes only.
constexpr int kDocMeshFilterIndex = 4;
// Filters of the Open dialog (one-based); a code of no filter of its own names one beyond them.
constexpr int kDocOpenFilterCount = 10;

// The loader of an extension (with its dot), compared case-sensitively with the lower- and
// upper-case forms only (".Igs" takes none); *code gets the LastPartCommand code. DOC_LOAD_NONE,
// *code untouched, for any other extension. meshFilter: the Open dialog's mesh filter is chosen.
int DocLoaderOfExtension(const std::string &extension, bool meshFilter, int *code);

// The Open dialog's filter string ("|" between description and pattern, "||" at the end).
std::string DocOpenFilter();
// The one-based filter the Open dialog shows first for a LastPartCommand code; 11 for a code
// without a filter of its own.
int DocOpenFilterIndex(int lastPartCommand);

// Parts of a path ('/' or '\\' separate folders): the extension with its dot ("" for none), the
// folder with its trailing separator ("" for none), the file name, the name without extension.
std::string DocPathExtension(const std::string &path);
std::string DocPathFolder(const std::string &path);
std::string DocPathFileName(const std::string &path);
std::string DocPathTitle(const std::string &path);

// The file the "Save changes to %1?" question names: the part path with its extension made ".sdp"
// when the part has a name and a path; else the default name with ".sdp" in the path's folder.
std::string DocSaveQuestionName(const std::string &partName, const std::string &partPath,
                                const std::string &defaultName);

// A batch-job yes: the value upper-cased equals "YES".
bool DocYes(const std::string &value);

// The key under which layer names are equal (the layer list's NamesEqual: case and surrounding
// blanks ignored).
std::string DocLayerKey(const char *name);

// Level layers of an import: a "Default" layer record (named `defaultName`) is appended to
// `layers`, then, with rename, every attribute record gets "Level (n)" after its layer index,
// and every layer name not yet in `layers` gets one new record in the colour (a COLORREF), in
// order of first use, curves before surfaces. Null arrays are skipped. Linear in the records.
void DocCreateLevelLayers(PtrArray *curveAttributes, PtrArray *surfaceAttributes, PtrArray *layers,
                          uint32_t colour, const char *defaultName, bool rename);

// What the document asks of a file dialog and what it answers. The Open command's dialog adds
// the two overwrite check boxes; a save dialog asks before overwriting a file.
struct DocFileChoice {
  bool save = false;
  std::string title;
  std::string defaultExtension;   // without its dot; "" for none
  std::string fileName;
  std::string filter;             // "description|pattern|...||"
  std::string initialFolder;
  int filterIndex = 1;            // one-based; in and out
  bool overwriteBoxes = false;
  int overwriteGeometry = 1, overwriteOperations = 1;   // the check boxes, in and out
  std::string path;               // the chosen file
};
