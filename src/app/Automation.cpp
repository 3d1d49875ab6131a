/*
 * Works out from a text what the program is asked to do, and the file name that goes with it,
 * without touching the file. Automation messages and the start-up command line both end in
 * ParseBatchSwitch, but the command line is first tried as a file to open. No state is kept
 * between calls. The file name is written only when a job or a file was found, and its pointer may
 * be null.
 */
#include "app/Automation.h"

#include <cstring>

int ParseBatchSwitch(const std::string &text, std::string *fileName) {
  const std::size_t at = text.find("-i");
  if (at == std::string::npos) return 0;
  const std::string rest = text.substr(at);
  if (rest.size() < 3) return 0;
  // Starts behind the switch: "-i job.txt" moves i from 2 to 3 and gives "job.txt", and
  // "-ijob.txt" gives the same.
  std::size_t i = 2;
  while (i < rest.size() && rest[i] == ' ') ++i;
  if (i >= rest.size()) return 0;
  if (fileName) *fileName = rest.substr(i);
  return 1;
}

AutomationResult AutomationDecode(const void *data, std::size_t size, std::string *fileName) {
  if (!data || size != kAutomationMessageBytes) return AUTOMATION_WRONG_SIZE;
  const char *bytes = static_cast<const char *>(data);
  // Looks at 1023 bytes at most, so a message without any NUL still ends inside the buffer.
  const std::size_t length = strnlen(bytes, kAutomationMessageBytes - 1);
  const std::string text(bytes, length);
  if (text.empty()) return AUTOMATION_IGNORED;
  return ParseBatchSwitch(text, fileName) ? AUTOMATION_RUN : AUTOMATION_IGNORED;
}

namespace {

// The extensions the document opens, both cases as the open dispatcher takes them.
constexpr const char *kOpenable[] = {".sdp", ".stl", ".sla", ".3dm", ".dxf", ".dwg",
                                     ".wrl", ".raw", ".igs", ".stp", ".vda"};

std::string lowered(std::string s) {
  for (char &c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

// Takes off the outer blanks, then one pair of quotes; blanks inside the quotes stay. A single
// quote character is kept, since a pair needs two.
std::string unquoted(const std::string &s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  if (e - b >= 2 && s[b] == '"' && s[e - 1] == '"') {
    ++b;
    --e;
  }
  return s.substr(b, e - b);
}

}  // namespace

int IsOpenableExtension(const std::string &fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder: "/a.b/part" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  const std::string ext = fileName.substr(dot);
  // Lower or upper case as written, not mixed.
  const std::string lower = lowered(ext);
  if (ext != lower) {
    std::string upper = lower;
    for (char &c : upper) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    // ".STL" passes here, while ".Stl" equals neither ".stl" nor ".STL" and is refused.
    if (ext != upper) return 0;
  }
  for (const char *known : kOpenable) {
    if (lower == known) return 1;
  }
  return 0;
}

StartupKind StartupActionFor(const std::string &commandLine, std::string *path) {
  if (commandLine.empty()) return STARTUP_NEW;
  if (commandLine.find(".zqp") != std::string::npos) {
    if (path) *path = unquoted(commandLine);
    return STARTUP_OPEN;
  }
  const std::string file = unquoted(commandLine);
  // The switch counts here only at the start of the line: "my-inlet.stl" is opened although it
  // contains "-i", while "-i part.stl" goes on to the batch test.
  if (commandLine.find("-i") != 0 && IsOpenableExtension(file)) {
    if (path) *path = file;
    return STARTUP_OPEN;
  }
  std::string job;
  if (ParseBatchSwitch(commandLine, &job)) {
    if (path) *path = job;
    return STARTUP_BATCH;
  }
  return STARTUP_NOTHING;
}
