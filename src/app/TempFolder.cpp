/*
 * Creates one private folder, checks paths against it and removes it. The methods share path_,
 * which ends in a slash; while it is empty, Contains refuses what it is given and the deleting
 * methods do nothing. Single files are deleted only after Contains accepts their path, while
 * Remove takes the whole tree.
 */
#include "app/TempFolder.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int TempFolder::Create(const char *parent) {
  Remove();
  std::string base = parent && *parent ? parent : "";
  if (base.empty()) {
    const char *env = std::getenv("TMPDIR");
    base = env && *env ? env : "/tmp";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/Spindara-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) return 0;   // mkdtemp makes it 0700
  path_ = std::string(name.data()) + "/";
  return 1;
}

int TempFolder::Contains(const std::string &path) const {
  if (path_.empty() || path.size() <= path_.size() || path.compare(0, path_.size(), path_) != 0) return 0;
  const std::string rest = path.substr(path_.size());
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    // For "x/../y" the second part ends the check with 0. An empty part from a double slash is
    // refused too, but one trailing slash passes.
    if (part == ".." || part == "." || (part.empty() && end != rest.size())) return 0;
    start = end + 1;
  }
  return 1;
}

int TempFolder::DeleteInside(const std::string &path) const {
  if (!Contains(path)) return 0;
  return ::unlink(path.c_str()) == 0 ? 1 : 0;
}

void TempFolder::DeleteMatching(const char *prefix, const char *suffix) const {
  if (path_.empty()) return;
  DIR *dir = ::opendir(path_.c_str());
  if (!dir) return;
  const std::string pre = prefix ? prefix : "", suf = suffix ? suffix : "";
  std::vector<std::string> doomed;
  while (dirent *e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // Keeps prefix and suffix from overlapping: for "ab" and "bc", the name "abc" has 3
    // characters, fewer than 4, and is skipped. It also stops the subtraction below from wrapping.
    if (name.size() < pre.size() + suf.size()) continue;
    if (name.compare(0, pre.size(), pre) == 0 && name.compare(name.size() - suf.size(), suf.size(), suf) == 0) {
      doomed.push_back(path_ + name);
    }
  }
  ::closedir(dir);
  for (const std::string &p : doomed) DeleteInside(p);
}

namespace {
int removeEntry(const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }
}  // namespace

void TempFolder::Remove() {
  if (path_.empty()) return;
  // Depth first, never following links out of the folder.
  ::nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  path_.clear();
}
