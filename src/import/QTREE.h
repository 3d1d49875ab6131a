#pragma once
// Quadtree over a surface's parameter rectangle: every leaf becomes triangles whose corners are
// surface points. Nodes are heap records; a node is a leaf (no children), split four ways (four
// distinct children), split in u only (children 0 and 1 the left and right halves, child 3
// repeats 0, child 2 repeats 1) or split in v only (children 0 and 3 the lower and upper
// halves, child 1 repeats 0, child 2 repeats 3). Quadrants and corners: 0 lower-left, 1
// lower-right, 2 upper-right, 3 upper-left. Sides: 0 bottom, 1 right, 2 top, 3 left; side i runs
// from corner i to corner (i + 1) mod 4.
//
// Lists of nodes (leaf lists, side lists) are BsLists of QuadtreeListNode records, freed with
// bslistFreeAll.
//
// Statuses: 0, -2 bad argument (a null node, a node that is not the root where the root is
// needed, an unbalanced tree while numbering mid-side vertices), -7 out of memory.

#include <cstdint>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "trace/trace.h"

struct QuadtreeNode {
  double u, v;          // centre
  double w;             // always 0
  double up, down;      // half extents in v: the cell is [u - left, u + right] x [v - down, v + up]
  double left, right;   // half extents in u
  int32_t corners[4];   // vertex numbers, -1 before numbering
  QuadtreeNode *parent; // null for the root
  QuadtreeNode *children[4];
};

struct QuadtreeListNode {
  QuadtreeListNode *next;
  QuadtreeListNode *prev;
  QuadtreeNode *node;
};

// A vertex's parameters in the vertex table of QTREENumberVertices.
struct QuadtreeUV {
  double u, v;
};

// A new root leaf over [u0, u1] x [v0, v1]. -2 for a null address or an empty range, -7.
int QTREECreateRoot(double u0, double u1, double v0, double v1, QuadtreeNode **out);
// Splits a leaf at its centre: direction 0 in u, 1 in v, 2 both ways; the children get the halves
// with corners -1. -2 for a null node, a node that is not a leaf or a bad direction, -7.
int QTREESplit(int direction, QuadtreeNode *leaf);
// Splits a leaf at the given parameters (su strictly inside its u range when splitting in u, sv
// in v). Same statuses as QTREESplit, -2 also for a split value outside the cell.
int QTREESplitAt(int direction, double su, double sv, QuadtreeNode *leaf);

int QTREEIsLeaf(const QuadtreeNode *node);
int QTREEIsSplitInU(const QuadtreeNode *node);
int QTREEIsSplitInV(const QuadtreeNode *node);
QuadtreeNode *QTREEChild(int quadrant, const QuadtreeNode *node);  // null for a leaf or bad quadrant
// The corner's (u, v, 0). -2 for a null node or output or a bad corner index.
int QTREECorner(int corner, const QuadtreeNode *node, Point3 *out);

// The node of the same size across the side; null at the tree's border and when the cell across
// is a larger leaf.
QuadtreeNode *QTREEFindNeighbour(int side, const QuadtreeNode *node);
// The leaves across the side, in order along it (from the side's start corner to its end
// corner); empty (count 0) without a neighbour. -2 for a null node or output, -7.
int QTREELeafNeighbours(int side, const QuadtreeNode *node, BsList *out);
int QTREECountNeighbours(int side, const QuadtreeNode *node, int *out);

// Distinct nodes of the tree, and its leaves depth first in quadrant order. -2 unless given the
// root.
int QTREECountNodes(const QuadtreeNode *root, int *out);
int QTREECollectLeaves(const QuadtreeNode *root, BsList *out);

// Splits leaves until no side of any leaf borders more than two leaves.
int QTREEBalance(QuadtreeNode *root);
// Numbers the leaf corners as mesh vertices, shared between leaves that meet there; the table
// (QuadtreeUV per vertex) is new and the caller's. -2 unless given the root, -7.
int QTREENumberVertices(QuadtreeNode *root, int *count, ElemArray **uv);
// Mask bit i set when side i has a mid-side vertex (two leaves across it); its number in
// numbers[i], else -1. -2 for more than two leaves across a side.
int QTREEMidSideVertices(const QuadtreeNode *leaf, int *mask, int numbers[4]);
// The mid-side vertex's (u, v, 0) of the side. -1 unless exactly two leaves border it.
int QTREEMidSidePoint(int side, const QuadtreeNode *leaf, Point3 *out);
// Appends the leaf's triangles (2 + k for k mid-side vertices, counter-clockwise) as three vertex
// numbers each to the int array and adds them to *count.
int QTREETriangulateLeaf(const QuadtreeNode *leaf, int *count, ElemArray *corners);
// The triangles of all leaves in leaf-list order in a new int array. -2 unless given the root.
int QTREETriangulate(const QuadtreeNode *root, int *count, ElemArray **corners);

// Refines the tree round every closed loop of the list so that a small loop is not lost inside one
// leaf: the leaf that holds the loop's box is split until the box crosses both centre lines of a
// leaf, then once more. Loops with a box of zero width or height refine nothing; refinement of
// one loop stops after a bounded number of splits.
int QTREERefineForLoops(QuadtreeNode *root, TraceList loops);

// Frees the tree below and with the node; nulls the pointer. Nothing for null.
void QTREEFree(QuadtreeNode **node);
