/*
 * Fails the calling member through its activity unless both copies have one dimension; element
 * counts are not compared.
 */
#include "datasheetarrays.h"

namespace {

const wchar_t kDimensionMessage[] = L"Invalid object/data template array dimentions, show be 1";

} // namespace

void CheckOneDimension(CActivity& activity, const CArrayCopy& first, const CArrayCopy& second)
{
    if (first.Dimensions() != 1 || second.Dimensions() != 1) activity.Fail(E_INVALIDARG, kDimensionMessage);
}
