/*
 * Finds a sans font file through fontconfig and renders its Latin-1 characters with FreeType into
 * 1-bit bitmaps. viewFontFile gives a path or an empty string, and viewRenderGlyphs answers an
 * empty path with false, so the result of one can go straight into the other. Two small owner
 * structs release the FreeType handles on each return path.
 */
#include "app/ViewFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

struct FtFace {
  FT_Face face = nullptr;
  ~FtFace() {
    if (face) FT_Done_Face(face);
  }
};

}  // namespace

std::string viewFontFile(bool bold) {
  std::string file;
  FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(bold ? "sans:bold" : "sans"));
  if (pattern == nullptr) return file;
  // Both substitutions have to be applied to the pattern before FcFontMatch can choose well.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    FcChar8 *name = nullptr;
    // The string belongs to the match, so it is copied before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name != nullptr)
      file = reinterpret_cast<const char *>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

bool viewRenderGlyphs(const std::string &file, int pixelHeight, std::vector<ViewGlyph> *out) {
  out->clear();
  FtLibrary library;
  if (library.lib == nullptr || file.empty()) return false;
  // Declared after library so that it is destroyed first: a face must go before the library that
  // made it.
  FtFace face;
  if (FT_New_Face(library.lib, file.c_str(), 0, &face.face) != 0) return false;
  if (FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(pixelHeight)) != 0) return false;
  out->resize(256);
  // Code points 0..254 as Latin-1.
  for (int c = 0; c < 255; ++c) {
    ViewGlyph &g = (*out)[size_t(c)];
    if (FT_Load_Char(face.face, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot slot = face.face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    // The advance comes in 1/64 pixel, so 640 means 10 pixels. It is set before the empty-bitmap
    // test, so a space still moves the pen.
    g.advance = float(slot->advance.x) / 64.0f;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) continue;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    g.originX = float(-slot->bitmap_left);
    // Rows below the baseline: 12 rows with a top of 9 give 3.
    g.originY = float(g.height - slot->bitmap_top);
    // Rounds a row up to whole 4-byte words: 10 pixels take 4 bytes, 33 take 8.
    const int stride = (g.width + 31) / 32 * 4;
    g.bits.assign(size_t(stride) * size_t(g.height), 0);
    const int srcStride = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int row = 0; row < g.height; ++row) {
      const uint8_t *src = bm.buffer + size_t(row) * size_t(srcStride);
      uint8_t *dst = g.bits.data() + size_t(g.height - 1 - row) * size_t(stride);
      for (int b = 0; b < (g.width + 7) / 8 && b < srcStride; ++b) dst[b] = src[b];
    }
  }
  return true;
}
