#pragma once
// Rotary axis output: rotary-table and rotary-head statements turn the fourth axis to an angle,
// and moves with a tool axis give the angle that brings the tool upright together with the
// linear coordinates of a rotary machine. Their blocks are the definition's fourth-axis block
// list, written through filters that keep the words each kind of move needs.
//
// Like the motion handlers, these work on the run's variables through g_postVarSlots.

#include <cstdio>
#include <string>

struct Point3;
struct PostClsList;
struct PostClsPointAxis;
struct PostClsRotary;
struct PostDefinition;
struct PostVarTable;
struct SafeWriter;

// Axis word, direction word and angle of a rotary-table statement. 1.
int postRotaryTable(const PostClsRotary *payload, const PostDefinition *post);
// The same for a rotary head, and its feed. 1.
int postRotaryHead(const PostClsRotary *payload, const PostDefinition *post);
// The fourth-axis block list through postKeepRotaryWords; the number of blocks written.
int postWriteRotaryTableBlocks(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
int postWriteRotaryHeadBlocks(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);

// The machine coordinates and the rotary angle of a move with a tool axis, with the rotary centre
// and axis of the list header. *angleUnchanged is 1 when the written angle did not change. The
// number of linear axes whose written value changed.
int postGotoToolAxis(const PostClsPointAxis *payload, const PostClsList *header, int notFirstMove,
                     const PostDefinition *post, int *angleUnchanged);
// The fourth-axis block list through postKeepToolAxisWords; the number of blocks written.
int postWriteToolAxisBlocks(int angleUnchanged, int angleModal, const Point3 *rotaryAxis, const PostDefinition *post,
                            PostVarTable *table, SafeWriter *nc, FILE *listFile);

// The block filters: the text is rebuilt from the tokens kept, each with the text in front of
// it; the text after the last token goes.
void postKeepRotaryWords(std::string *text);
void postKeepToolAxisWords(int angleUnchanged, int angleModal, const Point3 *rotaryAxis, std::string *text);
