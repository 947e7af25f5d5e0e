// Defines the stand-in library's identifiers for the test executable.
#include <initguid.h>

#include "TQStandIns_h.h"
