#pragma once
// What the splash and the Getting Started window decide, apart from any window: whether a start
// allows the splash, and what each Getting Started button opens.

#include <string>

enum : int {
  ID_GETTING_STARTED_TEMPLATE = 6006,
  ID_GS_FEATURES = 6030,
  ID_GS_TUTORIAL = 6031,
  ID_GS_HELP = 6032,
  ID_GS_WEB = 6033,
  ID_GS_MAIL = 6034,
  ID_GS_DONT_SHOW = 6035,
  ID_GS_PICTURE = 805,
  ID_OPEN_HOME_PAGE = 32949,
};

constexpr int kSplashMilliseconds = 3000;

// A start for automation or embedding (the "-Automation" or "-Embedding" switch, also with '/')
// shows no splash.
bool SplashAllowedFor(const std::string &commandLine);

// The maker's home page and support address.
const char *MakerHomePage();
const char *MakerSupportMail();

// What the buttons reach; tests record it.
class StartLauncher {
public:
  virtual ~StartLauncher() = default;
  virtual bool FileExists(const std::string &path) = 0;
  // Opens a file with the desktop's program for it.
  virtual bool OpenDocument(const std::string &path) = 0;
  // Opens a web or mail address with the desktop's browser or mail program.
  virtual bool OpenAddress(const std::string &address) = 0;
  // The help book at its default topic.
  virtual void ShowHelp() = 0;
};

// Whether the start-up shows the Getting Started window for the setting GettingStartedDlgOff.
bool GettingStartedAtStart(int dlgOff);

// A Getting Started button: opens what it names (a tutorial or help book that is missing: nothing);
// the check box flips *dlgOff between 0 and 1. Returns 1 when the button was one of the window's.
int GettingStartedPress(int control, const std::string &programFolder, const std::string &helpFile,
                        StartLauncher *launcher, int *dlgOff);
