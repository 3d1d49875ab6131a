// What the main program reads from outside: the automation message and the command line, and
// the profile's settings (the batch jobs' parameter files have their own harness).

#include <cstdint>
#include <map>
#include <string>

#include <wx/mstream.h>

#include "app/Automation.h"
#include "app/DocSettings.h"
#include "app/RegistryReader.h"
#include "fuzz_harnesses.h"
#include "fuzz_support.h"

namespace {

// Each harness here hands one input to a reader and checks that its result code and its outputs
// agree. The automation bytes go to the message decoder and, as text, to the command-line parser.
// The settings bytes become a map-backed profile that passes through three read-and-write rounds,
// each into a fresh map. The registry bytes are searched under one key for three names. Input
// longer than kFuzzMaxInput is skipped.
constexpr const char *kAutomation = "automation text";
constexpr const char *kSettings = "settings profile";

class MapProfile : public SettingsProfile {
public:
  std::map<std::string, std::string> values;
  int Read(const char *key, std::string *text) override {
    auto it = values.find(key);
    // A missing key returns 0 and leaves *text as it was; a key with an empty value still counts
    // as found.
    if (it == values.end()) return 0;
    *text = it->second;
    return 1;
  }
  void Write(const char *key, const std::string &text) override { values[key] = text; }
};

// Reads "key=value" lines into a profile.
MapProfile profileOf(const uint8_t *data, size_t size) {
  MapProfile profile;
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then lands past the end and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t eq = line.find('=');
    // The split is at the first '=', so "a=b=c" stores "b=c" under "a". Lines without '=' are
    // dropped, and a repeated key keeps its last value.
    if (eq != std::string::npos) profile.values[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return profile;
}

// The output map starts empty, so it holds just what DocSettingsWrite stores; other keys of the
// input do not carry over.
MapProfile saved(MapProfile *from) {
  DocSettings settings;
  DocFeeds feeds;
  DocSettingsRead(from, &settings);
  DocSettingsReadFeeds(from, &feeds);
  MapProfile out;
  DocSettingsWrite(&out, settings, feeds);
  return out;
}

}  // namespace

int fuzzAutomationText(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::string file;
  const AutomationResult result = AutomationDecode(data, size, &file);
  // This holds one way only: a message of the right size may still be refused.
  fuzzCheck(size == kAutomationMessageBytes || result == AUTOMATION_WRONG_SIZE, kAutomation,
            "a message of the wrong size was taken");
  if (result == AUTOMATION_RUN) {
    fuzzCheck(!file.empty() && file[0] != ' ' && file.size() < kAutomationMessageBytes, kAutomation,
              "a job names no file");
  }
  std::string path;
  const StartupKind kind = StartupActionFor(text, &path);
  fuzzCheck(kind == STARTUP_NEW || kind == STARTUP_NOTHING || !path.empty(), kAutomation,
            "a start without its file");
  // STARTUP_NEW is allowed for an empty command line alone, so text that was not understood must
  // come back as another kind.
  fuzzCheck(kind != STARTUP_NEW || text.empty(), kAutomation, "a command line was ignored");
  return 0;
}

int fuzzSettingsProfile(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  MapProfile in = profileOf(data, size);
  // The first save may round numbers to their six decimals; from then on a save is stable.
  MapProfile first = saved(&in);
  MapProfile second = saved(&first);
  MapProfile third = saved(&second);
  fuzzCheck(second.values == third.values, kSettings, "settings change each time they are saved");
  return 0;
}

int fuzzOutsidePrograms(const uint8_t *data, size_t size) {
  if (size > kFuzzMaxInput) return 0;
  wxMemoryInputStream stream(data, size);
  RegistryReader reader(stream);
  // Every value of the DNC package's key and one that is not there.
  for (const char *name : {kDncInstallValue, "Missing", "Count"}) {
    RegistryValue value;
    const int read = reader.ReadValue(kDncPackageKey, name, &value);
    fuzzCheck(read == 1 || (value.Size() == 0 && value.Data() == nullptr), "outside programs",
              "a failed read kept its data");
    fuzzCheck(value.Text().size() <= size_t(value.Size()), "outside programs", "text ran past its value");
    std::string text = "unchanged";
    // The preset text shows whether a refused read wrote to its output.
    if (!reader.ReadString(kDncPackageKey, name, &text)) {
      fuzzCheck(text == "unchanged", "outside programs", "a refused value changed the text");
    }
  }
  return 0;
}
