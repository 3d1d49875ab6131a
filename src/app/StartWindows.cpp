/*
 * Holds the start-up decisions without touching a window: a scan of the command line decides on
 * the splash, and a switch maps each button id to a call on the launcher. No state is kept; the
 * caller passes in the setting and the launcher, and either pointer may be null.
 */
#include "app/StartWindows.h"

#include <algorithm>
#include <cctype>

bool SplashAllowedFor(const std::string &commandLine) {
  // Whole words only: "-Embedding" is a switch, ".../automation.zqp" a name.
  std::string lower = commandLine;
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 would give where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::size_t at = 0;
  while (at < lower.size()) {
    while (at < lower.size() && std::isspace(static_cast<unsigned char>(lower[at]))) ++at;
    std::size_t end = at;
    while (end < lower.size() && !std::isspace(static_cast<unsigned char>(lower[end]))) ++end;
    const std::string word = lower.substr(at, end - at);
    // For "app /Automation part" the words are "app", "/automation" and "part", and the second
    // ends the scan with false. The size test also covers the empty word left by trailing spaces.
    if (word.size() > 1 && (word[0] == '-' || word[0] == '/') &&
        (word.compare(1, std::string::npos, "automation") == 0 || word.compare(1, std::string::npos, "embedding") == 0))
      return false;
    at = end;
  }
  return true;
}

const char *MakerHomePage() { return "https://www.tarnwick.example/"; }
const char *MakerSupportMail() { return "support@tarnwick.example"; }

bool GettingStartedAtStart(int dlgOff) { return dlgOff == 0; }

// The result says whether the id is known, not whether something opened: a missing guide or a null
// launcher still gives 1.
int GettingStartedPress(int control, const std::string &programFolder, const std::string &helpFile,
                        StartLauncher *launcher, int *dlgOff) {
  switch (control) {
  case ID_GS_FEATURES:
    // A missing presentation is the desktop's to report.
    if (launcher) launcher->OpenDocument(programFolder + "/FeaturePresentation/SpindaraFeaturePresentation.htm");
    return 1;
  case ID_GS_TUTORIAL: {
    const std::string guide = programFolder + "/Tutorials/SpindaraGettingStartedGuide.pdf";
    if (launcher && launcher->FileExists(guide)) launcher->OpenDocument(guide);
    return 1;
  }
  case ID_GS_HELP:
    if (launcher && !helpFile.empty() && launcher->FileExists(helpFile)) launcher->ShowHelp();
    return 1;
  case ID_GS_WEB:
    if (launcher) launcher->OpenAddress(MakerHomePage());
    return 1;
  case ID_GS_MAIL:
    if (launcher) launcher->OpenAddress(std::string("mailto:") + MakerSupportMail());
    return 1;
  case ID_GS_DONT_SHOW:
    // Any value other than 1 becomes 1, so 0 gives 1, 1 gives 0 and 5 gives 1.
    if (dlgOff) *dlgOff = *dlgOff == 1 ? 0 : 1;
    return 1;
  default: return 0;
  }
}
