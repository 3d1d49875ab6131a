// ZQPostC "<definition.spm>" "<input.cls>" "<output>" "<code>" ["<list>"]: the console
// post-processor.

#include "post/postrun.h"

int main(int argc, char **argv) { return PostProcessorMain(argc, argv); }
