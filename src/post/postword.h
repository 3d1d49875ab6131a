#pragma once
// Post word statements: the CL statements that carry machine instructions (LOADTL, TLDATA,
// SPINDL, COOLNT, CUTTER, MODE, PPRINT, MOPNM ...). Each is parsed into its record and handed to
// the catalogue setter that turns it into variables.

struct ElemArray;
struct PostClsPostWord;
struct PostDefinition;
struct PostVarTable;

// toolNumbers: the int32 tool numbers of the CL file's LOADTL statements in order. The setter's
// result, 1 for a major word that is not handled here, or -7 when the minor text cannot be split
// for want of memory.
int postPostWord(const ElemArray *toolNumbers, const PostClsPostWord *word, const PostDefinition *post,
                 PostVarTable *table);
