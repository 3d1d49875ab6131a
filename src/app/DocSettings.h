#pragma once
// The document's working environment as kept in the profile section "Settings": colours,
// display switches, folders, tolerances, posting and feeds. Plain data with its read and write
// rules, so the rules are tested without a window system.

#include <cstdint>
#include <string>

using ColorRef = std::uint32_t;   // 0x00BBGGRR

constexpr ColorRef MakeColorRef(int r, int g, int b) {
  return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}

// Where the settings live: a flat key -> text store (the "Settings" group of the profile).
class SettingsProfile {
public:
  virtual ~SettingsProfile() = default;
  // 1 and the text when the key exists, else 0.
  virtual int Read(const char *key, std::string *text) = 0;
  virtual void Write(const char *key, const std::string &text) = 0;
};

// The feeds of one unit system's default feeds block that the profile carries.
struct DocFeeds {
  double cutFeed = 0, plungeFeed = 0, approachFeed = 0, engageFeed = 0, retractFeed = 0, transferFeed = 0,
         departureFeed = 0;
  double spindleSpeed = 0, maxSpindleSpeed = 0;
  int useRapid = 0, feedPerRevolution = 0, spindleDirection = 0;
};

struct DocSettings {
  int gettingStartedDlgOff = 0;
  int modelUnits = 0;   // 0 inch, 1 millimetre
  int stockTol[2] = {1, 1};
  double partTol[2] = {0.002, 0.04};
  double hookupTol[2] = {1e-6, 1e-5};
  double partSamplingFactor = 1.0;

  ColorRef partColor = MakeColorRef(255, 0, 0), partColor2 = MakeColorRef(255, 0, 0);
  ColorRef stockColor = MakeColorRef(255, 155, 0), cutStockColor = MakeColorRef(200, 200, 200);
  ColorRef toolColor = MakeColorRef(128, 128, 128), flutesColor = MakeColorRef(255, 0, 0);
  ColorRef holderColor = MakeColorRef(0, 0, 255), regionColor = MakeColorRef(0, 0, 255);
  ColorRef backgroundColor = MakeColorRef(0, 0, 64), gridColor = MakeColorRef(80, 80, 80);
  ColorRef gridXColor = MakeColorRef(255, 0, 0), gridYColor = MakeColorRef(0, 255, 0);
  ColorRef selectionColor = MakeColorRef(255, 255, 128), layerColor = MakeColorRef(255, 0, 0);
  ColorRef csColor = MakeColorRef(255, 255, 0), cutColor = MakeColorRef(0, 255, 255);
  ColorRef engageColor = MakeColorRef(255, 0, 255), plungeColor = MakeColorRef(255, 255, 0);
  ColorRef approachColor = MakeColorRef(0, 255, 0), arcColor = MakeColorRef(0, 0, 255);
  ColorRef retractColor = MakeColorRef(255, 255, 255), departColor = MakeColorRef(255, 255, 255);
  ColorRef rapidColor = MakeColorRef(255, 0, 0);
  ColorRef psColorM1 = MakeColorRef(0, 255, 255), psColorM2 = MakeColorRef(0, 0, 255);
  ColorRef psColorL1 = MakeColorRef(255, 128, 0), psColorL2 = MakeColorRef(255, 0, 0);
  ColorRef psColorLMid = MakeColorRef(0, 255, 0);

  int useObjectColor = 0, wireframeMode = 0, displayMode = 32799, stockTransparency = 16;
  int displayShadeWire = 0, dispCurveStart = 1, dispCurveArrow = 0;
  int toolDisplayMode = 0, toolHolderDisplay = 1, chuckDisplay = 1, csDisplayMode = 0;
  int snapMode = 1, osnapMode = 1;
  int modalCommands = 1, rightMouseButtonRecall = 1, dialogTransformCommands = 1, doStockViewChange = 1;
  int fitArcsToCurves = 0, displayToolAtCursor = 0, outputRegions = 0, programmedPoint = 0;
  int outputLinearizedArcs = 0, simulationModule = 1;
  double lighting[3] = {0.3, 0.5, 1.0};
  double lightingVector[3] = {0.7071067811865475, 0, 0.7071067811865475};
  int useLightVector = 0, shadingMode = 1;
  int hidePart = 0, hideStock = 0, hideToolpath = 0, hideRegions = 0, hideGrid = 0, hideAxes = 0;

  std::string partsFolder, outputFolder = "C:", stockFolder, toolLibrary;
  int lastPartCommand = 57601, lastStockCommand = 32802, lastPostCommand = 32780;
  std::string postProcessor, postOutputFile = "\\QuorvaneOutput", postFolder, postNameExtension = ".txt";
  int showPostDialog = 1, postInteractively = 1;
  std::string postViewer, kbFolder;
  int simulationSpeedMax = 100;
  double simulationSpeed = 0.5;
};

// Reads the keys GettingStartedDlgOff .. SimulationSpeed, each by its rule: a value of the wrong
// form or outside its range leaves that field as it was.
void DocSettingsRead(SettingsProfile *profile, DocSettings *settings);
// Reads the feed keys into the active default feeds block.
void DocSettingsReadFeeds(SettingsProfile *profile, DocFeeds *feeds);
// Writes every key in its form (numbers "%f", colours "%d,%d,%d", strings only when not empty,
// an empty PostViewer as "<NONE>"), the feeds from the given block.
void DocSettingsWrite(SettingsProfile *profile, const DocSettings &settings, const DocFeeds &feeds);

// The simulation's moves between redraws: SimulationSpeedMax x SimulationSpeed truncated, at least 1.
int DocSimulationStepCount(const DocSettings &settings);
