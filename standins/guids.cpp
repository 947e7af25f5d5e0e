// Defines the identifiers declared by the generated interface headers.
#include <initguid.h>

#include "TQStandIns_h.h"
#include "OutsideContract_h.h"
