// Helpers for the folder, enumeration and graphic-object member tests: call
// records of the two ways of priming a call object, and caller arrays built
// from element lists.
#pragma once

#include "support/membertest.h"
#include "support/testarray.h"

#include <functional>
#include <string>
#include <vector>

// CreateServiceCall, Initialize(0), SetServer(server), SetMethod(method).
Steps Primed(const wchar_t* method, const wchar_t* server = L"TQDBExplorerSvcs.Main");

// The records one ObjectID element per text writes.
Steps ObjectIdSteps(std::initializer_list<const wchar_t*> texts);

// The full call record of AddFolderContent or RemoveFolderContent (`name`)
// for folder `folder` with these ObjectID texts.
Steps ContentEditSteps(const wchar_t* name, LONG folder, std::initializer_list<const wchar_t*> texts);

// Element makers for VariantArray; each call gives a fresh value.
using VariantMaker = std::function<void(VARIANT&)>;
VariantMaker I4(LONG value);
VariantMaker I2(SHORT value);
VariantMaker I8(LONGLONG value);
VariantMaker R8(double value);
VariantMaker Bool(bool value);
VariantMaker Text(const wchar_t* text);   // null gives a VT_BSTR holding null
VariantMaker Empty();
VariantMaker Null();

// One dimension of VT_VARIANT elements from `lowerBound` on.
TestArray VariantArray(const std::vector<VariantMaker>& elements, LONG lowerBound = 0);
TestArray LongArray(const std::vector<LONG>& elements, LONG lowerBound = 0);
TestArray ShortArray(const std::vector<SHORT>& elements);
TestArray TextArray(const std::vector<const wchar_t*>& elements);
