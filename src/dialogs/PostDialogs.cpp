/*
 * Holds the state behind the posting pages without touching a window. A folder is read into a list
 * of post names, and a model keeps the chosen name in a fixed byte field together with its index
 * in that list. The windows send a click to the model and then redraw from it, so the lookup rules
 * live here. The Reverse Post values have no model: they are copied out of the milling cut block
 * and back into it.
 */
#include "dialogs/PostDialogs.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "app/DocPost.h"
#include "managers/MillBlocks.h"

const char *const kPostNamesTemplate = "PostNamesPage";
const char *const kPostOptionsTemplate = "PostOptionsPage";
const char *const kPostSelectTemplate = "PostSelectPage";
const char *const kPostNamesPageCaption = "Select Post Processor";
const char *const kPostOptionsPageCaption = "Set Post-Processor Options";
const char *const kRevPostPageCaption = "Reverse Post Parameters";
// Filters are pairs of description and pattern split by '|' and closed by "||"; the windows
// convert them with AppStockDialogs::WxFilter before wxFileDialog gets them.
const char *const kPostOutputFilter = "All Files (*.*)|*.*||";
const char *const kPostViewerFilter = "Program Files (*.exe)|*.exe|All Files (*.*)|*.*||";
const char *const kPostDefinitionFilter = "Quorvane Post-Processor Files (*.spm) | *.spm||";
const char *const kRevPostFileFilter = "GCODE Files (*.nc;*.*)|*.nc;*.*|APT CLS Files (*.cls;*.apt)|*.cls;*.apt||";

namespace {

constexpr const char *kDefinitionExtension = ".spm";
constexpr const char *kDefaultPostFolder = "Posts";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::size_t PostCopyField(char *field, std::size_t size, const std::string &text) {
  if (field == nullptr || size == 0) return 0;
  // One byte is kept for the terminator. text[n] is the first byte left out, so a continuation
  // byte there means the cut splits a character. With size 4 and the bytes 61 62 C3 A9, n starts
  // at 3, steps back to 2 and "ab" is stored.
  std::size_t n = std::min(text.size(), size - 1);
  // Back off over continuation bytes when the cut falls inside a character.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
  return n;
}

std::vector<std::string> PostNameList(const std::string &folder) {
  // The two built-in posts go in first, so the list is never empty; PostSelectModel relies on that
  // when it takes front().
  std::vector<std::string> posts{kPostAptCls, kPostCammGl}, titles;
  const std::size_t extension = std::strlen(kDefinitionExtension);
  if (DIR *dir = folder.empty() ? nullptr : ::opendir(folder.c_str())) {
    while (dirent *e = ::readdir(dir)) {
      const std::string name = e->d_name;
      // The test is case-sensitive, and a file named just ".spm" is skipped because its title
      // would be empty.
      if (name.size() > extension && name.compare(name.size() - extension, extension, kDefinitionExtension) == 0)
        titles.push_back(name.substr(0, name.size() - extension));
    }
    ::closedir(dir);
  }
  // readdir promises no order. Only the titles are sorted, which keeps the built-in posts on top.
  std::sort(titles.begin(), titles.end());
  posts.insert(posts.end(), titles.begin(), titles.end());
  return posts;
}

PostPathParts PostSplitPath(const std::string &path) {
  PostPathParts parts;
  std::size_t sep = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (isSeparator(path[i])) sep = i;
  parts.folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  const std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
  // The dot is searched in the file part only, so a dot in a folder name does not count.
  // "C:\Posts/mill.v2.spm" gives "C:\Posts/", "mill.v2" and ".spm".
  const std::size_t dot = file.rfind('.');
  parts.name = dot == std::string::npos ? file : file.substr(0, dot);
  parts.extension = dot == std::string::npos ? std::string() : file.substr(dot);
  return parts;
}

// ---------------------------------------------------------------------------------------------
// Select Post Processor.

PostNamesModel::PostNamesModel(const std::vector<std::string> *names, const std::string &postName,
                               const std::string &outputPath, int doNotShow)
    : names_(names), doNotShow_(doNotShow ? 1 : 0) {
  // The name is cut to 31 bytes from the start. The list is held by pointer, so it must outlive
  // the model.
  PostCopyField(postName_, sizeof postName_, postName);
  PostCopyField(outputPath_, sizeof outputPath_, outputPath);
}

bool PostNamesModel::Open() {
  if (names_ == nullptr || names_->empty()) return false;
  Fill();
  return true;
}

void PostNamesModel::Fill() {
  if (names_ == nullptr || names_->empty()) return;
  // Without a match the first entry is shown, while postName_ keeps the post asked for.
  selected_ = 0;
  // The names are compared as the field holds them.
  for (std::size_t i = 0; i < names_->size(); ++i) {
    // Each entry is cut the same way as postName_; otherwise a name of 40 bytes could never equal
    // its own stored form.
    char name[POST_NAME_FIELD];
    PostCopyField(name, sizeof name, (*names_)[i]);
    if (std::strcmp(name, postName_) == 0) {
      selected_ = int(i);
      break;
    }
  }
  PostCopyField(shownName_, sizeof shownName_, (*names_)[std::size_t(selected_)]);
}

void PostNamesModel::Select(int index) {
  // A list event without a selection carries -1, which leaves the choice as it was.
  if (names_ == nullptr || index < 0 || std::size_t(index) >= names_->size()) return;
  selected_ = index;
  PostCopyField(postName_, sizeof postName_, (*names_)[std::size_t(index)]);
  PostCopyField(shownName_, sizeof shownName_, (*names_)[std::size_t(index)]);
}

void PostNamesModel::ToggleDoNotShow() {
  doNotShow_ = doNotShow_ ? 0 : 1;
  // Fill looks postName_ up again; Select has stored the user's choice there.
  Fill();
}

void PostNamesModel::OK(const std::string &outputText) { PostCopyField(outputPath_, sizeof outputPath_, outputText); }

// ---------------------------------------------------------------------------------------------
// Set Post-Processor Options.

bool PostOptionsModel::Checked(int control) const {
  switch (control) {
    case 1272: return showDialog != 0;
    case 1270: return interactive == 0;
    case 1271: return listing != 0;
    default: return false;
  }
}

void PostOptionsModel::Toggle(int control) {
  switch (control) {
    case 1272: showDialog = showDialog ? 0 : 1; break;
    // Flips the stored flag, not the tick: interactive 1 shows batch mode unticked, and after the
    // toggle interactive is 0 and the box is ticked.
    case 1270: interactive = interactive ? 0 : 1; break;
    case 1271: listing = listing ? 0 : 1; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Reverse Post parameters.

RevPostValues RevPostLoad(const MillCutLayout &cut) {
  RevPostValues v;
  v.intol = cut.intol;
  v.outol = cut.outol;
  v.stock = cut.stock;
  v.project = cut.useModelDepth;
  // strnlen stops at the field's size, so a path that fills the field without a terminator is not
  // read past its end.
  v.toolpathFile.assign(cut.toolpathFile, strnlen(cut.toolpathFile, sizeof cut.toolpathFile));
  return v;
}

void RevPostStore(const RevPostValues &values, MillCutLayout *cut) {
  cut->intol = values.intol;
  cut->outol = values.outol;
  cut->stock = values.stock;
  cut->useModelDepth = values.project;
  PostCopyField(cut->toolpathFile, sizeof cut->toolpathFile, values.toolpathFile);
}

// ---------------------------------------------------------------------------------------------
// The post-selection page.

PostSelectModel::PostSelectModel(const std::string &programFolder, const std::string &folder,
                                 const std::string &postName)
    : folder_(folder.empty() ? PostJoin(programFolder, kDefaultPostFolder) : folder) {
  // Filled in the body because names_ is declared before folder_ and would be initialised ahead of
  // it.
  names_ = PostNameList(folder_);
  PostCopyField(postName_, sizeof postName_, postName.empty() ? names_.front() : postName);
  fill();
}

void PostSelectModel::fill() {
  selected_ = 0;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Case is ignored here, unlike in PostNamesModel::Fill; without a match the index stays 0 and
    // postName_ is left alone.
    if (::strcasecmp(names_[i].c_str(), postName_) == 0) {
      selected_ = int(i);
      break;
    }
  }
}

void PostSelectModel::Select(int index) {
  if (index < 0 || std::size_t(index) >= names_.size()) return;
  selected_ = index;
  PostCopyField(postName_, sizeof postName_, names_[std::size_t(index)]);
}

void PostSelectModel::Browse(const std::string &path) {
  const PostPathParts parts = PostSplitPath(path);
  if (parts.name.empty()) return;
  std::string folder = parts.folder;
  // folder_ is compared without its last separator; the size test keeps a root "/" whole.
  if (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
  if (folder == folder_ && parts.name == postName_) return;
  // A bare file name has no folder, so the current one stays. "/posts/Mill.spm" sets folder
  // "/posts" and name "Mill".
  if (!folder.empty()) folder_ = folder;
  PostCopyField(postName_, sizeof postName_, parts.name);
  names_ = PostNameList(folder_);
  fill();
}
