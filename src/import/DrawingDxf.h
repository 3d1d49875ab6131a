#pragma once
// Reads a text DXF file into the drawing model through dxflib.

#include "import/DrawingModel.h"

// Fills *out (emptied first) from the DXF file at path. 0; -2 for a null argument; -8 when the
// file does not open; -18 for a binary DXF, a file that is no DXF or one that ends inside its
// sections, with *out emptied. message (may be null) receives a sentence for the user on failure.
int DrawingReadDxf(const char *path, Drawing *out, std::string *message);
