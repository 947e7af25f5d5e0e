// TQDBExplorerSvcs.Main, attributes, units and workspace questions.
#include "fault.h"
#include "projectindex.h"
#include "projectmodel.h"
#include "services.h"

#include <algorithm>

namespace {

XmlNode ObjectOf(const XmlNode& root, const XmlNode& request, const wchar_t* name = L"OID")
{
    return FindObject(root, RequireLong(request, name));
}

// The same spelling is stored in the project: the queries for unreleased and unretrieved data
// compare with the word False exactly.
std::wstring YesNo(bool value)
{
    return value ? L"True" : L"False";
}

std::wstring GetUnitSets(CProject& project, const CRequest&)
{
    CXmlWriter out;
    out.StartElement(L"UnitSets");
    for (const XmlNode& set : project.Root().Select(L"UnitSets/UnitSet")) {
        out.StartElement(L"UnitSet");
        out.AddAttribute(L"Name", set.AttrOr(L"Name"));
        out.EndElement(L"UnitSet");
    }
    out.EndElement(L"UnitSets");
    return out.Text();
}

// <UnitOptions OID Case AttrName SetName/>: the units the set offers for the
// attribute's quantity, each with the attribute's value in it.
std::wstring GetUnitOptions(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"UnitOptions");
    XmlNode attribute = FindAttribute(ObjectOf(root, element), RequireText(element, L"AttrName"));
    XmlNode unitSet = FindUnitSet(root, RequireText(element, L"SetName"));
    XmlNode caseNode = ResolveCase(root, RequireText(element, L"Case"));
    const std::wstring quantity = attribute.AttrOr(L"Quantity");
    // Units hang on the quantity, so an attribute without one is refused before any output is
    // built.
    if (quantity.empty()) Fault(TQSI_E_REFUSED, L"The attribute \"" + attribute.AttrOr(L"Name") + L"\" has no units");

    double stored = 0;
    std::optional<XmlNode> value = CaseValue(attribute, caseNode.AttrOr(L"Id"));
    // Both a stored value and a readable number are needed. Otherwise the options are still
    // listed, but without a Value, so that the initial 0 of stored is not shown as if it were
    // data.
    const bool hasValue = value && ParseDouble(value->Text(), stored);
    CXmlWriter out;
    out.StartElement(L"UnitOptions");
    out.AddAttribute(L"OID", element.AttrOr(L"OID"));
    out.AddAttribute(L"AttrName", attribute.AttrOr(L"Name"));
    out.AddAttribute(L"Quantity", quantity);
    out.AddAttribute(L"SetName", unitSet.AttrOr(L"Name"));
    out.AddAttribute(L"Case", caseNode.AttrOr(L"Name"));
    // The unit now in use for this unit set, so that a client can mark it among the options that
    // follow.
    out.AddAttribute(L"Current", DisplayUnit(attribute, unitSet).name);
    for (const UnitOption& option : UnitOptionsOf(unitSet, quantity)) {
        out.StartElement(L"Option");
        out.AddAttribute(L"Name", option.name);
        // One stored number serves all options: each converts it for display with its own Show,
        // and nothing in the project changes.
        if (hasValue) out.AddAttribute(L"Value", FormatNumber(option.Show(stored)));
        out.EndElement(L"Option");
    }
    out.EndElement(L"UnitOptions");
    return out.Text();
}

// <SetAttributeUnits OID Case AttrName SetName Option/>: the attribute is
// shown in that unit from now on; the answer is its value in it.
std::wstring SetAttribUnits(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Root(L"SetAttributeUnits");
        XmlNode attribute = FindAttribute(ObjectOf(root, element), RequireText(element, L"AttrName"));
        XmlNode unitSet = FindUnitSet(root, RequireText(element, L"SetName"));
        XmlNode caseNode = ResolveCase(root, RequireText(element, L"Case"));
        const std::wstring setName = unitSet.AttrOr(L"Name");
        // The lookups all come before the first write, so a request that fails in one of them has
        // not yet added or altered a Display element.
        const UnitOption option =
            FindUnitOption(unitSet, attribute.AttrOr(L"Quantity"), RequireText(element, L"Option"));
        // An attribute keeps one Display per unit set. An existing one is reused, so choosing a
        // second unit replaces the first, and the choices made for other unit sets stay as they
        // are. The stored number is not touched.
        std::optional<XmlNode> display = attribute.SelectOne(L"Display[@UnitSet=" + XPathLiteral(setName) + L"]");
        XmlNode chosen = display ? *display : attribute.Append(L"Display");
        chosen.Set(L"UnitSet", setName);
        chosen.Set(L"Unit", option.name);
        // This has to follow the two Set calls, since the value is to be given in the unit just
        // chosen.
        return ShownValue(attribute, caseNode.AttrOr(L"Id"), unitSet);
    });
}

// A list in MultipleOIDs takes precedence, and OID is then not read at all; OID counts only when
// the list is empty. The objects come back in the order of the list.
std::vector<XmlNode> RequestedObjects(const XmlNode& root, const XmlNode& element)
{
    std::vector<XmlNode> objects;
    const std::vector<long> multiple = ParseIdList(OptionalText(element, L"MultipleOIDs"), L"MultipleOIDs");
    if (multiple.empty()) {
        objects.push_back(ObjectOf(root, element));
    } else {
        for (long oid : multiple) objects.push_back(FindObject(root, oid));
    }
    return objects;
}

// <GetObjectProperties OID MultipleOIDs/>
std::wstring GetObjectProperties(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"GetObjectProperties");
    CXmlWriter out;
    out.StartElement(L"ObjectProperties");
    for (const XmlNode& object : RequestedObjects(root, element)) {
        // WriteObjectSummary leaves the start tag of the Object element open. The attributes added
        // below therefore still belong to it, and the caller has to end the element.
        WriteObjectSummary(out, object);
        // An object without the attribute counts as released, and likewise as retrieved. This
        // agrees with the list queries further down, which pick up only objects marked False.
        out.AddAttribute(L"Released", object.AttrOr(L"Released", L"True"));
        out.AddAttribute(L"Retrieved", object.AttrOr(L"Retrieved", L"True"));
        out.AddAttribute(L"Filed", YesNo(IsFiled(root, object.AttrOr(L"OID"))));
        out.AddAttribute(L"AttributeCount", std::to_wstring(object.Select(L"Attribute").size()));
        out.EndElement(L"Object");
    }
    out.EndElement(L"ObjectProperties");
    return out.Text();
}

// Decides which attributes of an object go into the answer. A list of specific names overrides the
// flags; without one, the flags narrow the choice step by step.
struct AttributeChoice
{
    bool all = false;
    bool associations = false;
    bool system = false;
    bool deprecated = false;
    std::vector<std::wstring> specific;

    bool Wants(const XmlNode& attribute) const
    {
        const std::wstring name = attribute.AttrOr(L"Name");
        // Names asked for outright skip the tests below, so a system attribute named here is
        // returned even when IncludeSystem is False. The comparison is exact, including case.
        if (!specific.empty()) return std::find(specific.begin(), specific.end(), name) != specific.end();
        if (!system && TextIsTrue(attribute.AttrOr(L"System"))) return false;
        if (!deprecated && TextIsTrue(attribute.AttrOr(L"Deprecated"))) return false;
        // Without AllAttributes only these two names remain. IncludeSystem alone does not widen
        // the choice: a system attribute with another name needs both flags, or its name in the
        // specific list.
        return all || name == L"Tag" || name == L"Description";
    }
};

void WriteAttribute(CXmlWriter& out, const XmlNode& attribute, const std::vector<XmlNode>& cases,
                    const XmlNode& unitSet)
{
    // An attribute stored without a type is treated as text, here and in StoreValue, so reading
    // and writing agree on where its value lives.
    const std::wstring type = attribute.AttrOr(L"Type", L"Text");
    out.StartElement(L"Attribute");
    out.AddAttribute(L"Name", attribute.AttrOr(L"Name"));
    out.AddAttribute(L"Type", type);
    if (std::optional<std::wstring> enumeration = attribute.Attr(L"Enumeration")) out.AddAttribute(L"Enumeration", *enumeration);
    if (type == L"Number") {
        out.AddAttribute(L"Quantity", attribute.AttrOr(L"Quantity"));
        out.AddAttribute(L"Unit", DisplayUnit(attribute, unitSet).name);
        // Only numbers vary by case. Each case passed in gives one Value element, in the caller's
        // order, so an empty list leaves the attribute with its quantity and unit alone.
        for (const XmlNode& caseNode : cases) {
            out.StartElement(L"Value");
            out.AddAttribute(L"Case", caseNode.AttrOr(L"Name"));
            out.AddAttribute(L"CaseId", caseNode.AttrOr(L"Id"));
            // Attributes can be added only while the start tag is open, so it is closed after the
            // last of them and before the text.
            out.CloseStartTag();
            out.AddText(ShownValue(attribute, caseNode.AttrOr(L"Id"), unitSet));
            out.EndElement(L"Value");
        }
    } else if (type == L"Vector") {
        // Positions count from 0 and are the Index that GetAttributeProperties, RemoveAttribute
        // and ChangeAttributeClass expect back.
        long index = 0;
        for (const XmlNode& item : attribute.Select(L"Item")) {
            out.StartElement(L"Item");
            out.Attribute(L"Index", index++);
            out.AddAttribute(L"Class", item.AttrOr(L"Class"));
            out.CloseStartTag();
            out.AddText(item.Text());
            out.EndElement(L"Item");
        }
    } else {
        // Every remaining type, enumerations included, holds a single value in an XML attribute,
        // whatever the case.
        out.AddAttribute(L"Value", attribute.AttrOr(L"Value"));
    }
    out.EndElement(L"Attribute");
}

// <Attributes [AllCases] OID MultipleOIDs AllAttributes IncludeAssociations
// IncludeSystem IncludeDeprecated ForceAttributeView UnitSet ClassView
// CaseName SpecificAttributes>[<CaseOrder><CaseId/>...</CaseOrder>]
std::wstring GetObjectAttributes(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"Attributes");
    AttributeChoice choice;
    choice.all = ReadBool(element, L"AllAttributes", false);
    choice.associations = ReadBool(element, L"IncludeAssociations", false);
    choice.system = ReadBool(element, L"IncludeSystem", false);
    choice.deprecated = ReadBool(element, L"IncludeDeprecated", false);
    ReadBool(element, L"ForceAttributeView", false);
    choice.specific = SplitNames(OptionalText(element, L"SpecificAttributes"));
    XmlNode unitSet = FindUnitSet(root, OptionalText(element, L"UnitSet"));

    std::vector<XmlNode> cases;
    std::vector<XmlNode> order = element.Select(L"CaseOrder/CaseId");
    // The test is for the CaseOrder element, not for its entries. A CaseOrder without any CaseId
    // therefore selects no cases, and it does not fall back to CaseName or to all cases. With
    // entries, their order becomes the order of the values in the answer.
    if (element.SelectOne(L"CaseOrder")) {
        for (const XmlNode& caseId : order) cases.push_back(ResolveCase(root, caseId.Text()));
    } else if (!OptionalText(element, L"CaseName").empty()) {
        cases.push_back(ResolveCase(root, OptionalText(element, L"CaseName")));
    } else {
        // With neither a CaseOrder nor a CaseName, all cases of the project are used in their
        // stored order.
        cases = root.Select(L"Cases/Case");
    }

    CXmlWriter out;
    out.StartElement(L"Objects");
    out.AddAttribute(L"UnitSet", unitSet.AttrOr(L"Name"));
    out.AddAttribute(L"ClassView", OptionalText(element, L"ClassView"));
    for (const XmlNode& object : RequestedObjects(root, element)) {
        WriteObjectSummary(out, object);
        for (const XmlNode& attribute : object.Select(L"Attribute")) {
            if (choice.Wants(attribute)) WriteAttribute(out, attribute, cases, unitSet);
        }
        // Associations follow the attributes inside the same Object element. They depend on this
        // flag alone; a list of specific attribute names does not narrow them.
        if (choice.associations) {
            for (const XmlNode& association : object.Select(L"Association")) {
                out.StartElement(L"Association");
                out.AddAttribute(L"Name", association.AttrOr(L"Name"));
                out.AddAttribute(L"OID", association.AttrOr(L"OID"));
                out.EndElement(L"Association");
            }
        }
        out.EndElement(L"Object");
    }
    out.EndElement(L"Objects");
    return out.Text();
}

// Stores one value given by a client (in `unit` when it names one).
void StoreValue(const XmlNode& root, XmlNode attribute, const std::wstring& value, const std::vector<XmlNode>& cases,
                const XmlNode& source)
{
    const std::wstring type = attribute.AttrOr(L"Type", L"Text");
    // The values of a vector are Item children, which a single value cannot replace.
    // AssertAttribute appends items without coming through here.
    if (type == L"Vector") Fault(TQSI_E_REFUSED, L"\"" + attribute.AttrOr(L"Name") + L"\" is a vector attribute: assert its items");
    if (type != L"Number") {
        // The check stands before the write, so a value it refuses is not stored. This branch has
        // one value for all cases and leaves the cases argument unused.
        CheckEnumerationValue(root, attribute, value);
        attribute.Set(L"Value", value);
        return;
    }
    double shown = 0;
    // The number is parsed before the loop, so text that is not a number fails before any case has
    // been changed.
    if (!ParseDouble(value, shown)) Fault(TQSI_E_BADREQUEST, L"\"" + value + L"\" is not a number");
    // Without a Unit, or with an empty one, this default-constructed option does the conversion
    // and UnitSet is not read. The unit the attribute is displayed in plays no part, so a client
    // that sends a displayed number has to name its unit.
    UnitOption unit;
    if (std::optional<std::wstring> unitName = source.Attr(L"Unit"); unitName && !unitName->empty()) {
        unit = FindUnitOption(FindUnitSet(root, OptionalText(source, L"UnitSet")), attribute.AttrOr(L"Quantity"), *unitName);
    }
    for (const XmlNode& caseNode : cases) {
        const std::wstring caseId = caseNode.AttrOr(L"Id");
        std::optional<XmlNode> existing = CaseValue(attribute, caseId);
        // An existing value for the case is overwritten and a missing one is added, so repeated
        // calls do not pile up values. In a project with three cases, a request without a Case
        // writes the same number three times.
        XmlNode target = existing ? *existing : attribute.Append(L"Value");
        target.Set(L"Case", caseId);
        // Store turns the client's number into the form that is kept, the opposite direction to
        // the Show call in GetUnitOptions.
        target.SetText(FormatNumber(unit.Store(shown)));
    }
}

// The element's own Case comes first, and the fallback is asked only when that attribute is
// absent. An empty Case on the element is an answer in itself and means all cases, even if the
// fallback names one.
std::vector<XmlNode> CasesOf(const XmlNode& root, const XmlNode& element, const XmlNode& fallback)
{
    std::optional<std::wstring> text = element.Attr(L"Case");
    if (!text) text = fallback.Attr(L"Case");
    if (!text || text->empty()) return root.Select(L"Cases/Case");
    return {ResolveCase(root, *text)};
}

// Client format: a root with OID and <Attribute Name Value [Case] [Unit
// UnitSet]/> children, or a root holding such <Object OID> elements.
std::wstring SetObjectAttributes(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.AnyRoot();
        std::vector<XmlNode> groups = element.Select(L"Object");
        // A request without Object children is its own single group, so OID and the Attribute
        // children are read from the root element.
        if (groups.empty()) groups.push_back(element);
        long changed = 0;
        for (const XmlNode& group : groups) {
            XmlNode object = ObjectOf(root, group);
            for (const XmlNode& given : group.Select(L"Attribute")) {
                XmlNode attribute = FindAttribute(object, RequireText(given, L"Name"));
                // Case may stand on the attribute or, for the whole group, on the Object element.
                // Unit and UnitSet are read from the attribute element only.
                StoreValue(root, attribute, RequireText(given, L"Value"), CasesOf(root, given, group), given);
                // Counts the Attribute elements processed, not the values written: one number
                // stored for three cases adds 1, and an attribute given twice adds 2.
                ++changed;
            }
        }
        CXmlWriter out;
        out.StartElement(L"SetObjectAttributes");
        out.Attribute(L"Changed", changed);
        out.EndElement(L"SetObjectAttributes");
        return out.Text();
    });
}

// <GetAttributeProperties OID Name CaseName UnitSetName Index ClassView/>
std::wstring GetAttributeProperties(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"GetAttributeProperties");
    XmlNode object = ObjectOf(root, element);
    XmlNode attribute = FindAttribute(object, RequireText(element, L"Name"));
    XmlNode caseNode = ResolveCase(root, OptionalText(element, L"CaseName"));
    XmlNode unitSet = FindUnitSet(root, OptionalText(element, L"UnitSetName"));
    // Read for every attribute type, although only a vector makes use of it further down.
    const long index = RequireLong(element, L"Index");
    const std::wstring type = attribute.AttrOr(L"Type", L"Text");

    CXmlWriter out;
    out.StartElement(L"AttributeProperties");
    out.AddAttribute(L"OID", object.AttrOr(L"OID"));
    out.AddAttribute(L"Name", attribute.AttrOr(L"Name"));
    out.AddAttribute(L"Type", type);
    out.AddAttribute(L"Case", caseNode.AttrOr(L"Name"));
    out.AddAttribute(L"ClassView", OptionalText(element, L"ClassView"));
    out.AddAttribute(L"System", YesNo(TextIsTrue(attribute.AttrOr(L"System"))));
    out.AddAttribute(L"Deprecated", YesNo(TextIsTrue(attribute.AttrOr(L"Deprecated"))));
    // There is no stored flag for this: an attribute is reported as read-only exactly when it is a
    // system attribute.
    out.AddAttribute(L"ReadOnly", YesNo(TextIsTrue(attribute.AttrOr(L"System"))));
    if (type == L"Number") {
        out.AddAttribute(L"Quantity", attribute.AttrOr(L"Quantity"));
        out.AddAttribute(L"UnitSet", unitSet.AttrOr(L"Name"));
        out.AddAttribute(L"Unit", DisplayUnit(attribute, unitSet).name);
    }
    if (type == L"Vector") {
        std::vector<XmlNode> items = attribute.Select(L"Item");
        // With three items the indexes 0 to 2 pass, while -1 and 3 end in the fault. An empty
        // vector has no valid index.
        if (index < 0 || static_cast<size_t>(index) >= items.size()) {
            Fault(TQSI_E_NOTFOUND, L"The vector attribute \"" + attribute.AttrOr(L"Name") + L"\" has no item " + IdText(index));
        }
        out.Attribute(L"Index", index);
        out.AddAttribute(L"ItemClass", items[static_cast<size_t>(index)].AttrOr(L"Class"));
        out.AddAttribute(L"Value", items[static_cast<size_t>(index)].Text());
    } else {
        out.AddAttribute(L"Value", ShownValue(attribute, caseNode.AttrOr(L"Id"), unitSet));
    }
    if (type == L"Enumeration") {
        const std::wstring enumeration = attribute.AttrOr(L"Enumeration");
        out.AddAttribute(L"Enumeration", enumeration);
        // Lists the permitted values, so that a client can offer them. If the project has no
        // enumeration of that name the answer has no Option elements, which is not treated as a
        // failure.
        for (const XmlNode& option :
             root.Select(L"Enumerations/Enumeration[@Name=" + XPathLiteral(enumeration) + L"]/Option")) {
            out.AddValueElement(L"Option", option.Text());
        }
    }
    out.EndElement(L"AttributeProperties");
    return out.Text();
}

// Client format <AnyName OID Name Value [Class] [Case] [Unit UnitSet]/>: a
// vector attribute gets a new item, any other attribute the value; an
// attribute the object lacks is added as a text attribute.
std::wstring AssertAttribute(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.AnyRoot();
        XmlNode object = ObjectOf(root, element);
        const std::wstring name = RequireText(element, L"Name");
        const std::wstring value = RequireText(element, L"Value");
        // SelectOne is used in place of FindAttribute because a missing attribute is an expected
        // case here and leads to a new one. XPathLiteral quotes the name for use inside the
        // expression.
        std::optional<XmlNode> existing = object.SelectOne(L"Attribute[@Name=" + XPathLiteral(name) + L"]");
        XmlNode attribute = existing ? *existing : object.Append(L"Attribute");
        // A new attribute needs its name and type before the code below reads them. With the type
        // Text it passes the vector test and StoreValue writes a plain value.
        if (!existing) {
            attribute.Set(L"Name", name);
            attribute.Set(L"Type", L"Text");
        }
        // Each call appends one item at the end and does not look for an equal one, so asserting
        // the same value twice leaves two items.
        if (attribute.AttrOr(L"Type") == L"Vector") {
            XmlNode item = attribute.Append(L"Item");
            item.Set(L"Class", OptionalText(element, L"Class"));
            item.SetText(value);
        } else {
            // The request is a single flat element, so it serves as the source of the case, as the
            // fallback and as the source of the unit.
            StoreValue(root, attribute, value, CasesOf(root, element, element), element);
        }
        return std::wstring();
    });
}

// Finds the item that RemoveAttribute and ChangeAttributeClass work on. Both alter the node it
// returns, so they call it inside Edit with the root they were given there. An attribute without a
// stored type is refused like any other that is not a vector.
XmlNode VectorItem(const XmlNode& root, const XmlNode& element)
{
    XmlNode attribute = FindAttribute(ObjectOf(root, element), RequireText(element, L"Name"));
    if (attribute.AttrOr(L"Type") != L"Vector") {
        Fault(TQSI_E_REFUSED, L"\"" + attribute.AttrOr(L"Name") + L"\" is not a vector attribute");
    }
    const long index = RequireLong(element, L"Index");
    std::vector<XmlNode> items = attribute.Select(L"Item");
    // The fault names the number of items as well: for index 2 in a vector of two it reports that
    // two are held, the last being index 1.
    if (index < 0 || static_cast<size_t>(index) >= items.size()) {
        Fault(TQSI_E_NOTFOUND, L"The vector attribute \"" + attribute.AttrOr(L"Name") + L"\" has no item " + IdText(index) +
                                   L" (it holds " + std::to_wstring(items.size()) + L")");
    }
    return items[static_cast<size_t>(index)];
}

// Client format <AnyName OID Name Index/>
std::wstring RemoveAttribute(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        // Only the item goes; the attribute stays, even when it has become empty. Later items move
        // down by one: after item 0 of three is removed, the former item 1 answers to index 0. A
        // client that removes several should start with the highest index.
        VectorItem(root, request.AnyRoot()).Detach();
        return std::wstring();
    });
}

// Client format <AnyName OID Name Index Class/>
std::wstring ChangeAttributeClass(CProject& project, const CRequest& request)
{
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.AnyRoot();
        const std::wstring itemClass = RequireText(element, L"Class");
        // An item may be created without a class by AssertAttribute, but this call cannot blank
        // one. The test comes before the item is looked up.
        if (itemClass.empty()) Fault(TQSI_E_BADREQUEST, L"The new class is empty");
        VectorItem(root, element).Set(L"Class", itemClass);
        return std::wstring();
    });
}

std::wstring DoSubProjectsExist(CProject& project, const CRequest&)
{
    return YesNo(project.Root().SelectOne(L"SubProjects/SubProject").has_value());
}

// The permission is an attribute of the project's root element and the request is not consulted,
// so the answer is the same for all objects and callers.
std::wstring GetModifyViewAttrPriviledge(CProject& project, const CRequest&)
{
    return YesNo(TextIsTrue(project.Root().AttrOr(L"ModifyViewAttributes")));
}

std::wstring ListWhere(CProject& project, const wchar_t* element, const wchar_t* xpath)
{
    CXmlWriter out;
    out.StartElement(element);
    for (const XmlNode& node : project.Root().Select(xpath)) {
        // The name passed here has to be the one EndElement gets on the next line, so both make
        // the same test on the node. Elements under Objects can have various names but are all
        // written as Object.
        WriteObjectSummary(out, node, node.Name() == L"Document" ? L"Document" : L"Object");
        out.EndElement(node.Name() == L"Document" ? L"Document" : L"Object");
    }
    out.EndElement(element);
    return out.Text();
}

std::wstring GetUnreleasedData(CProject& project, const CRequest&)
{
    // The union returns the nodes in document order. Something without a Released attribute does
    // not match and so counts as released.
    return ListWhere(project, L"UnreleasedData", L"Objects/*[@Released='False'] | Documents/Document[@Released='False']");
}

std::wstring GetUnretrievedData(CProject& project, const CRequest&)
{
    // Only objects are searched, whereas the unreleased list covers documents too.
    return ListWhere(project, L"UnretrievedData", L"Objects/*[@Retrieved='False']");
}

// Searches the folder and all folders below it. Ids that do not belong to an object, such as those
// of documents, are passed over. An object filed in two of these folders is found twice, and both
// entries are kept.
void CollectFiled(const XmlNode& root, const XmlNode& folder, std::vector<XmlNode>& found)
{
    for (const XmlNode& content : folder.Select(L".//Content")) {
        std::optional<XmlNode> object = IndexedObject(root, content.AttrOr(L"OID"));
        if (object) found.push_back(*object);
    }
}

// <GetPreRetrieveData OID/>: the objects filed in the folder and below.
std::wstring GetPreRetrieveData(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Root(L"GetPreRetrieveData");
    XmlNode folder = FindFolder(root, RequireLong(element, L"OID"));
    std::vector<XmlNode> objects;
    CollectFiled(root, folder, objects);
    CXmlWriter out;
    out.StartElement(L"PreRetrieveData");
    out.AddAttribute(L"FolderOID", folder.AttrOr(L"OID"));
    for (const XmlNode& object : objects) {
        WriteObjectSummary(out, object);
        out.AddAttribute(L"Retrieved", object.AttrOr(L"Retrieved", L"True"));
        out.EndElement(L"Object");
    }
    out.EndElement(L"PreRetrieveData");
    return out.Text();
}

// An id is tried as an object, then as a document, then as a datasheet, and one that is none of
// these writes nothing. Only objects can contain further content; the recursion ends where there
// is no Contains element.
void WriteContent(CXmlWriter& out, const XmlNode& root, const std::wstring& oid)
{
    if (std::optional<XmlNode> object = IndexedObject(root, oid)) {
        WriteObjectSummary(out, *object);
        // Contained content is written before the Object element ends, so it appears nested in its
        // container. It goes through the same three lookups.
        for (const XmlNode& contained : object->Select(L"Contains")) WriteContent(out, root, contained.AttrOr(L"OID"));
        out.EndElement(L"Object");
    } else if (std::optional<XmlNode> document = IndexedDocument(root, oid)) {
        WriteObjectSummary(out, *document, L"Document");
        out.EndElement(L"Document");
    } else if (std::optional<XmlNode> sheet = IndexedDatasheet(root, oid)) {
        // A datasheet is presented as a Document with a class of its own, so a reader of the
        // hierarchy meets one element name for both kinds.
        out.StartElement(L"Document");
        out.AddAttribute(L"OID", oid);
        out.AddAttribute(L"Class", L"Datasheet");
        out.AddAttribute(L"Name", sheet->AttrOr(L"Name"));
        out.EndElement(L"Document");
    }
}

void WriteHierarchy(CXmlWriter& out, const XmlNode& root, const XmlNode& folder, bool documents)
{
    // A folder of the other kind is left out with everything below it. The object hierarchy
    // therefore stops at a document folder, and the document hierarchy stops at an ordinary folder
    // inside a document folder.
    if (IsDocumentFolder(folder) != documents) return;
    out.StartElement(L"Folder");
    out.AddAttribute(L"OID", folder.AttrOr(L"OID"));
    out.AddAttribute(L"Class", folder.AttrOr(L"Class"));
    out.AddAttribute(L"Name", folder.AttrOr(L"Name"));
    // Folders and contents are written in the order they are stored, mixed if they are mixed
    // there. Other child elements are ignored.
    for (const XmlNode& child : folder.Children()) {
        if (child.Name() == L"Folder") WriteHierarchy(out, root, child, documents);
        else if (child.Name() == L"Content") WriteContent(out, root, child.AttrOr(L"OID"));
    }
    out.EndElement(L"Folder");
}

std::wstring Hierarchy(CProject& project, const wchar_t* element, bool documents)
{
    XmlNode root = project.Root();
    CXmlWriter out;
    out.StartElement(element);
    for (const XmlNode& top : root.Select(L"Folders/Folder")) {
        if (documents) {
            // Picks the outermost document folders only. If document folder A holds document
            // folder B, A is selected and B is not, because A is its ancestor; WriteHierarchy then
            // writes B inside A. Without the ancestor condition B would appear a second time on
            // its own.
            for (const XmlNode& folder : top.Select(L".//Folder[@Class='DocumentFolder' and not(ancestor::Folder[@Class='DocumentFolder'])]")) {
                WriteHierarchy(out, root, folder, true);
            }
        } else {
            WriteHierarchy(out, root, top, false);
        }
    }
    out.EndElement(element);
    return out.Text();
}

std::wstring GetObjectHierarchy(CProject& project, const CRequest&)
{
    return Hierarchy(project, L"ObjectHierarchy", false);
}

std::wstring GetDocumentHierarchy(CProject& project, const CRequest&)
{
    return Hierarchy(project, L"DocumentHierarchy", true);
}

std::wstring GetUnfiledObjects(CProject& project, const CRequest&)
{
    XmlNode root = project.Root();
    CXmlWriter out;
    out.StartElement(L"UnfiledObjects");
    for (const XmlNode& object : root.Select(L"Objects/*")) {
        // Filed objects are skipped before WriteObjectSummary, which opens an element that must
        // then be ended.
        if (IsFiled(root, object.AttrOr(L"OID"))) continue;
        WriteObjectSummary(out, object);
        out.EndElement(L"Object");
    }
    out.EndElement(L"UnfiledObjects");
    return out.Text();
}

} // namespace

// Ties each method id to the handler that answers it. The handlers are local to this source, so
// this table is the only way to reach them: a new one needs a row here and the common signature of
// project and request.
std::span<const ServiceMethod> AttributeMethods()
{
    // Static, because the returned span only points at the array and has to stay valid after the
    // function returns.
    static const ServiceMethod methods[] = {
        {DataServer::kExplorer, DataMethod::kGetUnitSets, &GetUnitSets},
        {DataServer::kExplorer, DataMethod::kGetUnitOptions, &GetUnitOptions},
        {DataServer::kExplorer, DataMethod::kSetAttribUnits, &SetAttribUnits},
        {DataServer::kExplorer, DataMethod::kGetObjectProperties, &GetObjectProperties},
        {DataServer::kExplorer, DataMethod::kGetObjectAttributes, &GetObjectAttributes},
        {DataServer::kExplorer, DataMethod::kSetObjectAttributes, &SetObjectAttributes},
        {DataServer::kExplorer, DataMethod::kGetAttributeProperties, &GetAttributeProperties},
        {DataServer::kExplorer, DataMethod::kAssertAttribute, &AssertAttribute},
        {DataServer::kExplorer, DataMethod::kRemoveAttribute, &RemoveAttribute},
        {DataServer::kExplorer, DataMethod::kChangeAttributeClass, &ChangeAttributeClass},
        {DataServer::kExplorer, DataMethod::kDoSubProjectsExist, &DoSubProjectsExist},
        {DataServer::kExplorer, DataMethod::kGetModifyViewAttrPriviledge, &GetModifyViewAttrPriviledge},
        {DataServer::kExplorer, DataMethod::kGetUnreleasedData, &GetUnreleasedData},
        {DataServer::kExplorer, DataMethod::kGetUnretrievedData, &GetUnretrievedData},
        {DataServer::kExplorer, DataMethod::kGetPreRetrieveData, &GetPreRetrieveData},
        {DataServer::kExplorer, DataMethod::kGetObjectHierarchy, &GetObjectHierarchy},
        {DataServer::kExplorer, DataMethod::kGetDocumentHierarchy, &GetDocumentHierarchy},
        {DataServer::kExplorer, DataMethod::kGetUnfiledObjects, &GetUnfiledObjects},
    };
    return methods;
}
