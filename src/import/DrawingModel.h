#pragma once
// One model of a 2D/3D drawing, filled by the DXF reader and by the reader of the drawing
// converter's JSON, and read by the drawing importer: layers, the MEASUREMENT variable and the
// blocks with their entities. Layout blocks ("*Model_Space", "*Paper_Space...") hold what the
// drawing shows; other blocks are reached through inserts. Angles are radians; points of
// arcs, circles, light-weight polylines and texts are in the entity's plane (normal), the others
// in world coordinates.

#include <cstdint>
#include <string>
#include <vector>

#include "core/bs.h"

enum DrawingEntityKind : int32_t {
  DRAWING_OTHER = 0,   // anything the importer does not convert
  DRAWING_LINE,
  DRAWING_ARC,
  DRAWING_CIRCLE,
  DRAWING_ELLIPSE,
  DRAWING_LWPOLYLINE,
  DRAWING_POLYLINE2D,
  DRAWING_POLYLINE3D,
  DRAWING_POLYFACE,
  DRAWING_POLYMESH,
  DRAWING_FACE3D,
  DRAWING_POINT,
  DRAWING_SPLINE,
  DRAWING_TEXT,
  DRAWING_MTEXT,
  DRAWING_RTEXT,
  DRAWING_INSERT,
};

// Vertex of a polyline; a polyface face record has face != 0 and its 1-based corner indexes
// (negative: invisible edge, 0: unused) in index.
struct DrawingVertex {
  Point3 p{};
  double bulge = 0;
  int32_t face = 0;
  int32_t index[4] = {0, 0, 0, 0};
};

struct DrawingEntity {
  DrawingEntityKind kind = DRAWING_OTHER;
  std::string layer = "0";
  uint8_t red = 255, green = 255, blue = 255;   // the entity's colour as red, green and blue
  Point3 normal{0, 0, 1};
  Point3 p[4]{};           // line: start, end; 3D face: corners; arc/circle/ellipse/point/text/insert: p[0]
  double radius = 0;       // arc, circle
  double start = 0, end = 0;   // arc angles, ellipse parameters
  Point3 majorAxis{};      // ellipse: major axis (length = major radius)
  double ratio = 1;        // ellipse: minor / major
  int32_t closed = 0;      // polylines: closed; polygon mesh: bit 1 closed in M, bit 32 closed in N
  int32_t m = 0, n = 0;    // polygon mesh grid
  std::vector<DrawingVertex> vertices;
  // spline
  int32_t degree = 0;
  int32_t rational = 0;
  std::vector<Point3> controlPoints;
  std::vector<double> knots, weights;
  std::vector<Point3> fitPoints;
  // text: p[0] position (MTEXT: insertion point in world coordinates), MTEXT p[1] its direction
  std::string text, style;
  double height = 0, rotation = 0, width = 0;
  int32_t hAlign = 0, vAlign = 0, attachment = 1;
  double lineSpacing = 1;           // MTEXT line spacing factor
  int32_t lineSpacingStyle = 0;     // MTEXT
  int32_t drawingDirection = 1;     // MTEXT: 1 left to right, 3 top to bottom, 5 by style
  // insert
  std::string block;
  double sx = 1, sy = 1, sz = 1;
};

struct DrawingBlock {
  std::string name;
  Point3 base{};
  bool layout = false;
  std::vector<DrawingEntity> entities;
};

struct DrawingLayer {
  std::string name;
  int32_t colorIndex = 7;   // 0 by block, 256 by layer
  uint8_t red = 255, green = 255, blue = 255;
};

// A text style: its name, the file of its font (as the drawing names it) and its flags.
struct DrawingTextStyle {
  std::string name, fontFile;
  int32_t flags = 0;
};

struct Drawing {
  std::vector<DrawingLayer> layers;
  std::vector<DrawingTextStyle> styles;
  int32_t measurement = 0;   // the MEASUREMENT variable; 1 metric
  std::vector<DrawingBlock> blocks;
};

// Red, green and blue of a colour index of the standard 256-colour table (1 .. 255); white for
// others.
void drawingIndexColour(int index, uint8_t *red, uint8_t *green, uint8_t *blue);
// True when the block name marks a layout (model space or a paper-space layout), any case.
bool drawingIsLayoutName(const std::string &name);
