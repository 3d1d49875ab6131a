// fontconfig loses a few blocks while it parses its configuration files, once per process. The
// leak checker of the sanitizer builds is told to leave that library's blocks alone; every other
// leak still fails the run.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
