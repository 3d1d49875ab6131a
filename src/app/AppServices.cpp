/*
 * Holds the program's two folder paths, fetches translated texts and finds the feeds and speeds
 * tables; the getters return references to the stored paths, so a later set changes what an
 * earlier caller sees.
 */
#include "app/AppServices.h"

#include "host/StringTable.h"

#include <cstdio>

#include <wx/intl.h>
#include <wx/translation.h>

namespace {
std::string g_tempFolder;
std::string g_programFolder;
}  // namespace

const std::string &AppTempFolder() { return g_tempFolder; }
void AppSetTempFolder(const std::string &path) { g_tempFolder = path; }
const std::string &AppProgramFolder() { return g_programFolder; }
void AppSetProgramFolder(const std::string &path) { g_programFolder = path; }

std::string AppString(int id) {
  const char *text = StringTableGet(id);
  if (!*text) return std::string();
  if (wxTranslations::Get()) return wxGetTranslation(wxString::FromUTF8(text), "SDResource").utf8_string();
  return text;
}

std::string AppFeedsTablePath(const std::string &programFolder, int unitSystem) {
  if (programFolder.empty()) return std::string();
  const char *name = unitSystem == 1 ? "SDFeedsSpeedsMet.txt" : "SDFeedsSpeedsEng.txt";
  // For /opt/app/bin this tries /opt/app/bin/data/ and then /opt/app/data/; the first file that
  // opens for reading wins.
  for (const char *sub : {"/data/", "/../data/"}) {
    const std::string path = programFolder + sub + name;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
      std::fclose(f);
      return path;
    }
  }
  return std::string();
}

int AppCheckDataFiles(const std::string &programFolder) {
  // Unit system 1 picks the Met file and any other value the Eng file, so 0 and 1 cover both.
  return !AppFeedsTablePath(programFolder, 0).empty() && !AppFeedsTablePath(programFolder, 1).empty() ? 1 : 0;
}
