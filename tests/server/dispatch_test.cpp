// IDispatch of the built library, served from the registered type library:
// every member's dispatch identifier, calls by name that behave exactly like
// calls through the table, and the one property get.
#include "serverdll.h"

#include "core/scopedvariant.h"
#include "support/comtest.h"
#include "support/recordingworkspace.h"
#include "typelibrarymembers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The members as the interfaces' contract fixes them, in table order: the
// interface that declares each, its name, DISPID and help string. The type
// library must describe exactly these, so a member added to the library
// without its entry here, or one changed, is reported.
struct Member
{
    // The order of these fields is the order in which RowOf writes a row, so changing one means
    // changing the other.
    const wchar_t* interfaceName;
    const wchar_t* name;
    DISPID dispid;
    const wchar_t* help;
};

// Rows are compared with the type library by position, not by DISPID: DoSubProjectsExist,
// 0x60020001, stands between 0x60020132 and 0x60020133 because that is its place. Help strings are
// compared character by character, tabs and spelling included, so tidying one here makes the test
// fail.
const Member kMembers[] = {
    {L"ITQCExplorerServices", L"GetObjectAttributes", 0x60020101, L"Retrieve the attributes\tof an\tobject"},
    {L"ITQCExplorerServices", L"SetObjectAttributes", 0x60020103, L"Retrieve the attributes\tof an\tobject"},
    {L"ITQCExplorerServices", L"GetSubFolders", 0x60020105, L"An array of\tpointers to\tthe\troot folders in\tthe\tworkspace"},
    {L"ITQCExplorerServices", L"GetFolderContents", 0x60020107, L"Returns\tinformation\tabout\tthe\tchild\tobjects\tof the folder"},
    {L"ITQCExplorerServices", L"CreateFolder", 0x60020109, L"Set\tthe\tfolders\tparent child relationship"},
    {L"ITQCExplorerServices", L"PasteFolderContents", 0x60020111, L"method PasteFolderContents"},
    {L"ITQCExplorerServices", L"GetAttributeProperties", 0x60020112, L"Get the properties\tof an\tAttribute"},
    {L"ITQCExplorerServices", L"SetAttributeProperties", 0x60020113, L"method SetAttributeProperties"},
    {L"ITQCExplorerServices", L"GetObjectProperties", 0x60020114, L"method GetObjectProperties"},
    {L"ITQCExplorerServices", L"SetObjectProperties", 0x60020115, L"method SetObjectProperties"},
    {L"ITQCExplorerServices", L"GetUnitOptions", 0x60020116, L"method GetUnitOptions"},
    {L"ITQCExplorerServices", L"SetAttributeToUnits", 0x60020117, L"method SetAttributeToUnits"},
    {L"ITQCExplorerServices", L"AddFolderContent", 0x60020118, L"Add\tcontent\tto a folder"},
    {L"ITQCExplorerServices", L"RemoveFolderContent", 0x60020119, L"Remove content from\ta\tfolder"},
    {L"ITQCExplorerServices", L"GetUnitSets", 0x60020120, L"Gets the names of\tthe\tunit sets"},
    {L"ITQCExplorerServices", L"AssertAttribute", 0x60020121, L"Assert either\ta\tscalar or\tappend a vector\tattribute\tto a collection"},
    {L"ITQCExplorerServices", L"RemoveAttribute", 0x60020122, L"Remove a vector\tattribute\tfrom a particular\tindex\tposition"},
    {L"ITQCExplorerServices", L"ChangeAttributeClass", 0x60020123, L"Change the class of\tan item\tin an\tobject attribute"},
    {L"ITQCExplorerServices", L"GetFilters", 0x60020124, L"Get\tthe\tfilters\tfrom the class store"},
    {L"ITQCExplorerServices", L"DeleteFolder", 0x60020125, L"Delete the folder\tand\tall\tof it's\tcontents"},
    {L"ITQCExplorerServices", L"GetOpenEnumerations", 0x60020126, L"Get\tthe\topen enumerations\tinformation"},
    {L"ITQCExplorerServices", L"AddOpenEnumerationOption", 0x60020127, L"Add\ta\tnew\topen enumeration option"},
    {L"ITQCExplorerServices", L"ModifyOpenEnumerationOption", 0x60020128, L"Remove/replace or\tclear\tan existing\tenumeration\toption"},
    {L"ITQCExplorerServices", L"QueryEnumerationOptionUsage", 0x60020129, L"Query\tthe\tusage\tof an\tenumeration\toption"},
    {L"ITQCExplorerServices", L"GetFolderInfoForPbs", 0x60020130, L"Returns possible subitems for Folders"},
    {L"ITQCExplorerServices", L"CreatePbsV2Container", 0x60020131, L"Creates a PbsV2Container"},
    {L"ITQCExplorerServices", L"LocateGraphicObject", 0x60020132, L"Find the Drawing for a graphic object"},
    {L"ITQCExplorerServices", L"DoSubProjectsExist", 0x60020001, L"Do\tsub\tprojects exist in\tthis workspace"},
    {L"ITQCExplorerServices", L"GetPipeContents", 0x60020133, L"Returns\tinformation\tabout\tthe\tchild\tobjects\tof the pipe"},
    {L"ITQCExplorerServices", L"CanDeleteFolder", 0x60020134, L"Can Delete Folder?"},
    {L"ITQCExplorerServices", L"GetDocumentFolderContentDeep", 0x60020135, L"Get DocumentFolder contents deep"},
    {L"ITQCExplorerServices", L"ListObjectDatasheets", 0x60020136, L"Get Object applicable datasheets"},
    {L"ITQCExplorerServices", L"CreateDatasheets", 0x60020137, L"Create Datasheets"},
    {L"ITQCExplorerServices", L"GetUnreleasedData", 0x60020138, L"Get UnreleasedData"},
    {L"ITQCExplorerServices", L"GetUnretrievedData", 0x60020139, L"Get UnretrievedData"},
    {L"ITQCExplorerServices", L"GetPreRetrieveData", 0x60020140, L"Get PreRetrieveData"},
    {L"ITQCExplorerServices", L"ListDatasheetTemplates", 0x60020141, L"List Datasheet templates"},
    {L"ITQCExplorerServices", L"ListDatasheetsByTemplate", 0x60020142, L"List Datasheets by templates"},
    {L"ITQCExplorerServices", L"CreateDatasheetsByObject", 0x60020143, L"Create Datasheet By Object"},
    {L"ITQCExplorerServices", L"DatasheetCreateByType", 0x60020144, L"Create Datasheet By Type"},
    {L"ITQCExplorerServices", L"GetModifyViewAttrPriviledge", 0x60020145, L"Get Modify View Attributes Priviledge"},
    {L"ITQCExplorerServices", L"GetObjectHierarchy", 0x60020146, L"Get UnretrievedData"},
    {L"ITQCExplorerServices", L"GetDocumentHierarchy", 0x60020147, L"Get Document Hierarchy"},
    {L"ITQCExplorerServices", L"GetUnfiledObjects", 0x60020148, L"Get Unfiled objects"},
};

// Gives a member as one line, used both in messages and as the value compared. Tabs are written as
// a backslash and a t, since many help strings differ from ordinary text only by them and a raw
// tab would look like spaces. The identifier is eight hexadecimal digits, so 0x60020120 takes 10
// characters and fits the buffer with its terminator.
std::string Shown(const std::wstring& interfaceName, const std::wstring& name, DISPID dispid, const std::wstring& help)
{
    char id[16];
    std::snprintf(id, sizeof id, "0x%08lx", static_cast<unsigned long>(dispid));
    std::wstring shownHelp;
    for (wchar_t c : help) shownHelp += c == L'\t' ? std::wstring(L"\\t") : std::wstring(1, c);
    return Narrow(interfaceName + L"::" + name) + " " + id + " \"" + Narrow(shownHelp) + "\"";
}

// The member as a row of kMembers, ready to be put in: the table's skeleton
// comes from the type library.
std::string RowOf(const TlbMember& d)
{
    char id[16];
    std::snprintf(id, sizeof id, "0x%08lx", static_cast<unsigned long>(d.dispid));
    std::wstring help;
    // The text goes between the quotes of a wide string literal, so a quote is escaped here as
    // well as a tab; Shown, which only displays the text, leaves quotes alone.
    for (wchar_t c : d.help) help += c == L'\t' ? std::wstring(L"\\t") : c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
    return "{L\"" + Narrow(d.interfaceName) + "\", L\"" + Narrow(d.name) + "\", " + id + ", L\"" + Narrow(help) + "\"},";
}

// Named in failure messages so that the reader knows which file holds the table to edit.
const char kTableFile[] = "tests/server/dispatch_test.cpp";

// What a client sees of one call: the HRESULT and the error object.
struct Outcome
{
    // `error` is empty when the call left no error object, which is a different outcome from an
    // error object with empty texts.
    HRESULT hr;
    std::optional<ErrorObject> error;
};

// A call through Invoke, seen as the caller of the table would see it: the
// exception's code, source and description.
struct InvokeResult
{
    // Keeps two codes apart: `hr` is what Invoke returned, `outcome.hr` what the member itself
    // returned. For a member failing with E_ACCESSDENIED the first is DISP_E_EXCEPTION and the
    // second E_ACCESSDENIED. When Invoke reports no exception both are the same.
    HRESULT hr;
    Outcome outcome;
    ScopedVariant result;
};

// Holds one service object per test and offers the same call by two routes, the interface's table
// and IDispatch, in a form that lets the results be compared.
class DispatchTest : public ServerDllTest
{
protected:
    void SetUp() override
    {
        ServerDllTest::SetUp();
        services = dll.NewInstance();
        ASSERT_TRUE(services);
    }
    void TearDown() override
    {
        // The service object is released before the test doubles are counted, so that a reference
        // it still held on one would not be mistaken for a leak. Locals of the test body are gone
        // by now, so the count must be 0.
        services.Reset();
        EXPECT_EQ(0, LiveTestObjects()) << "a test double was not released";
        ServerDllTest::TearDown();
    }

    // Asks the IDispatch that the dual interface pointer itself provides. A name that is not found
    // fails the test and normally leaves DISPID_UNKNOWN as the result.
    DISPID IdOf(const wchar_t* name)
    {
        DISPID dispid = DISPID_UNKNOWN;
        LPOLESTR names = const_cast<LPOLESTR>(name);
        EXPECT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &dispid));
        return dispid;
    }

    // What the DLL's own type library describes.
    TlbLibrary Described()
    {
        // Reads the library from the DLL itself without registering it. If loading fails, the
        // failure is recorded and an empty description is returned, so callers that loop over it
        // must make sure they checked something.
        TlbLibrary described;
        ComPtr<ITypeLib> library;
        EXPECT_EQ(S_OK, LoadTypeLibEx(dll.Path().c_str(), REGKIND_NONE, library.Receive()));
        std::wstring error;
        if (library) {
            EXPECT_TRUE(ReadTypeLibrary(library.Get(), described, error)) << Narrow(error);
        }
        return described;
    }

    // The DISPID of `name` through IDispatch of the interface that declares
    // it, asked for by its identifier from the type library.
    DISPID IdOf(const TlbLibrary& described, const wchar_t* interfaceName, const wchar_t* name)
    {
        const TlbInterface* declaring = FindInterface(described, interfaceName);
        IID iid = IID_NULL;
        // The null check comes first because the identifier is read through the same pointer.
        // Either failure is reported with the interface's name and ends in DISPID_UNKNOWN, which
        // matches no row of kMembers.
        if (!declaring || FAILED(IIDFromString(declaring->uuid.c_str(), &iid))) {
            ADD_FAILURE() << "the type library has no interface " << Narrow(interfaceName);
            return DISPID_UNKNOWN;
        }
        ComPtr<IDispatch> dispatch;
        // Querying by the declaring interface's own identifier matters once the class has more
        // than one: the pointer then speaks for that interface, while its IDispatch methods are
        // still called in the usual way.
        EXPECT_EQ(S_OK, services->QueryInterface(iid, reinterpret_cast<void**>(dispatch.Receive())));
        if (!dispatch) return DISPID_UNKNOWN;
        DISPID dispid = DISPID_UNKNOWN;
        LPOLESTR names = const_cast<LPOLESTR>(name);
        EXPECT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &dispid));
        return dispid;
    }

    // Invokes `dispid` with one IDispatch argument; a failure's EXCEPINFO is
    // turned back into the outcome the table would have given.
    InvokeResult InvokeWithWorkspace(DISPID dispid, WORD flags, IDispatch* pWorkspace)
    {
        // The VARIANT only borrows the workspace pointer: no AddRef is made and VariantClear must
        // not be called on it, as that would release a reference the caller owns. The caller's
        // pointer has to stay valid during the call.
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_DISPATCH;
        argument.pdispVal = pWorkspace;
        // One positional argument and no named ones. The member's return value is not counted
        // among the arguments; Invoke delivers it through the separate result parameter.
        DISPPARAMS params = {&argument, nullptr, 1, 0};
        EXCEPINFO exception = {};
        InvokeResult call;
        call.hr = services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, call.result.Receive(),
                                   &exception, nullptr);
        call.outcome.hr = call.hr;
        // Only this code means that the exception structure was filled in. Other failures come
        // from Invoke itself, for example a wrong argument count, and stay in the outcome as they
        // are with no error object.
        if (call.hr == DISP_E_EXCEPTION) {
            call.outcome.hr = exception.scode;
            ErrorObject error;
            error.description = FromBstr(exception.bstrDescription);
            error.source = FromBstr(exception.bstrSource);
            // A null source and an empty one both read as empty text, so the difference is noted
            // separately.
            error.hasSource = exception.bstrSource != nullptr;
            call.outcome.error = error;
        }
        // The caller owns the strings of an EXCEPINFO. The structure was zeroed before the call
        // and SysFreeString accepts null, so this runs without a condition after success as well.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        return call;
    }

    // Both routes must agree on whether there is an error object before its texts are compared.
    // The assertion leaves only this helper, not the calling test, which carries on with its
    // remaining checks.
    void ExpectSameOutcome(const Outcome& table, const Outcome& byName)
    {
        EXPECT_EQ(table.hr, byName.hr);
        ASSERT_EQ(table.error.has_value(), byName.error.has_value());
        if (!table.error) return;
        EXPECT_EQ(table.error->source, byName.error->source);
        EXPECT_EQ(table.error->description, byName.error->description);
    }

    ComPtr<ITQCExplorerServices> services;
};

TEST_F(DispatchTest, TheTypeLibraryDescribesExactlyTheseMembersInTableOrder)
{
    const std::vector<TlbMember> described = AllMembers(Described());
    const size_t expected = std::size(kMembers);
    // Runs to the longer of the two lists, so that surplus entries on either side are reported.
    // With one more member in the library than in the table, the last round finds no row and
    // prints the one to add. A member inserted in the middle shifts those after it, and each of
    // them is then reported as different.
    for (size_t i = 0; i < std::max(described.size(), expected); ++i) {
        if (i >= described.size()) {
            const Member& m = kMembers[i];
            ADD_FAILURE() << "the type library lacks " << Shown(m.interfaceName, m.name, m.dispid, m.help)
                          << ": remove its row from kMembers in " << kTableFile;
            continue;
        }
        const TlbMember& d = described[i];
        const std::string found = Shown(d.interfaceName, d.name, d.dispid, d.help);
        if (i >= expected) {
            ADD_FAILURE() << "the type library describes " << found << ", which this table does not hold: add\n    "
                          << RowOf(d) << "\nat the end of kMembers in " << kTableFile;
            continue;
        }
        const Member& m = kMembers[i];
        EXPECT_EQ(Shown(m.interfaceName, m.name, m.dispid, m.help), found)
            << "entry " << i + 1 << " of kMembers in " << kTableFile << "; the type library's row reads\n    " << RowOf(d);
    }
}

// The test above reads the type library; this one asks the live object, through GetIDsOfNames of
// the declaring interface, and so covers the path a scripting client takes.
TEST_F(DispatchTest, EveryMemberHasItsDispatchIdentifier)
{
    const TlbLibrary described = Described();
    for (const Member& member : kMembers) {
        SCOPED_TRACE(Narrow(member.name));
        EXPECT_EQ(member.dispid, IdOf(described, member.interfaceName, member.name));
    }
}

// Every interface the type library says the class implements is answered
// by QueryInterface on the same object and reports rich errors, so a client
// of any of them reads the error objects its members publish.
TEST_F(DispatchTest, EveryInterfaceTheClassImplementsIsAnsweredAndReportsRichErrors)
{
    const TlbLibrary described = Described();
    ASSERT_FALSE(described.classes.empty());
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, services->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Receive())));
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(S_OK, services->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.Receive())));
    // Counts the interfaces really examined. A class listed without any would let both loops pass
    // silently, so the final expectation asks for at least one.
    size_t checked = 0;
    for (const TlbClass& entry : described.classes) {
        for (const TlbImplemented& implemented : entry.interfaces) {
            SCOPED_TRACE(Narrow(entry.name + L" implements " + implemented.name));
            const TlbInterface* declared = FindInterface(described, implemented.name);
            // Read through below, so a class that names an interface the library does not describe
            // ends the test here.
            ASSERT_NE(nullptr, declared);
            IID iid = IID_NULL;
            ASSERT_EQ(S_OK, IIDFromString(declared->uuid.c_str(), &iid));
            ComPtr<IUnknown> answered;
            EXPECT_EQ(S_OK, services->QueryInterface(iid, reinterpret_cast<void**>(answered.Receive())));
            // Stays null if the interface was refused, so the identity comparison then fails too
            // and does not go through the null pointer.
            ComPtr<IUnknown> sameObject;
            if (answered) {
                EXPECT_EQ(S_OK, answered->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(sameObject.Receive())));
            }
            EXPECT_EQ(identity.Get(), sameObject.Get());
            EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(iid));
            ++checked;
        }
    }
    EXPECT_LT(0u, checked);
}

// Covers both sides of name lookup: spelling in another case finds the same member, and a name
// that does not exist gives an error together with a defined identifier.
TEST_F(DispatchTest, NamesAreResolvedWithoutRegardToCaseAndUnknownOnesAreRefused)
{
    EXPECT_EQ(0x60020120, IdOf(L"getunitsets"));
    EXPECT_EQ(0x60020001, IdOf(L"DOSUBPROJECTSEXIST"));

    // In one request the first name is the member and those after it are its parameters. A
    // parameter's identifier is its position counted from 0, so pWorkspace yields 0, which differs
    // from the DISPID_UNKNOWN placed there beforehand.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetUnitSets"), const_cast<LPOLESTR>(L"pWorkspace")};
    DISPID dispids[2] = {DISPID_UNKNOWN, DISPID_UNKNOWN};
    EXPECT_EQ(S_OK, services->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, dispids));
    EXPECT_EQ(0x60020120, dispids[0]);
    EXPECT_EQ(0, dispids[1]) << "pWorkspace is the first parameter";

    LPOLESTR unknown = const_cast<LPOLESTR>(L"GetEverything");
    // Starts at 0, a valid identifier, so that DISPID_UNKNOWN afterwards must have been written by
    // the refused call.
    DISPID dispid = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, services->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_USER_DEFAULT, &dispid));
    EXPECT_EQ(DISPID_UNKNOWN, dispid);
}

// The interface parameter of Invoke is reserved and must be IID_NULL, even when it names the
// interface the member belongs to. The argument list is empty, which GetUnitSets would not accept
// either, so the code expected here also shows that the identifier is checked first.
TEST_F(DispatchTest, InvokeRefusesAnInterfaceIdentifierOtherThanNull)
{
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, services->Invoke(0x60020120, IID_ITQCExplorerServices, LOCALE_USER_DEFAULT,
                                                        DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
}

// Makes the same call by both routes on one workspace that gives a fixed response, and expects
// equal text.
TEST_F(DispatchTest, ASuccessfulCallByNameReturnsWhatTheTableReturns)
{
    RecordingWorkspace workspace;
    workspace.SetResponse(L"<UnitSets><UnitSet Name=\"SI\"/></UnitSets>");
    ScopedBstr sets;
    const HRESULT table = services->GetUnitSets(workspace.Dispatch(), sets.Receive());
    // Success must leave no error object behind. Taking it here also keeps the first call from
    // affecting what is seen after the second.
    EXPECT_FALSE(TakeErrorObject().has_value());

    InvokeResult byName = InvokeWithWorkspace(IdOf(L"GetUnitSets"), DISPATCH_METHOD, workspace.Dispatch());
    EXPECT_EQ(S_OK, table);
    EXPECT_EQ(table, byName.hr);
    // The type is asserted before bstrVal is read, since that member of the union has meaning only
    // for VT_BSTR.
    ASSERT_EQ(VT_BSTR, byName.result.Get().vt);
    EXPECT_EQ(FromBstr(sets.Get()), FromBstr(byName.result.Get().bstrVal));
    // One call object for the call through the table and one for the call by name: neither route
    // reuses the other's or makes an extra one.
    EXPECT_EQ(2u, workspace.CallObjectsCreated());
}

// Each case fails the same way by both routes. The error object that the table call publishes must
// arrive through Invoke as the exception's code, source and description.
TEST_F(DispatchTest, AFailingCallByNameGivesTheSameHresultSourceAndDescription)
{
    struct Case
    {
        // `what` names the case in the trace. `prepare` sets up the failure and may be empty;
        // `workspace` chooses between a recording workspace and the object that is not a
        // workspace.
        const char* what;
        std::function<void(RecordingWorkspace&)> prepare;
        bool workspace;
    };
    const Case cases[] = {
        {"an object that is not a workspace", nullptr, false},
        {"a failing Execute with an error object",
         [](RecordingWorkspace& w) {
             w.FailOperation(L"Execute", static_cast<HRESULT>(0x80040154L), InjectedError{L"Service is down", L"Svc"});
         },
         true},
        {"a failing SetServer without an error object",
         [](RecordingWorkspace& w) { w.FailOperation(L"SetServer", E_ACCESSDENIED); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IDispatch> target = NewNonWorkspace();
        // Each route gets its own workspace, prepared alike, so that the recorded operations can
        // be compared at the end; with one shared workspace the two calls would be mixed in a
        // single record.
        RecordingWorkspace tableWorkspace;
        RecordingWorkspace nameWorkspace;
        if (c.prepare) {
            c.prepare(tableWorkspace);
            c.prepare(nameWorkspace);
        }
        Outcome table;
        ScopedBstr sets;
        table.hr = services->GetUnitSets(c.workspace ? tableWorkspace.Dispatch() : target.Get(), sets.Receive());
        // Taken straight after the call: the error object belongs to the thread, and a later COM
        // call could replace or clear it.
        table.error = TakeErrorObject();
        ASSERT_TRUE(FAILED(table.hr));
        ASSERT_TRUE(table.error.has_value());
        EXPECT_EQ(L"TQCExplorerServices::GetUnitSets", table.error->source);

        // Uses the number directly and not IdOf, so the only call between the two outcomes is the
        // one being compared.
        InvokeResult byName = InvokeWithWorkspace(0x60020120, DISPATCH_METHOD,
                                                  c.workspace ? nameWorkspace.Dispatch() : target.Get());
        EXPECT_EQ(DISP_E_EXCEPTION, byName.hr);
        ExpectSameOutcome(table, byName.outcome);
        // The same operations must have reached both workspaces, up to and including the failing
        // one; equal error texts alone would not show that.
        EXPECT_EQ(tableWorkspace.Records(), nameWorkspace.Records());
    }
}

// The member is a property that takes the workspace as a parameter, so Invoke needs
// DISPATCH_PROPERTYGET in place of DISPATCH_METHOD. The error source carries the get_ prefix of
// the table's method, though the name in the type library has none, and both routes must report it
// that way.
TEST_F(DispatchTest, DoSubProjectsExistIsReadAsAPropertyGet)
{
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    Outcome table;
    VARIANT_BOOL exists = VARIANT_FALSE;
    table.hr = services->get_DoSubProjectsExist(notAWorkspace.Get(), &exists);
    table.error = TakeErrorObject();
    ASSERT_TRUE(FAILED(table.hr));
    ASSERT_TRUE(table.error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::get_DoSubProjectsExist", table.error->source);

    InvokeResult byName = InvokeWithWorkspace(0x60020001, DISPATCH_PROPERTYGET, notAWorkspace.Get());
    EXPECT_EQ(DISP_E_EXCEPTION, byName.hr);
    ExpectSameOutcome(table, byName.outcome);
}

// SetAttributeProperties and SetObjectProperties, by identifier, must succeed with a null
// workspace and null strings and leave no error object.
TEST_F(DispatchTest, TheTwoMembersWithoutEffectAnswerSOkByName)
{
    for (DISPID dispid : {DISPID(0x60020113), DISPID(0x60020115)}) {
        VARIANT arguments[4];
        for (VARIANT& argument : arguments) VariantInit(&argument);
        // Reverse order: the last parameter first. A null workspace is fine.
        const UINT count = dispid == 0x60020113 ? 4 : 3;
        // With four arguments the workspace sits at index 3, the number at 2 and strings at 1 and
        // 0; with three it is 2, 1 and 0.
        arguments[count - 1].vt = VT_DISPATCH;
        arguments[count - 1].pdispVal = nullptr;
        // Fills every place below the workspace with a null string, including the one for the
        // number, which is overwritten just after. Null strings and a null pointer own nothing, so
        // the array needs no clearing afterwards.
        for (UINT i = 0; i + 1 < count; ++i) {
            arguments[i].vt = VT_BSTR;
            arguments[i].bstrVal = nullptr;
        }
        arguments[count - 2].vt = VT_I4;
        arguments[count - 2].lVal = 42;
        DISPPARAMS params = {arguments, nullptr, count, 0};
        EXCEPINFO exception = {};
        EXPECT_EQ(S_OK, services->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                                         &exception, nullptr));
        EXPECT_FALSE(TakeErrorObject().has_value());
    }
}

} // namespace
