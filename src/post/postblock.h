#pragma once
// Block output: every line the post-processor writes into the NC file is a block format of the
// post definition in which bracketed variable names ([G_CODE], [NEXT_X] ...) stand for values of
// the variable table. The block writer substitutes them, leaves out words whose value has not
// changed (modal output), adds the sequence number and the end-of-block character, drops blocks
// that carry nothing and writes the result to the NC file and the list file.
//
// The engine reaches the catalogue variables through g_postVarSlots, so the table handed in must
// be the run's table built with those slots (PpgTabUtilBuildTable / PpgTabUtilBuildInternal);
// other bracketed names of a block are looked up in the table by name. Each block text is split
// into its pieces once and kept in a small per-thread table of recent texts.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct PostDefinition;
struct PostVarTable;
struct PtrArray;
struct SafeWriter;

// How a block is written.
enum BlockKind : int32_t {
  BK_PLAIN = 1,         // as it is
  BK_NUMBERED = 2,      // with a sequence number
  BK_EOB = 3,           // with the end-of-block character
  BK_NUMBERED_EOB = 4,  // with both
};

// Substitutions per formatting of one block; a block that needs more (texts that name each other,
// or hold their own name and more) keeps the rest literally and counts one translation error.
inline constexpr int kPostMaxSubstitutions = 1024;
// Zero padding of sequence numbers and coordinates never makes a number longer than this.
inline constexpr int kPostMaxPadDigits = 32;

// Substitutes, numbers and writes one block: the NC file gets "%s\n", the list file (may be null)
// "\t\t%s\n". 1 when a block was written, 0 when nothing was. A failed NC write is recorded on
// the writer (its commit then fails). nc may be null (nothing is written there).
int postWriteBlock(std::string_view format, const PostDefinition *post, int kind, PostVarTable *table,
                   SafeWriter *nc, FILE *listFile);
// postWriteBlock of the definition's linear block (MOTION_LinearBlock, of the kind
// postNumberedEobKind gives), with the same output and changes of the variables: the block of a
// plain move is formatted from the block's pieces, split once, any other block the general way.
// *byPlan (may be null) is 1 when the pieces were used, else 0.
int postWriteLinearBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                         int *byPlan);
// postWriteLinearBlock for the motion writer, which has seen [G_CODE] "[LINEAR]": numberAxes has
// a bit (1 X, 2 Y, 4 Z) for each NEXT coordinate whose text is a number without a bracket.
int postWriteLinearMove(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile,
                        unsigned numberAxes);
// The definition does not change from this call to the next one (null: it may change again): the
// linear block of the motion writer is then checked against it once.
void postBlockHoldDefinition(const PostDefinition *post);
// Substitutes the variables of text in place.
void postFormatBlock(const PostDefinition *post, int kind, std::string *text, PostVarTable *table);
// The same by searching the text for tokens at every substitution: slower, the reference for
// postFormatBlock, which compiles each block text once into its pieces.
void postFormatBlockByText(const PostDefinition *post, int kind, std::string *text, PostVarTable *table);
// Advances [SEQNUM]: its text becomes the number to write now, its value the next number, which is
// returned.
int32_t postNextSequenceNumber(const PostDefinition *post);
// 1 when the format holds a linear axis word and no rotary word.
int postBlockHasLinearAxis(std::string_view format);
// postAddPendingCoolant, postAddPendingFeed and postAddPendingSpindle in this order; nothing for
// an empty text.
void postAddPendingWords(std::string *text);
void postAddPendingCoolant(std::string *text);
void postAddPendingFeed(std::string *text);
void postAddPendingSpindle(std::string *text);
// A text with a [FEEDRATE] or [FEEDRATE_BLK] token becomes the concatenation of all its other
// tokens; any other text is left unchanged.
void postStripFeedWords(std::string *text);
// Puts '0's in front of the digits before the decimal character until there are at least
// GENERAL_XYZLeadingZerosNumOfDigit of them (a sign stays in front). A text without the decimal
// character is left unchanged.
void postPadIntegerDigits(const PostDefinition *post, std::string *text);

// The block kinds a caller chooses by GENERAL_UseSequencNo: BK_NUMBERED or BK_PLAIN, and
// BK_NUMBERED_EOB or BK_EOB.
int postNumberedKind(const PostDefinition *post);
int postNumberedEobKind(const PostDefinition *post);
// Writes every line of a macro text as a block of the kind; the number of blocks written.
int postWriteMacro(const PtrArray *lines, const PostDefinition *post, int kind, PostVarTable *table,
                   SafeWriter *nc, FILE *listFile);

// "[SPINDLE_BLK]" when it is pending; "[FEEDRATE_BLK]" when FEEDRATE_OutputPlace is 0.
void postWriteSpindleBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
void postWriteFeedBlock(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
// The start-up macro (each CL file) and the end macro (once a run), non-empty lines as BK_PLAIN.
void postWriteStartup(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
void postWriteEnd(const PostDefinition *post, PostVarTable *table, SafeWriter *nc, FILE *listFile);
