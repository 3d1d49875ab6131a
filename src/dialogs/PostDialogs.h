#pragma once
// The posting pages as models: Select Post Processor (the post list, the shown post, the output
// file and "Do not display this dialog again "), Set Post-Processor Options, the Reverse Post
// parameters and the post-selection page that no command opens. The post name and the output
// path live in fixed fields of 32 and 256 bytes: every copy into them is cut to fit, never inside
// a UTF-8 character, and terminated.

#include <cstddef>
#include <string>
#include <vector>

// Field sizes, the terminator included.
enum : std::size_t { POST_NAME_FIELD = 32, POST_PATH_FIELD = 256 };
// Captions, texts and help topics.
enum : int {
  POST_NAMES_PAGE = 1192,
  POST_OPTIONS_PAGE = 1222,
  REV_POST_PAGE = 1256,
  POST_SELECT_PAGE = 1240,
};
extern const char *const kPostNamesTemplate;
extern const char *const kPostOptionsTemplate;
extern const char *const kPostSelectTemplate;
extern const char *const kPostNamesPageCaption;     // "Select Post Processor"
extern const char *const kPostOptionsPageCaption;   // "Set Post-Processor Options"
extern const char *const kRevPostPageCaption;       // "Reverse Post Parameters"
extern const char *const kPostOutputFilter;         // "All Files (*.*)|*.*||"
extern const char *const kPostViewerFilter;         // "Program Files (*.exe)|*.exe|All Files (*.*)|*.*||"
extern const char *const kPostDefinitionFilter;     // "Quorvane Post-Processor Files (*.spm) | *.spm||"
extern const char *const kRevPostFileFilter;

// Copies text into a fixed field of `size` bytes: at most size - 1 bytes, cut before a UTF-8
// character that would not fit whole, always terminated. The number of bytes copied.
std::size_t PostCopyField(char *field, std::size_t size, const std::string &text);

// The post list of a folder: "APT CLS", "ROLAND CAMM-GL", then the titles of its "*.spm" files,
// sorted. A folder that cannot be read adds nothing.
std::vector<std::string> PostNameList(const std::string &folder);

// The output path split into folder (with its last separator), name and extension (with its dot).
struct PostPathParts {
  std::string folder, name, extension;
};
PostPathParts PostSplitPath(const std::string &path);

// ---------------------------------------------------------------------------------------------
// Select Post Processor.

class PostNamesModel {
public:
  // names: the document's list (may be null or empty: nothing is filled); postName: the post
  // asked for; outputPath: the output file; doNotShow: "Do not display this dialog again ".
  PostNamesModel(const std::vector<std::string> *names, const std::string &postName, const std::string &outputPath,
                 int doNotShow);

  // Opening: false when there is no list to fill; else the list is filled.
  bool Open();
  // The list box: the entry equal to the post asked for (exact), else the first; the shown name
  // and the index follow.
  void Fill();
  // A new selection (a double click does the same, then OK).
  void Select(int index);
  // "Do not display this dialog again " toggles, and the list is filled again.
  void ToggleDoNotShow();
  // OK: the output file edit's text.
  void OK(const std::string &outputText);

  const std::vector<std::string> *Names() const { return names_; }
  int Selected() const { return selected_; }
  const char *PostName() const { return postName_; }
  const char *ShownName() const { return shownName_; }
  const char *OutputPath() const { return outputPath_; }
  int DoNotShow() const { return doNotShow_; }

private:
  const std::vector<std::string> *names_;
  int selected_ = -1;
  char postName_[POST_NAME_FIELD] = {};
  char shownName_[POST_NAME_FIELD] = {};
  char outputPath_[POST_PATH_FIELD] = {};
  int doNotShow_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Set Post-Processor Options.

struct PostOptionsModel {
  std::string postFolder, viewer;
  int interactive = 1, listing = 0, showDialog = 1;
  // The three check boxes: 1272 show dialog, 1270 batch mode (the inverse of interactive),
  // 1271 listing files.
  bool Checked(int control) const;
  void Toggle(int control);
};

// ---------------------------------------------------------------------------------------------
// Reverse Post parameters.

struct RevPostValues {
  double intol = 0, outol = 0, stock = 0;
  int project = 0;
  std::string toolpathFile;
};
struct MillCutLayout;
// From and into the operation's milling cut-parameter block (the toolpath file cut to its field).
RevPostValues RevPostLoad(const MillCutLayout &cut);
void RevPostStore(const RevPostValues &values, MillCutLayout *cut);

// ---------------------------------------------------------------------------------------------
// The post-selection page that no command opens.

class PostSelectModel {
public:
  // folder: the post folder (empty: "Posts" below the program folder); postName: the post
  // asked for (empty: the first of the list).
  PostSelectModel(const std::string &programFolder, const std::string &folder, const std::string &postName);
  const std::vector<std::string> &Names() const { return names_; }
  int Selected() const { return selected_; }
  const std::string &Folder() const { return folder_; }
  const char *PostName() const { return postName_; }
  void Select(int index);
  // A post definition chosen with the browse button: a new folder or title takes both and
  // rebuilds the list.
  void Browse(const std::string &path);

private:
  void fill();
  std::vector<std::string> names_;
  std::string folder_;
  int selected_ = -1;
  char postName_[POST_NAME_FIELD] = {};
};
