#pragma once
// 3DM models through the 3DM converter: a Node.js script over a WebAssembly build of the 3DM
// library (platform/rhino/3dm2json.mjs), started without a shell, whose JSON description of the
// model is read into a RhinoFile.

#include <string>

#include "import/RhinoModel.h"

// Status of a model that cannot be read (damaged file, failing converter, no Node, bad JSON).
enum : int { RHINO_ST_DAMAGED = -55 };

// Reads the converter's JSON text into *out (emptied first). A table entry (material, layer) that
// is not of the converter's form is kept as a null entry; an object entry that is not ends the
// objects there (objectTableDamaged 1). 0; -55 for text that is no JSON, not of the converter's
// form at its top level, nested too deeply; -7 without memory. *message (may be null) says why.
int RhinoConverterParseJson(const std::string &json, RhinoFile *out, std::string *message);

// Runs the converter on the file and parses its output. 0; -8 when the file does not open; -55
// when Node or the converter is missing, the converter fails or runs past the time limit, its
// output exceeds the size cap or is not valid; *message says which.
int RhinoConverterRead(const char *path, RhinoFile *out, std::string *message);

// Seconds the converter may run (default 600); for tests.
void RhinoConverterSetTimeLimit(int seconds);
