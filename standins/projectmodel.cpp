/*
 * Reads units, cases and attribute values straight from the project tree, keeping nothing between
 * calls. What a request cannot do without is raised as a fault when missing, while a case value
 * that may be absent comes back as an empty optional. ShownValue joins the parts: it takes the
 * stored number for a case, lets DisplayUnit pick the option, and converts with that option's
 * factor and offset. Names go into the XPath through XPathLiteral, so quotes in them do not break
 * the expression.
 */
#include "projectmodel.h"

#include "fault.h"
#include "projectindex.h"
#include "request.h"
#include "services.h"

namespace {

UnitOption ReadOption(const XmlNode& option)
{
    UnitOption unit;
    unit.name = option.AttrOr(L"Name");
    ParseDouble(option.AttrOr(L"Factor", L"1"), unit.factor);
    ParseDouble(option.AttrOr(L"Offset", L"0"), unit.offset);
    // UnitOption::Store divides by the factor, so zero is replaced by one.
    if (unit.factor == 0) unit.factor = 1;
    return unit;
}

} // namespace

XmlNode FindUnitSet(const XmlNode& root, const std::wstring& name)
{
    std::optional<XmlNode> found = name.empty() ? root.SelectOne(L"UnitSets/UnitSet")
                                                : root.SelectOne(L"UnitSets/UnitSet[@Name=" + XPathLiteral(name) + L"]");
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no unit set \"" + name + L"\"");
    return *found;
}

std::vector<UnitOption> UnitOptionsOf(const XmlNode& unitSet, const std::wstring& quantity)
{
    std::vector<UnitOption> options;
    for (const XmlNode& option : unitSet.Select(L"Quantity[@Name=" + XPathLiteral(quantity) + L"]/Option")) {
        options.push_back(ReadOption(option));
    }
    return options;
}

UnitOption FindUnitOption(const XmlNode& unitSet, const std::wstring& quantity, const std::wstring& option)
{
    for (const UnitOption& unit : UnitOptionsOf(unitSet, quantity)) {
        if (unit.name == option) return unit;
    }
    Fault(TQSI_E_NOTFOUND, L"The unit set \"" + unitSet.AttrOr(L"Name") + L"\" has no unit \"" + option + L"\" for " +
                               quantity);
}

UnitOption DisplayUnit(const XmlNode& attribute, const XmlNode& unitSet)
{
    const std::wstring quantity = attribute.AttrOr(L"Quantity");
    const std::wstring setName = unitSet.AttrOr(L"Name");
    std::optional<XmlNode> chosen = attribute.SelectOne(L"Display[@UnitSet=" + XPathLiteral(setName) + L"]");
    std::wstring option = chosen ? chosen->AttrOr(L"Unit") : std::wstring();
    // Reached both without a Display entry for this set and with one whose Unit is empty.
    if (option.empty()) {
        std::optional<XmlNode> quantityNode = unitSet.SelectOne(L"Quantity[@Name=" + XPathLiteral(quantity) + L"]");
        // A quantity the set does not know is shown unconverted: factor 1 and offset 0 leave a
        // stored 5 as 5.
        if (!quantityNode) return UnitOption{};
        option = quantityNode->AttrOr(L"Default");
    }
    // A chosen or default unit that the set does not offer raises TQSI_E_NOTFOUND; there is no
    // further fallback.
    return FindUnitOption(unitSet, quantity, option);
}

XmlNode ResolveCase(const XmlNode& root, const std::wstring& text)
{
    if (text.empty()) {
        std::optional<XmlNode> first = root.SelectOne(L"Cases/Case");
        if (!first) Fault(TQSI_E_NOTFOUND, L"The project has no cases");
        return *first;
    }
    // The name is tried before the identifier: with a case named "2" and another whose Id is 2,
    // the text "2" gives the named one.
    if (std::optional<XmlNode> named = root.SelectOne(L"Cases/Case[@Name=" + XPathLiteral(text) + L"]")) return *named;
    long id = 0;
    if (ParseLong(text, id)) return FindCaseById(root, id);
    Fault(TQSI_E_NOTFOUND, L"There is no case \"" + text + L"\"");
}

XmlNode FindAttribute(const XmlNode& object, const std::wstring& name)
{
    std::optional<XmlNode> found = object.SelectOne(L"Attribute[@Name=" + XPathLiteral(name) + L"]");
    if (!found) {
        Fault(TQSI_E_NOTFOUND, L"Object " + object.AttrOr(L"OID") + L" has no attribute \"" + name + L"\"");
    }
    return *found;
}

std::optional<XmlNode> CaseValue(const XmlNode& attribute, const std::wstring& caseId)
{
    return attribute.SelectOne(L"Value[@Case=" + XPathLiteral(caseId) + L"]");
}

std::wstring ShownValue(const XmlNode& attribute, const std::wstring& caseId, const XmlNode& unitSet)
{
    // Attributes of other types hold one value on the element itself, the same for every case and
    // unit set.
    if (attribute.AttrOr(L"Type") != L"Number") return attribute.AttrOr(L"Value");
    std::optional<XmlNode> value = CaseValue(attribute, caseId);
    if (!value) return std::wstring();
    double stored = 0;
    // Stored text that is not a number is shown as it stands, without a unit being looked up.
    if (!ParseDouble(value->Text(), stored)) return value->Text();
    // With factor 1.8 and offset 32, a stored 100 is shown as 212.
    return FormatNumber(DisplayUnit(attribute, unitSet).Show(stored));
}

void WriteObjectSummary(CXmlWriter& out, const XmlNode& object, const wchar_t* element)
{
    // The element is left open, so the caller can add attributes or children and has to end it.
    out.StartElement(element);
    out.AddAttribute(L"OID", object.AttrOr(L"OID"));
    out.AddAttribute(L"Class", object.AttrOr(L"Class"));
    out.AddAttribute(L"Name", object.AttrOr(L"Name"));
}

bool IsDocumentFolder(const XmlNode& folder)
{
    return folder.AttrOr(L"Class") == L"DocumentFolder";
}

bool IsFiled(const XmlNode& root, const std::wstring& oid)
{
    return IndexedIsFiled(root, oid);
}

void CheckEnumerationValue(const XmlNode& root, const XmlNode& attribute, const std::wstring& value)
{
    // An empty value passes even for an enumeration, so it can be left without a choice.
    if (attribute.AttrOr(L"Type") != L"Enumeration" || value.empty()) return;
    const std::wstring enumeration = attribute.AttrOr(L"Enumeration");
    // An enumeration that does not exist selects no options, so a nonempty value is refused then
    // too.
    for (const XmlNode& option :
         root.Select(L"Enumerations/Enumeration[@Name=" + XPathLiteral(enumeration) + L"]/Option")) {
        if (option.Text() == value) return;
    }
    Fault(TQSI_E_REFUSED, L"\"" + value + L"\" is not an option of the enumeration \"" + enumeration + L"\"");
}
