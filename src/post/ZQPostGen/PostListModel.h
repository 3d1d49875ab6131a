#pragma once
// The post list without its window: the definitions (".spm" files) of one folder, the selected
// one, and the decisions of Edit, Browse and the start-up of the program.

#include <string>
#include <vector>

// folder and name with one "/" between them.
std::string PostListJoin(const std::string &folder, const std::string &name);

class PostListModel {
 public:
  std::string filePath;   // shown in the path box
  std::string fileName;   // the selected file's name with extension
  std::string folder;     // the folder listed
  std::string fileTitle;  // the selected file's name without extension
  std::string extension = ".spm";
  std::vector<std::string> titles;  // the list, sorted by name
  int selected = -1;

  // Lists the definitions of folder: -1 when folder is empty, -2 when it has none, else 1. The
  // entry whose title equals fileTitle is selected.
  int FillList();
  void ClearList();
  // The selection became sel (-1: none).
  void SelChange(int sel);
  // Edit: the file to open, or empty; *message is set when the user must be told.
  std::string EditPath(std::string *message) const;
  // A file chosen with Browse, or written by the sheet's Save As: it becomes the selected file and
  // its folder is listed.
  void Chosen(const std::string &path);
};

// The splash time of a string-table text, in milliseconds: a decimal number; 3,000 when it is not
// a positive one.
int PpgSplashTime(const char *text);

// What the program opens for its argument.
struct PostGenStart {
  enum Kind { List, Sheet, Refuse } kind = List;
  std::string path;     // the folder to list or the file to edit
  std::string message;  // for Refuse
};
PostGenStart PostGenStartFor(const std::string &argument);
