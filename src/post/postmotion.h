#pragma once
// Motion and feed output: the handlers of GOTO, RAPID, FEDRAT and FEDSET turn CL values into the
// coordinate and feed variables (scaled for the output units and the machine, rounded to the
// definition's decimal places, kept as written and as absolute values) and the motion writer
// writes the block or blocks of the current motion code.
//
// Like the block writer, these work on the run's variables through g_postVarSlots.

#include <cstdint>
#include <cstdio>

struct PostClsFeedRate;
struct PostClsFeedSet;
struct PostDefinition;
struct PostVar;
struct PostVarTable;
struct SafeWriter;

// Sets the coordinate variables of a move to the point; the number of axes whose written value
// changed (0 to 3). notFirstMove 0 (the first move of a CL file) counts every axis as changed.
int postGoto(double x, double y, double z, double zScale, int notFirstMove, const PostDefinition *post);
// After a tool change, whose blocks may move the machine: the axes the next move leaves where they
// were are written all the same (absolute output; an incremental word stays as it was).
void postForgetModalAxes(const PostDefinition *post);
// The next move is a rapid move at the highest feed. 1.
int postRapid(const PostDefinition *post);
// 1 when the feed block has to be written, else 0. Clamped feeds are reported in the list file
// (may be null).
int postFeedRate(const PostClsFeedRate *payload, const PostDefinition *post, FILE *listFile);
// The feed of one move kind. 0.
int postFeedSet(const PostClsFeedSet *payload, const PostDefinition *post);
// Writes the block or blocks of the current motion code ([G_CODE]); the number written.
int postWriteMotion(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);

// The texts of [NEXT_NONMDL_L] and [NEXT_NONMDL_E]: a move sets the angle's value at once and
// their texts when a block (or anyone else who reads the texts) calls this. The texts of the
// absolute, non-modal and CURR X, Y and Z and the radius's value, which a move leaves to be made
// when read, are made too.
void postFlushPolarTexts();
// Those texts of the absolute, non-modal and CURR X, Y and Z and the radius's value alone.
void postFlushAxisTexts();
// 1 (the default): a move leaves those to be made when read; 0: a move makes them at once.
void postSetDeferredAxisTexts(int deferred);

// Helpers shared by the move handlers.
// 10 raised to -(n + 1); 0.1 for n below 1. Two values rounded to n places count as equal within it.
double postRoundTolerance(int n);
// bsRoundDigits(x, n), bit for bit, made faster for the decimal places of coordinates and feeds.
double postRoundDigits(double x, int n);
// The text and value TabFormatReal gives, made faster for the values of moves and feeds.
void postFormatReal(PostVar *var, double x, int keepPoint, int trailingZeros, int decimals, int plusSign);
// A coordinate in the motion format (MOTION_NumOfDecimalPlaces, MOTION_ShowMotionTrailingZeros).
void postFormatMotion(PostVar *var, double x, const PostDefinition *post);
// A feed in the feed format (FEEDRATE_NumOfDecimalPlaces, FEEDRATE_ShowTrailingZeros).
void postFormatFeed(PostVar *var, double x, const PostDefinition *post);
