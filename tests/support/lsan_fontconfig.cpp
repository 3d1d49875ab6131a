// fontconfig loses a few blocks while it parses its configuration files, once per process. The
// leak checker of the sanitizer builds is told to leave that library's blocks alone; every other
// leak still fails the run.
// Open CASCADE's data exchange keeps the same kind of blocks: its parameter tables and controllers
// made once per process, and the IGES parser's buffers of the last file read.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:Interface_Static::Init\n"
         "leak:IFSelect_Editor\n"
         "leak:IGESControl_Controller\n"
         "leak:STEPControl_Controller\n"
         "leak:STEPCAFControl_Controller\n"
         "leak:XSAlgo::Init\n"
         "leak:TPrsStd_DriverTable::Get\n"
         "leak:iges_initfile\n"
         "leak:igesread\n"
         "leak:GeomToStep_Make\n";
}
