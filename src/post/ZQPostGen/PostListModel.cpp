/*
 * Lists the definition files of one folder and settles which file to edit, from a row in the list,
 * a browsed path or the program's argument. The titles, the selected index and the name members
 * are shared state: a scan uses the current title to restore the selection, and a change of
 * selection rewrites the title and names from the list.
 */
#include "post/ZQPostGen/PostListModel.h"

#include "post/ZQPostGen/PpgSheetModel.h"
#include "post/ZQPostGen/PpgStrings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

std::string PostListJoin(const std::string &folder, const std::string &name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

void PostListModel::ClearList() {
  titles.clear();
  selected = -1;
}

int PostListModel::FillList() {
  ClearList();
  if (folder.empty()) return -1;
  std::error_code ec;
  // The error_code overloads end the scan without throwing: a folder that cannot be opened gives
  // -2, and an error part way keeps the titles read so far.
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::string ext = it->path().extension().string();
    // Only the file's side is lowered, so PART.SPM matches, but extension itself must be kept in
    // lower case.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != extension) continue;
    titles.push_back(it->path().stem().string());
  }
  if (titles.empty()) return -2;
  // selected is an index, so sorting must come before the search.
  std::sort(titles.begin(), titles.end());
  const auto found = std::find(titles.begin(), titles.end(), fileTitle);
  if (found != titles.end()) selected = int(found - titles.begin());
  return 1;
}

void PostListModel::SelChange(int sel) {
  selected = sel >= 0 && size_t(sel) < titles.size() ? sel : -1;
  if (selected < 0) {
    fileTitle.clear();
    fileName.clear();
    return;
  }
  fileTitle = titles[size_t(selected)];
  fileName = fileTitle + extension;
  filePath = PostListJoin(folder, fileName);
}

std::string PostListModel::EditPath(std::string *message) const {
  if (fileTitle.empty()) {
    if (message) *message = "Input File Name.";
    return {};
  }
  if (selected < 0) return {};
  return PostListJoin(folder, fileName);
}

void PostListModel::Chosen(const std::string &path) {
  const fs::path p(path);
  // Title and folder must be set before FillList, which reads both.
  fileTitle = p.stem().string();
  fileName = p.filename().string();
  folder = p.parent_path().string();
  filePath = path;
  FillList();
}

int PpgSplashTime(const char *text) {
  const std::string t = text ? text : "";
  int ms = 0;
  // The whole text must be the number: "2500" gives 2500, "2500 ms" gives 3000.
  const auto res = std::from_chars(t.data(), t.data() + t.size(), ms);
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || ms <= 0) return 3000;
  return ms;
}

PostGenStart PostGenStartFor(const std::string &argument) {
  PostGenStart start;
  start.path = argument;
  std::error_code ec;
  // A folder or a missing path stays List, with path already set.
  if (argument.empty() || !fs::is_regular_file(argument, ec)) return start;
  start.message = PpgStartupMessage(argument);
  start.kind = start.message.empty() ? PostGenStart::Sheet : PostGenStart::Refuse;
  return start;
}
