// The datasheet members' rule for their paired arrays; the arrays themselves
// are core/safearrays.h's.
#pragma once

#include "../core/safearrays.h"

// Both arrays of a request must have one dimension: else the member fails
// with E_INVALIDARG and the message "Invalid object/data template array
// dimentions, show be 1".
void CheckOneDimension(CActivity& activity, const CArrayCopy& first, const CArrayCopy& second);

