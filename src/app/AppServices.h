#pragma once
// What the document and the frame ask of the running program: its folders, its texts and its
// message boxes. The application sets these at start; tests may leave them at their defaults.

#include <string>

// The private temporary folder with its trailing '/', "" before start-up made it.
const std::string &AppTempFolder();
void AppSetTempFolder(const std::string &path);
// The folder of the program file, without trailing '/'.
const std::string &AppProgramFolder();
void AppSetProgramFolder(const std::string &path);
// A text of the string table, through the translation catalogue when one is loaded.
std::string AppString(int id);
// 1 when both feeds and speeds tables exist below or beside the program folder.
int AppCheckDataFiles(const std::string &programFolder);
// The feeds and speeds table of a unit system: "" when neither place has it.
std::string AppFeedsTablePath(const std::string &programFolder, int unitSystem);
