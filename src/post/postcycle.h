#pragma once
// Cycle output: a CYCLE record switches a canned cycle on with its kind and parameters, the GOTO
// of each hole writes the cycle's macro with that hole's heights, and a CYCLE record switches it
// off again. Consecutive holes at the same height may be merged so that later holes write only
// their X and Y words. Turning thread cycles arrive as one CYCLE/THREAD record followed by the
// records of the thread, which the thread cycle consumes itself.
//
// Like the motion handlers, these work on the run's variables through g_postVarSlots.

#include <cstdint>
#include <cstdio>
#include <string>

struct PostClsCycle;
struct PostClsList;
struct PostClsThread;
struct PostDefinition;
struct PostVarTable;
struct SafeWriter;

// Switches a cycle on or off. *cycleActive is 1 only for a cycle that was accepted. 1 handled;
// -1 CYCL_TYPE missing; -2 cycle kind not supported; -3 the definition has no code for it.
int postCycle(const PostClsCycle *payload, const PostDefinition *post, FILE *listFile, int32_t *cycleActive);
// The cycle macro of a hole (xyOnly 1: only its X and Y words): the number of blocks written
// minus one; -1 when no cycle is active or a cycle variable is missing; -2 for a cycle without
// macro.
int postCyclePoint(int xyOnly, const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
// Keeps the sequence words and the X and Y words of a block text.
void postKeepXYWords(std::string *text);
// The cycle-off macro when a cycle-off is pending; the number of blocks written.
int postCycleOff(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
// 0 when the next hole of the list belongs to the active cycle at the same height (the records
// between are dropped and the hole's GOTO is at the head of the list), else -1 (the list is as
// it was).
int postCycleLookAhead(const PostDefinition *post, PostClsList *list);
// A turning thread cycle and the records of its pass, taken off the list and numbered with
// *recordNumber in the list file. 1; -2 thread kind not supported; -3 no code.
int postThreadCycle(int32_t *recordNumber, PostClsList *list, const PostClsThread *thread, const PostDefinition *post,
                    PostVarTable *table, SafeWriter *nc, FILE *listFile);
// Back to linear moves after a thread cycle. 0.
int postThreadEnd(const PostDefinition *post, PostVarTable *table);
