// Spindara1_0: the interactive main program.
#include "app/KeltApp.h"

wxIMPLEMENT_APP(CKeltApp);
