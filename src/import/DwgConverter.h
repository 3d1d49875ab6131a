#pragma once
// DWG drawings through the drawing converter: a Node.js script over a WebAssembly build of a DWG
// library, started without a shell, whose JSON description of the drawing is read into the
// drawing model.

#include <string>

#include "import/DrawingModel.h"

// Reads the converter's JSON text into *out (emptied first). 0; -18 for text that is no JSON,
// not of the converter's form or holds out-of-range values, with *out emptied and *message (may
// be null) saying why.
int DwgConverterParseJson(const std::string &json, Drawing *out, std::string *message);

// Runs the converter on the file and parses its output. 0; -8 when the file does not open; -18
// when Node or the converter is missing, the converter fails or runs past the time limit, its
// output exceeds the size cap or is not valid; *message says which.
int DwgConverterRead(const char *path, Drawing *out, std::string *message);

// The converter's time limit in seconds (600 unless set; 0 or less restores 600).
void DwgConverterSetTimeLimit(int seconds);
