#pragma once
// Arc, helix and spiral output: the CIRCLE record sets the plane, the centre, the I/J/K offsets,
// the radius and the arc's motion code; the GOTO that follows sets the end point, and the motion
// writer writes the arc through the block writers here. A definition that limits the angle of
// an arc gets the arc as several pieces.
//
// Like the motion handlers, these work on the run's variables through g_postVarSlots.

#include <cstdint>
#include <cstdio>

struct Point3;
struct PostClsCircle;
struct PostClsHelix;
struct PostClsSpiral;
struct PostDefinition;
struct PostVarTable;
struct SafeWriter;

// Move flags of a CIRCLE (ClFileState::moveFlags).
inline constexpr int kPostMoveHelix = 2;
inline constexpr int kPostMoveSpiral = 4;

// Plane, centre, offsets, radius and motion code of an arc; sets post->CIRCLE.ActivePlane. 1.
int postCircle(int moveFlags, const PostClsCircle *circle, PostDefinition *post);
// The helix or spiral values of the next CIRCLE. A lead of 0 writes 0 revolutions and angle and
// a warning into the list file (may be null). 1.
int postHelix(const PostClsHelix *helix, const PostDefinition *post, FILE *listFile);
int postSpiral(const PostClsSpiral *spiral, const PostDefinition *post, FILE *listFile);

// The arc, helix or spiral blocks of the current plane; the number written.
int postWriteArc(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
int postWriteHelix(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
int postWriteSpiral(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);

// Writes the arc from start to end about the centre (absolute positions as written) in pieces of
// at most the limit angle (degrees; pieces of at least 30 degrees, no split above 330 degrees).
// An arc whose end is its start is a full turn. The number of blocks written.
int postWriteLimitedArc(double limitDegrees, int clockwise, const Point3 *centre, const Point3 *start,
                        const Point3 *end, const PostDefinition *post, PostVarTable *table, SafeWriter *nc,
                        FILE *listFile);
// Sets the variables of one arc piece ending at the point (absolute).
void postSetArcPiece(int clockwise, const Point3 *centre, const Point3 *end, double radius,
                     const PostDefinition *post);

// The absolute start point of the arc of the last CIRCLE (the position before it).
void postArcStart(Point3 *start);
