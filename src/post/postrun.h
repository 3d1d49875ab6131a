#pragma once
// The post-processor program and its run: the command line, the run record, the order in which
// the post definition, the variable table, the output files and the CL files are handled, the
// console messages and the result.

struct PtrArray;
struct PostUnposted;

// One run, zero-filled at creation.
struct PostJob {
  char ncPath[1024];    // NC output file; gains its extension during the run
  char listPath[1024];  // list file; empty when none was given
  char postPath[1024];  // post definition file
  PtrArray *clFiles;    // the CL input files, each a malloc'ed copy of its path (capacity 25, grow-by 5)
};

// Results of postRun besides 0 and a positive count of translation errors.
enum PostRunResult : int {
  POST_RUN_NC_FAILED = -1,   // the NC file cannot be created or written
  POST_RUN_BAD_POST = -2,    // the post definition is missing, unreadable or lacks its header line
  POST_RUN_CL_FAILED = -3,   // a CL file cannot be read (later files are still processed)
  POST_RUN_NO_MEMORY = -7,   // memory ran out; no NC file is written
};

// The console program: prints its messages on standard output and returns the exit code, 0 after
// a run that wrote the NC file (translation errors included), 1 otherwise, and 1 when a statement
// of the CL file could not be posted (each named on the console): a shorter program is no success.
int PostProcessorMain(int argc, char **argv);

// 0, or -7 without memory.
int postJobCreate(PostJob **out);
// Frees every CL path, the array and the record; nulls the pointer.
void postJobFree(PostJob **job);
// Frees every CL path and empties the array.
void postJobClearInputs(PostJob *job);

// Runs the job: 0 or the number of translation errors, or a PostRunResult. The NC file is written
// beside its target and replaces it when complete; a list file that cannot be created is left out.
// Statements that could not be posted are counted in *unposted (may be null).
int postRun(PostJob *job, PostUnposted *unposted = nullptr);
