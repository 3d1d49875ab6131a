#pragma once
// The program's private temporary folder: made at start under the system's temporary folder
// (mode 0700, a name no other process can take), used for every temporary file, and removed
// with everything in it at exit.

#include <string>

class TempFolder {
public:
  TempFolder() = default;
  ~TempFolder() { Remove(); }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  // Makes the folder under `parent` (the system's: $TMPDIR, else /tmp, when null or empty).
  // 1 on success, else 0.
  int Create(const char *parent = nullptr);
  // The folder with its trailing '/', or "" when none was made.
  const std::string &Path() const { return path_; }
  // 1 when `path` names something strictly inside the folder (no ".." parts).
  int Contains(const std::string &path) const;
  // Deletes a file inside the folder; anything outside is refused (0).
  int DeleteInside(const std::string &path) const;
  // Deletes every file inside whose name starts with `prefix` and ends with `suffix`.
  void DeleteMatching(const char *prefix, const char *suffix) const;
  // Removes the folder and everything in it.
  void Remove();

private:
  std::string path_;
};
