// Readings of the project model shared by the service groups: attribute
// values per case, unit conversion, object summaries.
#pragma once

#include "xmldom.h"
#include "xmlwriter.h"

#include <string>
#include <vector>

struct UnitOption
{
    std::wstring name;
    double factor = 1;
    double offset = 0;
    double Show(double stored) const { return stored * factor + offset; }
    double Store(double shown) const { return (shown - offset) / factor; }
};

// The unit set named `name` (the first one when `name` is empty).
XmlNode FindUnitSet(const XmlNode& root, const std::wstring& name);
std::vector<UnitOption> UnitOptionsOf(const XmlNode& unitSet, const std::wstring& quantity);
// The option an attribute is shown in within `unitSet`: its own choice,
// else the set's default for the quantity.
UnitOption DisplayUnit(const XmlNode& attribute, const XmlNode& unitSet);
UnitOption FindUnitOption(const XmlNode& unitSet, const std::wstring& quantity, const std::wstring& option);

// A case given by name or by identifier; the first case when `text` is empty.
XmlNode ResolveCase(const XmlNode& root, const std::wstring& text);

XmlNode FindAttribute(const XmlNode& object, const std::wstring& name);
std::optional<XmlNode> CaseValue(const XmlNode& attribute, const std::wstring& caseId);
// The value of a scalar attribute in a case, as shown in `unitSet`.
std::wstring ShownValue(const XmlNode& attribute, const std::wstring& caseId, const XmlNode& unitSet);

void WriteObjectSummary(CXmlWriter& out, const XmlNode& object, const wchar_t* element = L"Object");
bool IsDocumentFolder(const XmlNode& folder);
// Objects filed nowhere: neither a folder's content nor inside a pipe.
bool IsFiled(const XmlNode& root, const std::wstring& oid);
// Checks that the enumeration behind an attribute offers `value`.
void CheckEnumerationValue(const XmlNode& root, const XmlNode& attribute, const std::wstring& value);
