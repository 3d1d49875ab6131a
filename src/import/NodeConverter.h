#pragma once
// Running a Node.js converter script on a file: `node script file` started without a shell,
// standard input from /dev/null, its output collected up to a cap and the last line of its
// error output kept for the message.

#include <cstddef>
#include <string>

enum NodeConverterResult {
  NODE_CONVERTER_OK = 0,         // exited with status 0
  NODE_CONVERTER_NO_START,       // no pipe or process
  NODE_CONVERTER_NO_NODE,        // node is not installed
  NODE_CONVERTER_TOO_LARGE,      // output past the cap: stopped
  NODE_CONVERTER_TIMED_OUT,      // past the time limit: stopped
  NODE_CONVERTER_FAILED,         // exited otherwise; lastError holds its last error line
};

struct NodeConverterRun {
  NodeConverterResult result = NODE_CONVERTER_NO_START;
  std::string output;
  std::string lastError;
};

// The script `besideProgram` (a path relative to the program's folder) when it is there, else
// `built` (where the build found it; may be null); "" when neither names anything.
std::string nodeConverterScript(const char *besideProgram, const char *built);

// Runs the script on the file. timeLimitSeconds 0: no limit.
NodeConverterRun nodeConverterRun(const std::string &script, const char *path, size_t maxOutput,
                                  double timeLimitSeconds);

// Runs the converter script (it must exist) on the file: true with its output in *output, else
// false with *failure saying why in the words of the converter `name` ("3DM") and of what it
// reads (`what`, "3DM files").
bool nodeConverterReadFile(const std::string &script, const char *path, size_t maxOutput, double timeLimitSeconds,
                           const char *name, const char *what, std::string *output, std::string *failure);
