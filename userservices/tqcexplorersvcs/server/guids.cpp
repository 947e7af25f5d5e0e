// Defines the identifiers declared by the generated interface headers.
#include <initguid.h>

#include "TQCExplorerSvcs_h.h"
#include "OutsideContract_h.h"
