#include "app/DocSettings.h"

#include "core/numtext.h"

#include <cstring>

namespace {

// Profile integers: a missing key or a text that is no integer reads as the default.
int readInt(SettingsProfile *p, const char *key, int fallback) {
  std::string text;
  if (!p->Read(key, &text)) return fallback;
  int value = 0;
  return numtextScan(text.c_str(), "%d", &value) == 1 ? value : fallback;
}

void readIntRange(SettingsProfile *p, const char *key, int *field, int lo, int hi) {
  const int v = readInt(p, key, *field);
  if (v >= lo && v <= hi) *field = v;
}

void readFlag(SettingsProfile *p, const char *key, int *field) { readIntRange(p, key, field, 0, 1); }

void readIntAny(SettingsProfile *p, const char *key, int *field) { *field = readInt(p, key, *field); }

// A number stored as text, taken only when it reads and passes the test.
template <class Test>
void readNumber(SettingsProfile *p, const char *key, double *field, Test accept) {
  std::string text;
  if (!p->Read(key, &text) || text.empty()) return;
  double v = 0;
  if (numtextScan(text.c_str(), "%lf", &v) == 1 && accept(v)) *field = v;
}

void readNumberAbove(SettingsProfile *p, const char *key, double *field, double floor) {
  readNumber(p, key, field, [floor](double v) { return v > floor; });
}

// Three comma-separated numbers, each taken modulo 256; only when exactly three read.
void readColor(SettingsProfile *p, const char *key, ColorRef *field) {
  std::string text;
  if (!p->Read(key, &text)) return;
  int r = 0, g = 0, b = 0;
  if (numtextScan(text.c_str(), "%d,%d,%d", &r, &g, &b) == 3) *field = MakeColorRef(r, g, b);
}

void readTriple(SettingsProfile *p, const char *key, double *field) {
  std::string text;
  if (!p->Read(key, &text)) return;
  double v[3];
  if (numtextScan(text.c_str(), "%lf,%lf,%lf", &v[0], &v[1], &v[2]) == 3) {
    for (int i = 0; i < 3; ++i) field[i] = v[i];
  }
}

void readString(SettingsProfile *p, const char *key, std::string *field) {
  std::string text;
  if (p->Read(key, &text) && !text.empty()) *field = text;
}

void writeInt(SettingsProfile *p, const char *key, int v) { p->Write(key, numtextString("%d", v)); }
void writeNumber(SettingsProfile *p, const char *key, double v) { p->Write(key, numtextString("%f", v)); }
void writeColor(SettingsProfile *p, const char *key, ColorRef c) {
  p->Write(key, numtextString("%d,%d,%d", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
}
void writeString(SettingsProfile *p, const char *key, const std::string &v) {
  if (!v.empty()) p->Write(key, v);
}

// Doubles written truncated as profile integers.
int truncated(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

struct ColorKey {
  const char *key;
  ColorRef DocSettings::*field;
};

// Colour keys in table order (PartColor is handled apart: it sets both part colours).
constexpr ColorKey kColors[] = {
    {"StockColor", &DocSettings::stockColor},       {"CutStockColor", &DocSettings::cutStockColor},
    {"ToolColor", &DocSettings::toolColor},         {"FlutesColor", &DocSettings::flutesColor},
    {"HolderColor", &DocSettings::holderColor},     {"RegionColor", &DocSettings::regionColor},
    {"BackgroundColor", &DocSettings::backgroundColor}, {"GridColor", &DocSettings::gridColor},
    {"GridXColor", &DocSettings::gridXColor},       {"GridYColor", &DocSettings::gridYColor},
    {"SelectionColor", &DocSettings::selectionColor}, {"LayerColor", &DocSettings::layerColor},
    {"CSColor", &DocSettings::csColor},             {"CutColor", &DocSettings::cutColor},
    {"EngageColor", &DocSettings::engageColor},     {"PlungeColor", &DocSettings::plungeColor},
    {"ApproachColor", &DocSettings::approachColor}, {"ArcColor", &DocSettings::arcColor},
    {"RetractColor", &DocSettings::retractColor},   {"DepartColor", &DocSettings::departColor},
    {"RapidColor", &DocSettings::rapidColor},       {"PSCOLORM1", &DocSettings::psColorM1},
    {"PSCOLORM2", &DocSettings::psColorM2},         {"PSCOLORL1", &DocSettings::psColorL1},
    {"PSCOLORL2", &DocSettings::psColorL2},         {"PSCOLORLMID", &DocSettings::psColorLMid},
};

struct FlagKey {
  const char *key;
  int DocSettings::*field;
};

constexpr FlagKey kFlagsAfterColors[] = {
    {"UseObjectColor", &DocSettings::useObjectColor}, {"WireframeMode", &DocSettings::wireframeMode},
};
constexpr FlagKey kFlagsAfterTransparency[] = {
    {"DisplayShadeWire", &DocSettings::displayShadeWire}, {"DispCurveStart", &DocSettings::dispCurveStart},
    {"DispCurveArrow", &DocSettings::dispCurveArrow},
};
constexpr FlagKey kInteractionFlags[] = {
    {"ModalCommands", &DocSettings::modalCommands},
    {"RightMouseButtonRecall", &DocSettings::rightMouseButtonRecall},
    {"DialogTransformCommands", &DocSettings::dialogTransformCommands},
    {"DoStockViewChange", &DocSettings::doStockViewChange},
    {"FitArcsToCurves", &DocSettings::fitArcsToCurves},
    {"DisplayToolAtCursor", &DocSettings::displayToolAtCursor},
    {"OutputRegions", &DocSettings::outputRegions},
    {"ProgrammedPoint", &DocSettings::programmedPoint},
};
constexpr FlagKey kHideFlags[] = {
    {"HidePart", &DocSettings::hidePart},       {"HideStock", &DocSettings::hideStock},
    {"HideToolpath", &DocSettings::hideToolpath}, {"HideRegions", &DocSettings::hideRegions},
    {"HideGrid", &DocSettings::hideGrid},       {"HideAxes", &DocSettings::hideAxes},
};

}  // namespace

void DocSettingsRead(SettingsProfile *p, DocSettings *s) {
  if (!p || !s) return;
  readFlag(p, "GettingStartedDlgOff", &s->gettingStartedDlgOff);
  readFlag(p, "ModelUnits", &s->modelUnits);
  readIntRange(p, "StockTolEnglish", &s->stockTol[0], 1, 10);
  readIntRange(p, "StockTolMetric", &s->stockTol[1], 1, 10);
  readNumberAbove(p, "PartTolEnglish", &s->partTol[0], 1e-6);
  readNumberAbove(p, "PartTolMetric", &s->partTol[1], 1e-6);
  readNumberAbove(p, "HookupTolEnglish", &s->hookupTol[0], 1e-14);
  readNumberAbove(p, "HookupTolMetric", &s->hookupTol[1], 1e-14);
  readNumber(p, "PartSamplingFactor", &s->partSamplingFactor, [](double v) { return v >= 0.1 && v <= 1.0; });
  ColorRef part = s->partColor;
  readColor(p, "PartColor", &part);
  s->partColor = s->partColor2 = part;
  for (const ColorKey &c : kColors) readColor(p, c.key, &(s->*c.field));
  for (const FlagKey &f : kFlagsAfterColors) readFlag(p, f.key, &(s->*f.field));
  const int displayMode = readInt(p, "DisplayMode", s->displayMode);
  if (displayMode == 32799 || displayMode == 32798) s->displayMode = displayMode;
  readIntRange(p, "StockTransparency", &s->stockTransparency, 0, 16);
  for (const FlagKey &f : kFlagsAfterTransparency) readFlag(p, f.key, &(s->*f.field));
  readIntRange(p, "ToolDisplayMode", &s->toolDisplayMode, 0, 3);
  readFlag(p, "ToolHolderDisplay", &s->toolHolderDisplay);
  readFlag(p, "ChuckDisplay", &s->chuckDisplay);
  readIntRange(p, "CSDisplayMode", &s->csDisplayMode, 0, 3);
  readIntAny(p, "SnapMode", &s->snapMode);
  readIntAny(p, "OsnapMode", &s->osnapMode);
  for (const FlagKey &f : kInteractionFlags) readFlag(p, f.key, &(s->*f.field));
  readIntRange(p, "OutputLinearizedArcs", &s->outputLinearizedArcs, 0, 7);
  readIntRange(p, "SimulationModule", &s->simulationModule, 1, 2);
  readTriple(p, "Lighting", s->lighting);
  readTriple(p, "LightingVector", s->lightingVector);
  readFlag(p, "UseLightVector", &s->useLightVector);
  readFlag(p, "ShadingMode", &s->shadingMode);
  for (const FlagKey &f : kHideFlags) readFlag(p, f.key, &(s->*f.field));
  readString(p, "PartsFolder", &s->partsFolder);
  readString(p, "OutputFolder", &s->outputFolder);
  readString(p, "StockFolder", &s->stockFolder);
  readString(p, "ToolLibrary", &s->toolLibrary);
  readIntAny(p, "LastPartCommand", &s->lastPartCommand);
  readIntAny(p, "LastStockCommand", &s->lastStockCommand);
  readIntAny(p, "LastPostCommand", &s->lastPostCommand);
  readString(p, "PostProcessor", &s->postProcessor);
  readString(p, "PostOutputFile", &s->postOutputFile);
  readString(p, "PostFolder", &s->postFolder);
  readString(p, "PostNameExtension", &s->postNameExtension);
  readIntAny(p, "ShowPostDialog", &s->showPostDialog);
  readIntAny(p, "PostInteractively", &s->postInteractively);
  std::string viewer;
  if (p->Read("PostViewer", &viewer) && !viewer.empty()) s->postViewer = viewer == "<NONE>" ? std::string() : viewer;
  readString(p, "KBFolder", &s->kbFolder);
  readIntAny(p, "SimulationSpeedMax", &s->simulationSpeedMax);
  readNumberAbove(p, "SimulationSpeed", &s->simulationSpeed, 1e-6);
}

void DocSettingsReadFeeds(SettingsProfile *p, DocFeeds *f) {
  if (!p || !f) return;
  readNumberAbove(p, "CutFeed", &f->cutFeed, 1e-6);
  readNumberAbove(p, "PlungeFeed", &f->plungeFeed, 1e-6);
  readNumberAbove(p, "ApproachFeed", &f->approachFeed, 1e-6);
  readNumberAbove(p, "EngageFeed", &f->engageFeed, 1e-6);
  readNumberAbove(p, "RetractFeed", &f->retractFeed, 1e-6);
  readNumberAbove(p, "TransferFeed", &f->transferFeed, 1e-6);
  readNumberAbove(p, "DepartureFeed", &f->departureFeed, 1e-6);
  // Integer keys held as doubles: the current value truncated is the default.
  const int spindle = readInt(p, "SpindleSpeed", truncated(f->spindleSpeed));
  if (spindle > 0) f->spindleSpeed = spindle;
  const int maxSpindle = readInt(p, "MaxSpindleSpeed", truncated(f->maxSpindleSpeed));
  if (maxSpindle > 0) f->maxSpindleSpeed = maxSpindle;
  readFlag(p, "UseRapid", &f->useRapid);
  readFlag(p, "IsIPR", &f->feedPerRevolution);
  const int direction = readInt(p, "SpindleDirection", f->spindleDirection);
  if (direction > 0) f->spindleDirection = direction;
}

void DocSettingsWrite(SettingsProfile *p, const DocSettings &s, const DocFeeds &f) {
  if (!p) return;
  writeInt(p, "GettingStartedDlgOff", s.gettingStartedDlgOff);
  writeInt(p, "ModelUnits", s.modelUnits);
  writeInt(p, "StockTolEnglish", s.stockTol[0]);
  writeInt(p, "StockTolMetric", s.stockTol[1]);
  writeNumber(p, "PartTolEnglish", s.partTol[0]);
  writeNumber(p, "PartTolMetric", s.partTol[1]);
  writeNumber(p, "HookupTolEnglish", s.hookupTol[0]);
  writeNumber(p, "HookupTolMetric", s.hookupTol[1]);
  writeNumber(p, "PartSamplingFactor", s.partSamplingFactor);
  writeColor(p, "PartColor", s.partColor);
  for (const ColorKey &c : kColors) writeColor(p, c.key, s.*c.field);
  for (const FlagKey &k : kFlagsAfterColors) writeInt(p, k.key, s.*k.field);
  writeInt(p, "DisplayMode", s.displayMode);
  writeInt(p, "StockTransparency", s.stockTransparency);
  for (const FlagKey &k : kFlagsAfterTransparency) writeInt(p, k.key, s.*k.field);
  writeInt(p, "ToolDisplayMode", s.toolDisplayMode);
  writeInt(p, "ToolHolderDisplay", s.toolHolderDisplay);
  writeInt(p, "ChuckDisplay", s.chuckDisplay);
  writeInt(p, "CSDisplayMode", s.csDisplayMode);
  writeInt(p, "SnapMode", s.snapMode);
  writeInt(p, "OsnapMode", s.osnapMode);
  for (const FlagKey &k : kInteractionFlags) writeInt(p, k.key, s.*k.field);
  writeInt(p, "OutputLinearizedArcs", s.outputLinearizedArcs);
  writeInt(p, "SimulationModule", s.simulationModule);
  p->Write("Lighting", numtextString("%.1f,%.1f,%.1f", s.lighting[0], s.lighting[1], s.lighting[2]));
  p->Write("LightingVector",
           numtextString("%.3f,%.3f,%.3f", s.lightingVector[0], s.lightingVector[1], s.lightingVector[2]));
  writeInt(p, "UseLightVector", s.useLightVector);
  writeInt(p, "ShadingMode", s.shadingMode);
  for (const FlagKey &k : kHideFlags) writeInt(p, k.key, s.*k.field);
  writeString(p, "PartsFolder", s.partsFolder);
  writeString(p, "OutputFolder", s.outputFolder);
  writeString(p, "StockFolder", s.stockFolder);
  writeString(p, "ToolLibrary", s.toolLibrary);
  writeInt(p, "LastPartCommand", s.lastPartCommand);
  writeInt(p, "LastStockCommand", s.lastStockCommand);
  writeInt(p, "LastPostCommand", s.lastPostCommand);
  writeString(p, "PostProcessor", s.postProcessor);
  writeString(p, "PostOutputFile", s.postOutputFile);
  writeString(p, "PostFolder", s.postFolder);
  writeString(p, "PostNameExtension", s.postNameExtension);
  writeInt(p, "ShowPostDialog", s.showPostDialog);
  writeInt(p, "PostInteractively", s.postInteractively);
  p->Write("PostViewer", s.postViewer.empty() ? std::string("<NONE>") : s.postViewer);
  writeString(p, "KBFolder", s.kbFolder);
  writeInt(p, "SimulationSpeedMax", s.simulationSpeedMax);
  writeNumber(p, "SimulationSpeed", s.simulationSpeed);
  writeNumber(p, "CutFeed", f.cutFeed);
  writeNumber(p, "PlungeFeed", f.plungeFeed);
  writeNumber(p, "ApproachFeed", f.approachFeed);
  writeNumber(p, "EngageFeed", f.engageFeed);
  writeNumber(p, "RetractFeed", f.retractFeed);
  writeNumber(p, "TransferFeed", f.transferFeed);
  writeNumber(p, "DepartureFeed", f.departureFeed);
  writeInt(p, "SpindleSpeed", truncated(f.spindleSpeed));
  writeInt(p, "MaxSpindleSpeed", truncated(f.maxSpindleSpeed));
  writeInt(p, "UseRapid", f.useRapid);
  writeInt(p, "IsIPR", f.feedPerRevolution);
  writeInt(p, "SpindleDirection", f.spindleDirection);
}

int DocSimulationStepCount(const DocSettings &s) {
  const double n = double(s.simulationSpeedMax) * s.simulationSpeed;
  const int steps = truncated(n);
  return steps < 1 ? 1 : steps;
}
