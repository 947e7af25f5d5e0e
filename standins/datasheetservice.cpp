// TQDBDatasheetSvcs.Main: datasheet listings, creation and closing, filters.
// Requests and responses travel in the XMLMessage envelope.
#include "fault.h"
#include "projectindex.h"
#include "projectmodel.h"
#include "services.h"

namespace {

// Relative to the project root. FindTemplate and ListDatasheetsByObject append a predicate to it,
// while ListTemplates uses it bare to get all the templates.
const wchar_t* const kTemplates = L"Datasheets/Template";

// Opens the response envelope and its element `name`.
void OpenEnvelope(CXmlWriter& out, const wchar_t* name, const std::wstring& targetId = L"App")
{
    // Status 0 goes out before the handler has done its work, so a handler that meets an error has
    // to leave through Fault instead of finishing the envelope.
    out.StartElement(L"XMLMessage");
    out.AddAttribute(L"TargetId", targetId);
    out.AddAttribute(L"Status", L"0");
    out.StartElement(name);
}

// `name` must be the one given to OpenEnvelope, and the inner element is closed before XMLMessage.
void CloseEnvelope(CXmlWriter& out, const wchar_t* name)
{
    out.EndElement(name);
    out.EndElement(L"XMLMessage");
}

// Relies on Fault not returning, because the result is dereferenced straight after it. Callers
// therefore need no check of their own.
XmlNode FindTemplate(const XmlNode& root, const std::wstring& id)
{
    std::optional<XmlNode> found = root.SelectOne(std::wstring(kTemplates) + L"[@TemplateId=" + XPathLiteral(id) + L"]");
    if (!found) Fault(TQSI_E_NOTFOUND, L"There is no datasheet template \"" + id + L"\"");
    return *found;
}

// Entry for a datasheet that exists. Unlike a template entry it carries DocumentId, Case and
// Revision. Scoped is written only when the document has it, so a reader can tell absent from
// empty.
void WriteDocumentEntry(CXmlWriter& out, const XmlNode& document)
{
    out.StartElement(L"Datasheet");
    out.AddAttribute(L"Status", document.AttrOr(L"Status", L"1"));
    out.AddAttribute(L"DocumentId", document.AttrOr(L"DocumentId"));
    out.AddAttribute(L"ObjectId", document.AttrOr(L"ObjectId"));
    out.AddAttribute(L"TemplateId", document.AttrOr(L"TemplateId"));
    out.AddAttribute(L"Title", document.AttrOr(L"Title"));
    out.AddAttribute(L"Name", document.AttrOr(L"Name"));
    out.AddAttribute(L"Case", document.AttrOr(L"Case"));
    out.AddAttribute(L"Revision", document.AttrOr(L"Revision"));
    if (std::optional<std::wstring> scoped = document.Attr(L"Scoped")) out.AddAttribute(L"Scoped", *scoped);
    out.AddAttribute(L"Type", document.AttrOr(L"Type", L"1"));
    out.EndElement(L"Datasheet");
}

// Entry for a datasheet that could still be created: Status is 0 and there is no DocumentId. The
// title is joined with a colon, so object "P-1" and template "Pump" give "P-1: Pump", whereas
// CreateDocuments titles the real document "P-1 Pump".
void WriteTemplateEntry(CXmlWriter& out, const XmlNode& object, const XmlNode& sheetTemplate)
{
    out.StartElement(L"Datasheet");
    out.AddAttribute(L"Status", L"0");
    out.AddAttribute(L"ObjectId", object.AttrOr(L"OID"));
    out.AddAttribute(L"TemplateId", sheetTemplate.AttrOr(L"TemplateId"));
    out.AddAttribute(L"Title", object.AttrOr(L"Name") + L": " + sheetTemplate.AttrOr(L"Name"));
    out.AddAttribute(L"Name", sheetTemplate.AttrOr(L"Name"));
    if (std::optional<std::wstring> scoped = sheetTemplate.Attr(L"Scoped")) out.AddAttribute(L"Scoped", *scoped);
    out.AddAttribute(L"Type", sheetTemplate.AttrOr(L"Type", L"1"));
    out.EndElement(L"Datasheet");
}

// Matches on the exact text of both identifiers. Open and Status are not looked at, so a closed
// datasheet still counts and keeps its template from being offered again.
bool HasDocument(const XmlNode& root, const std::wstring& objectId, const std::wstring& templateId)
{
    return root.SelectOne(L"Datasheets/Document[@ObjectId=" + XPathLiteral(objectId) + L" and @TemplateId=" +
                          XPathLiteral(templateId) + L"]")
        .has_value();
}

// For numbers sent as element text; the other handlers read theirs from attributes with
// RequireLong. `what` serves only to name the value in the error.
long ElementLong(const XmlNode& element, const wchar_t* what)
{
    long value = 0;
    if (!ParseLong(element.Text(), value)) Fault(TQSI_E_BADREQUEST, std::wstring(what) + L" \"" + element.Text() + L"\" is not a number");
    return value;
}

// <ListDatasheetsByObject><ObjectId>n</ObjectId>: the object's datasheets
// and the templates of its class it has no datasheet for yet.
std::wstring ListDatasheetsByObject(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Envelope(L"ListDatasheetsByObject");
    std::optional<XmlNode> idElement = element.SelectOne(L"ObjectId");
    if (!idElement) Fault(TQSI_E_BADREQUEST, L"ListDatasheetsByObject names no ObjectId");
    XmlNode object = FindObject(root, ElementLong(*idElement, L"ObjectId"));
    // The searches below compare text, so they use the OID as the project spells it, not as the
    // request wrote it.
    const std::wstring oid = object.AttrOr(L"OID");
    CXmlWriter out;
    OpenEnvelope(out, L"ListDatasheetsByObject");
    for (const XmlNode& document : root.Select(L"Datasheets/Document[@ObjectId=" + XPathLiteral(oid) + L"]")) {
        WriteDocumentEntry(out, document);
    }
    // Templates follow the documents. For a class with two templates, one of them already used for
    // this object, the answer holds one document entry and one template entry.
    for (const XmlNode& sheetTemplate :
         root.Select(std::wstring(kTemplates) + L"[@Class=" + XPathLiteral(object.AttrOr(L"Class")) + L"]")) {
        if (!HasDocument(root, oid, sheetTemplate.AttrOr(L"TemplateId"))) WriteTemplateEntry(out, object, sheetTemplate);
    }
    CloseEnvelope(out, L"ListDatasheetsByObject");
    return out.Text();
}

std::wstring ListTemplates(CProject& project, const CRequest&)
{
    CXmlWriter out;
    OpenEnvelope(out, L"ListTemplates");
    for (const XmlNode& sheetTemplate : project.Root().Select(kTemplates)) {
        out.StartElement(L"Template");
        out.AddAttribute(L"TemplateId", sheetTemplate.AttrOr(L"TemplateId"));
        out.AddAttribute(L"Name", sheetTemplate.AttrOr(L"Name"));
        out.AddAttribute(L"Class", sheetTemplate.AttrOr(L"Class"));
        out.EndElement(L"Template");
    }
    CloseEnvelope(out, L"ListTemplates");
    return out.Text();
}

// <ListDatasheetsByTemplate><TemplateId>..</TemplateId>...: per template its
// datasheets and a template entry for every object of its class without one.
// Empty template identifiers name nothing.
std::wstring ListDatasheetsByTemplate(CProject& project, const CRequest& request)
{
    XmlNode root = project.Root();
    XmlNode element = request.Envelope(L"ListDatasheetsByTemplate");
    CXmlWriter out;
    OpenEnvelope(out, L"ListDatasheetsByTemplate");
    for (const XmlNode& idElement : element.Select(L"TemplateId")) {
        const std::wstring id = idElement.Text();
        if (id.empty()) continue;
        // One identifier that cannot be found fails the whole request, even if earlier templates
        // were already written to `out`. Blank ones must be skipped before this call for that
        // reason. A template named twice is listed twice.
        XmlNode sheetTemplate = FindTemplate(root, id);
        for (const XmlNode& document : root.Select(L"Datasheets/Document[@TemplateId=" + XPathLiteral(id) + L"]")) {
            WriteDocumentEntry(out, document);
        }
        // The wildcard takes objects of whatever element name; only the Class attribute decides.
        for (const XmlNode& object : root.Select(L"Objects/*[@Class=" + XPathLiteral(sheetTemplate.AttrOr(L"Class")) + L"]")) {
            if (!HasDocument(root, object.AttrOr(L"OID"), id)) WriteTemplateEntry(out, object, sheetTemplate);
        }
    }
    CloseEnvelope(out, L"ListDatasheetsByTemplate");
    return out.Text();
}

// The suffix is always added to `base`, not to the last name tried: with DS-P-1 and DS-P-1-2
// taken, the result is DS-P-1-3. The first free number wins, so gaps are filled. Nothing is
// reserved here; the caller must store the name before asking for the next one.
std::wstring UniqueDocumentName(const XmlNode& root, const std::wstring& base)
{
    std::wstring name = base;
    for (long n = 2; root.SelectOne(L"Datasheets/Document[@Name=" + XPathLiteral(name) + L"]"); ++n) {
        name = base + L"-" + IdText(n);
    }
    return name;
}

// <CreateDocuments CaseId CreateAsBuiltSummary><Datasheet ObjectId
// TemplateId/>...: a new open datasheet (status 1) per entry.
std::wstring CreateDocuments(CProject& project, const CRequest& request)
{
    // Works on the root that Edit passes in, where the listings read project.Root(). Existing
    // datasheets are not checked for: naming the same object and template twice creates two
    // documents, for example DS-P-1 and DS-P-1-2.
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Envelope(L"CreateDocuments");
        // Looked up before the loop, so an unknown case fails before a document has been appended.
        XmlNode caseNode = FindCaseById(root, RequireLong(element, L"CaseId"));
        const bool asBuilt = ReadBool(element, L"CreateAsBuiltSummary", false);
        XmlNode sheets = *root.SelectOne(L"Datasheets");
        CXmlWriter out;
        OpenEnvelope(out, L"CreateDocuments");
        for (const XmlNode& entry : element.Select(L"Datasheet")) {
            XmlNode object = FindObject(root, RequireLong(entry, L"ObjectId"));
            XmlNode sheetTemplate = FindTemplate(root, RequireText(entry, L"TemplateId"));
            // Same class rule by which the listings offer templates. It is tested before the
            // number is drawn and the node appended, so a refused entry leaves no half-filled
            // document of its own.
            if (sheetTemplate.AttrOr(L"Class") != object.AttrOr(L"Class")) {
                Fault(TQSI_E_REFUSED, L"The template \"" + sheetTemplate.AttrOr(L"TemplateId") + L"\" is for " +
                                          sheetTemplate.AttrOr(L"Class") + L" objects, not for " + object.AttrOr(L"Class"));
            }
            const long documentId = NextOid(root);
            XmlNode document = sheets.Append(L"Document");
            document.Set(L"DocumentId", documentId);
            // Both identifiers are copied from the nodes found, not from the request, because
            // HasDocument and the listings later find the document by exact text.
            document.Set(L"TemplateId", sheetTemplate.AttrOr(L"TemplateId"));
            document.Set(L"ObjectId", object.AttrOr(L"OID"));
            document.Set(L"Status", 1);
            document.Set(L"Title", object.AttrOr(L"Name") + L" " + sheetTemplate.AttrOr(L"Name"));
            // The new node is already in the tree but has no Name yet, so it cannot collide with
            // itself in the search.
            document.Set(L"Name", UniqueDocumentName(root, L"DS-" + object.AttrOr(L"Name")));
            // The request identifies the case by number, but the document keeps its name, and that
            // is what the listings show.
            document.Set(L"Case", caseNode.AttrOr(L"Name"));
            document.Set(L"Revision", L"0");
            if (std::optional<std::wstring> scoped = sheetTemplate.Attr(L"Scoped")) document.Set(L"Scoped", *scoped);
            document.Set(L"Type", sheetTemplate.AttrOr(L"Type", L"1"));
            document.Set(L"AsBuilt", asBuilt ? L"True" : L"False");
            document.Set(L"Open", L"True");
            // The reply gives just the new number, the status and the pair it was made for; title,
            // name and case have to be read through a listing.
            out.StartElement(L"Datasheet");
            out.Attribute(L"DocumentId", documentId);
            out.Attribute(L"Status", 1);
            out.AddAttribute(L"ObjectId", object.AttrOr(L"OID"));
            out.AddAttribute(L"TemplateId", sheetTemplate.AttrOr(L"TemplateId"));
            out.EndElement(L"Datasheet");
        }
        CloseEnvelope(out, L"CreateDocuments");
        return out.Text();
    });
}

// <CloseDocuments><Datasheet DocumentId Status/>...
std::wstring CloseDocuments(CProject& project, const CRequest& request)
{
    // Closing keeps the document in the project, so it still appears in listings, with the status
    // given here. Whether it was open is not tested: closing it a second time simply overwrites
    // the status.
    return project.Edit([&](XmlNode root) {
        XmlNode element = request.Envelope(L"CloseDocuments");
        CXmlWriter out;
        OpenEnvelope(out, L"CloseDocuments");
        for (const XmlNode& entry : element.Select(L"Datasheet")) {
            const long id = RequireLong(entry, L"DocumentId");
            const long status = RequireLong(entry, L"Status");
            // The number is parsed and then turned back into text, so the lookup gets the IdText
            // form whatever the request's spelling.
            std::optional<XmlNode> document = IndexedDatasheet(root, IdText(id));
            if (!document) Fault(TQSI_E_NOTFOUND, L"There is no datasheet document " + IdText(id));
            document->Set(L"Open", L"False");
            document->Set(L"Status", status);
            out.StartElement(L"Datasheet");
            out.Attribute(L"DocumentId", id);
            out.Attribute(L"Status", status);
            out.AddAttribute(L"Closed", L"True");
            out.EndElement(L"Datasheet");
        }
        CloseEnvelope(out, L"CloseDocuments");
        return out.Text();
    });
}

// `kind` is both the child of Datasheets to read and the element name written in the reply.
// Request and reply use the ListDatasheetFilters envelope for either kind.
std::wstring FilterList(CProject& project, const CRequest& request, const wchar_t* kind)
{
    XmlNode element = request.Envelope(L"ListDatasheetFilters");
    // The results are dropped on purpose of checking alone: the request must carry both numbers,
    // but the list returned does not depend on them.
    RequireLong(element, L"PageId");
    RequireLong(element, L"FieldId");
    // The caller's TargetId is echoed in the reply, where the other handlers answer with "App".
    const std::wstring targetId = request.AnyRoot().AttrOr(L"TargetId");
    CXmlWriter out;
    OpenEnvelope(out, L"ListDatasheetFilters", targetId);
    for (const XmlNode& item : project.Root().Select(std::wstring(L"Datasheets/") + kind)) {
        out.StartElement(kind);
        out.AddAttribute(L"Id", item.AttrOr(L"Id"));
        out.AddAttribute(L"Name", item.AttrOr(L"Name"));
        if (std::optional<std::wstring> templates = item.Attr(L"Templates")) out.AddAttribute(L"Templates", *templates);
        out.EndElement(kind);
    }
    CloseEnvelope(out, L"ListDatasheetFilters");
    return out.Text();
}

std::wstring ListDatasheetFilters(CProject& project, const CRequest& request)
{
    return FilterList(project, request, L"Filter");
}

// Expects a ListDatasheetFilters request like its sibling; only the Configuration elements in the
// reply tell the two apart.
std::wstring GetConfigurations(CProject& project, const CRequest& request)
{
    return FilterList(project, request, L"Configuration");
}

} // namespace

// The handlers have internal linkage and are reached through this table, so a new one needs a row
// here. The array is static because the returned span only points at it and would dangle over a
// local one.
std::span<const ServiceMethod> DatasheetMethods()
{
    static const ServiceMethod methods[] = {
        {DataServer::kDatasheet, DataMethod::kListDatasheetsByObject, &ListDatasheetsByObject},
        {DataServer::kDatasheet, DataMethod::kListTemplates, &ListTemplates},
        {DataServer::kDatasheet, DataMethod::kListDatasheetsByTemplate, &ListDatasheetsByTemplate},
        {DataServer::kDatasheet, DataMethod::kCreateDocuments, &CreateDocuments},
        {DataServer::kDatasheet, DataMethod::kCloseDocuments, &CloseDocuments},
        {DataServer::kDatasheet, DataMethod::kListDatasheetFilters, &ListDatasheetFilters},
        {DataServer::kDatasheet, DataMethod::kGetConfigurations, &GetConfigurations},
    };
    return methods;
}
