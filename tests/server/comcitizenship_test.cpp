// The service object as a COM citizen, reached through the built library:
// QueryInterface rules, exact reference counts, error-info support, the
// type-information count and aggregation by an outer object.
#include "serverdll.h"
#include "typelibrarymembers.h"

#include "support/comtest.h"
#include "support/recordingworkspace.h"

#include <string>
#include <vector>

namespace {

// An interface identifier nobody answers but the test outer object.
const IID kIidOuterOnly = {0x5d1f6a20, 0x7c3e, 0x4b8a, {0x9e, 0x11, 0x2a, 0x4c, 0x60, 0x73, 0x85, 0x97}};

// Put into an out parameter before a call that must refuse, so that a null found there afterwards
// proves the callee cleared it. The value is only compared, never dereferenced. The INT_PTR cast
// brings the constant to pointer width first.
void* const kSentinel = reinterpret_cast<void*>(static_cast<INT_PTR>(0x0badf00d));

// Where the class answers its interfaces: a served interface that is not
// answered, or not with rich errors, is brought in there.
const char kClassFile[] = "userservices/tqcexplorersvcs/tqcexplorerservices.cpp";

// An identifier with the text a failure message shows for it. It holds only a pointer, so the
// identifier must have static storage, as the SDK's constants and kIidOuterOnly do.
struct NamedIid
{
    const IID* iid;
    const char* name;
};

// One interface the object must answer. The identifier is held by value because those from the
// type library are parsed into a local variable of ServedBy.
struct ServedIid
{
    IID iid;
    std::string name;
    bool fromTypeLibrary; // an interface of the class: it reports rich errors
};

// Every interface the object answers: IUnknown, IDispatch, ISupportErrorInfo
// and each interface its class implements as the DLL's own type library
// describes them, bases included, so that a new interface is checked here
// without an edit.
std::vector<ServedIid> ServedBy(const std::wstring& dllPath)
{
    // These three are not taken from the type library and carry false: InterfaceSupportsErrorInfo
    // must answer S_FALSE for them.
    std::vector<ServedIid> served = {
        {IID_IUnknown, "IUnknown", false},
        {IID_IDispatch, "IDispatch", false},
        {IID_ISupportErrorInfo, "ISupportErrorInfo", false},
    };
    ComPtr<ITypeLib> library;
    // REGKIND_NONE reads the library out of the DLL without registering it, so the test leaves the
    // registry as it found it.
    EXPECT_EQ(S_OK, LoadTypeLibEx(dllPath.c_str(), REGKIND_NONE, library.Receive()));
    // The expectation above has already failed the test; returning the three fixed entries merely
    // avoids reading through a null library.
    if (!library) return served;
    TlbLibrary described;
    std::wstring error;
    EXPECT_TRUE(ReadTypeLibrary(library.Get(), described, error)) << Narrow(error);
    for (const TlbInterface& declared : described.interfaces) {
        IID iid = IID_NULL;
        EXPECT_EQ(S_OK, IIDFromString(declared.uuid.c_str(), &iid)) << Narrow(declared.uuid);
        served.push_back({iid, Narrow(declared.name), true});
    }
    // Three entries are fixed, so a size of 3 means the type library added nothing and the tests
    // over `served` would pass without checking the class's own interface. At least 4 are needed.
    EXPECT_LT(3u, served.size()) << "the type library names no interface of the class";
    return served;
}

// Identifiers the object must refuse whichever of its interfaces is asked. kIidOuterOnly is here
// because only TestOuter answers it; the service object by itself must not.
const NamedIid kRefused[] = {
    {&IID_IClassFactory, "IClassFactory"},
    {&IID_IPersist, "IPersist"},
    {&IID_IProvideClassInfo, "IProvideClassInfo"},
    {&IID_IConnectionPointContainer, "IConnectionPointContainer"},
    {&IID_IErrorInfo, "IErrorInfo"},
    {&IID_IMarshal, "IMarshal"},
    {&IID_IWorkspace, "IWorkspace"},
    {&IID_NULL, "IID_NULL"},
    {&kIidOuterOnly, "an unknown identifier"},
};

// Asks for `iid` but keeps the answer as IUnknown, which works because every COM interface starts
// with IUnknown's three methods. The address is kept exactly as returned, so comparing two results
// compares the interface pointers themselves. A refusal is reported without ending the test and
// gives a null pointer, which the caller must check before calling through it.
ComPtr<IUnknown> Query(IUnknown* from, REFIID iid, const std::string& name = "")
{
    ComPtr<IUnknown> result;
    EXPECT_EQ(S_OK, from->QueryInterface(iid, reinterpret_cast<void**>(result.Receive())))
        << (name.empty() ? std::string("an interface") : name)
        << " is not answered: the class's QueryInterface table is in " << kClassFile;
    return result;
}

// COM defines two pointers as the same object when their queries for IID_IUnknown return the same
// address, so comparisons of objects go through here and not through the interface pointers, which
// may differ.
ComPtr<IUnknown> Identity(IUnknown* from)
{
    return Query(from, IID_IUnknown);
}

// Gives each test a fresh service object, on which the fixture holds the single reference, and the
// list of interfaces expected of it. Tests that check counts start from that 1.
class ComCitizenshipTest : public ServerDllTest
{
protected:
    void SetUp() override
    {
        ServerDllTest::SetUp();
        services = dll.NewInstance();
        ASSERT_TRUE(services);
        served = ServedBy(dll.Path());
    }
    // The last Release runs code inside the DLL, so the pointer is dropped before the base class's
    // TearDown. Left to the destructor of the member, it would come after it.
    void TearDown() override
    {
        services.Reset();
        ServerDllTest::TearDown();
    }

    // One pointer of each served interface (each holding a reference); an
    // interface not answered is reported by Query and leaves `answered` false,
    // so that the test stops before it would call through a null pointer.
    std::vector<ComPtr<IUnknown>> Pointers(bool& answered)
    {
        std::vector<ComPtr<IUnknown>> pointers;
        answered = true;
        // The loop goes on after a refusal, so one run reports every interface that is missing.
        // Null pointers are stored too, which keeps pointers[i] in step with served[i]; the tests
        // rely on that to name the interface.
        for (const ServedIid& one : served) {
            pointers.push_back(Query(services.Get(), one.iid, one.name));
            answered = answered && pointers.back();
        }
        return pointers;
    }

    ComPtr<ITQCExplorerServices> services;
    std::vector<ServedIid> served;
};

// Asks each interface pointer for IUnknown and expects the address that the dual interface gave,
// which is COM's test of identity.
TEST_F(ComCitizenshipTest, EveryServedInterfaceHasTheSameIdentity)
{
    const ComPtr<IUnknown> identity = Identity(services.Get());
    bool answered = false;
    const std::vector<ComPtr<IUnknown>> pointers = Pointers(answered);
    ASSERT_TRUE(answered);
    for (size_t i = 0; i < pointers.size(); ++i) {
        EXPECT_EQ(identity.Get(), Identity(pointers[i].Get()).Get())
            << served[i].name << " answers another object: the QueryInterface table is in " << kClassFile;
    }
}

// Walks every pair and, within it, every third interface: with four served interfaces that is 16
// pairs and 64 triples. The checks compare interface pointers and not only identities, so they
// also demand that repeated queries for one interface give one address. COM itself demands that
// only of IUnknown; an object that made a new tear-off for each query would fail here.
TEST_F(ComCitizenshipTest, QueryInterfaceIsSymmetricAndTransitive)
{
    const ComPtr<IUnknown> identity = Identity(services.Get());
    bool answered = false;
    const std::vector<ComPtr<IUnknown>> pointers = Pointers(answered);
    ASSERT_TRUE(answered);
    for (size_t a = 0; a < pointers.size(); ++a) {
        for (size_t b = 0; b < pointers.size(); ++b) {
            SCOPED_TRACE(served[a].name + " -> " + served[b].name + " (the QueryInterface table: " + kClassFile + ")");
            // a -> b -> a gives a back.
            ComPtr<IUnknown> there = Query(pointers[a].Get(), served[b].iid, served[b].name);
            // The following lines query through this pointer, so a refusal has to end the test
            // here.
            ASSERT_TRUE(there);
            EXPECT_EQ(Query(pointers[a].Get(), served[a].iid).Get(), Query(there.Get(), served[a].iid).Get());
            // a -> b -> c is the object a -> c.
            for (size_t c = 0; c < pointers.size(); ++c) {
                EXPECT_EQ(Query(pointers[a].Get(), served[c].iid).Get(), Query(there.Get(), served[c].iid).Get());
                EXPECT_EQ(identity.Get(), Identity(Query(there.Get(), served[c].iid).Get()).Get());
            }
        }
    }
}

// A dual interface derives from IDispatch, which derives from IUnknown, so one table can serve all
// three and their pointers are equal. ISupportErrorInfo derives from IUnknown directly and cannot
// share that table, so its pointer must differ although the object is the same.
TEST_F(ComCitizenshipTest, TheDualInterfaceServesIUnknownAndIDispatch)
{
    ComPtr<IUnknown> dispatch = Query(services.Get(), IID_IDispatch);
    EXPECT_EQ(static_cast<IUnknown*>(services.Get()), dispatch.Get());
    EXPECT_EQ(static_cast<IUnknown*>(services.Get()), Identity(services.Get()).Get());
    ComPtr<IUnknown> errorInfo = Query(services.Get(), IID_ISupportErrorInfo);
    EXPECT_NE(static_cast<IUnknown*>(services.Get()), errorInfo.Get()) << "ISupportErrorInfo has its own table";
}

TEST_F(ComCitizenshipTest, OtherInterfacesAreRefusedWithANullPointer)
{
    {
        // The inner block releases the collected pointers before the count is taken. Inside it
        // each of them holds a reference: with four served interfaces the count would be 5 and not
        // 1.
        bool answered = false;
        const std::vector<ComPtr<IUnknown>> pointers = Pointers(answered);
        ASSERT_TRUE(answered);
        for (const ComPtr<IUnknown>& pointer : pointers) {
            for (const NamedIid& refused : kRefused) {
                SCOPED_TRACE(refused.name);
                // Set anew for each query; otherwise the null left by the previous refusal would
                // satisfy the check below even if this one wrote nothing.
                void* out = kSentinel;
                EXPECT_EQ(E_NOINTERFACE, pointer->QueryInterface(*refused.iid, &out));
                EXPECT_EQ(nullptr, out);
            }
        }
    }
    EXPECT_EQ(1u, RefCount(services.Get())) << "a refused query took a reference";
}

// Queries with a served and with an unknown identifier must both give E_POINTER, so the out
// pointer has to be tested before the identifier; the other order would answer E_NOINTERFACE for
// the second.
TEST_F(ComCitizenshipTest, ANullOutPointerIsEPointer)
{
    bool answered = false;
    const std::vector<ComPtr<IUnknown>> pointers = Pointers(answered);
    ASSERT_TRUE(answered);
    for (const ComPtr<IUnknown>& pointer : pointers) {
        EXPECT_EQ(E_POINTER, pointer->QueryInterface(IID_IUnknown, nullptr));
        EXPECT_EQ(E_POINTER, pointer->QueryInterface(kIidOuterOnly, nullptr));
    }
    EXPECT_EQ(E_POINTER, services->GetTypeInfoCount(nullptr));
    EXPECT_EQ(E_POINTER, services->GetTypeInfo(0, LOCALE_USER_DEFAULT, nullptr));
    DISPID dispid = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"GetUnitSets");
    // GetIDsOfNames takes two arrays, and each is left out in turn while the other is valid, so
    // that each null check is exercised by itself.
    EXPECT_EQ(E_POINTER, services->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, &dispid));
    EXPECT_EQ(E_POINTER, services->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, nullptr));
}

// Relies on AddRef and Release returning the new count. COM offers that value for testing only,
// but the class is held to it here: 1, then 2 and 3 going up, 2 and 1 coming back.
TEST_F(ComCitizenshipTest, ReferenceCountsAreExact)
{
    EXPECT_EQ(1u, RefCount(services.Get()));
    EXPECT_EQ(2u, services->AddRef());
    EXPECT_EQ(3u, services->AddRef());
    EXPECT_EQ(2u, services->Release());
    EXPECT_EQ(1u, services->Release());
    {
        ComPtr<IUnknown> errorInfo = Query(services.Get(), IID_ISupportErrorInfo);
        EXPECT_EQ(2u, RefCount(services.Get()));
        EXPECT_EQ(2u, RefCount(errorInfo.Get())) << "one count for the whole object";
        // Queried from the error-info pointer and not from the dual interface: the count read
        // through `services` must still rise from 2 to 3, which shows that both tables share one
        // counter.
        ComPtr<IUnknown> dispatch = Query(errorInfo.Get(), IID_IDispatch);
        EXPECT_EQ(3u, RefCount(services.Get()));
    }
    EXPECT_EQ(1u, RefCount(services.Get()));
}

// Shows that the instance alone keeps the library in use: S_FALSE while it lives, S_OK once its
// count reaches 0.
TEST_F(ComCitizenshipTest, TheLastReleaseDestroysTheInstance)
{
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow());
    // Detach hands over the fixture's reference without releasing it, so the Release below is the
    // last one and TearDown has nothing left to release.
    ITQCExplorerServices* raw = services.Detach();
    EXPECT_EQ(0u, raw->Release());
    EXPECT_EQ(S_OK, dll.CanUnloadNow());
}

// S_FALSE is a success code, so the answers are compared exactly; SUCCEEDED would accept both.
// IDispatch must be refused although the dual interface derives from it, and so must the library
// and class identifiers, which are GUIDs of the same form but name no interface.
TEST_F(ComCitizenshipTest, OnlyTheDualInterfaceSupportsErrorInfo)
{
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(S_OK, support.QueryFrom(services.Get()));
    struct Case
    {
        const IID* iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {&IID_ITQCExplorerServices, S_OK}, {&IID_IDispatch, S_FALSE},         {&IID_IUnknown, S_FALSE},
        {&IID_ISupportErrorInfo, S_FALSE}, {&IID_NULL, S_FALSE},              {&IID_IWorkspace, S_FALSE},
        {&IID_IDataServiceCall, S_FALSE},  {&LIBID_TQCExplorerSvcs, S_FALSE}, {&CLSID_TQCExplorerServices, S_FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, support->InterfaceSupportsErrorInfo(*c.iid));
    // Every interface of the class's type library, and none of the others served.
    for (const ServedIid& one : served) {
        EXPECT_EQ(one.fromTypeLibrary ? S_OK : S_FALSE, support->InterfaceSupportsErrorInfo(one.iid))
            << one.name << ": InterfaceSupportsErrorInfo is in " << kClassFile;
    }
}

TEST_F(ComCitizenshipTest, ThereIsOneTypeInfoAndItDescribesTheMostDerivedInterface)
{
    // The class's IDispatch serves its most derived interface, the type
    // library's last (bases come first): ITQCExplorerServices while it is the only one.
    const ServedIid* newest = nullptr;
    // Each match overwrites the one before, so the loop ends on the last interface of the type
    // library in the order ServedBy read them.
    for (const ServedIid& one : served) {
        if (one.fromTypeLibrary) newest = &one;
    }
    ASSERT_NE(nullptr, newest);

    // Starts at a value that is not the answer, so that the 1 expected below must have been
    // written by the call.
    UINT count = 7;
    EXPECT_EQ(S_OK, services->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);

    ComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, services->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive()));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
    // An expectation that lets the test continue, because the attributes belong to the type
    // information and must be handed back to it below even when the identifiers differ.
    EXPECT_TRUE(IsEqualGUID(newest->iid, attributes->guid))
        << "the type information is not " << newest->name
        << "'s: the class's IDispatch implementation is named in userservices/tqcexplorersvcs/tqcexplorerservices.h";
    info->ReleaseTypeAttr(attributes);

    // Index 1 is just past the single type information. The call must fail and also replace this
    // value with null, or a caller could release a pointer it was never given.
    ITypeInfo* other = reinterpret_cast<ITypeInfo*>(kSentinel);
    EXPECT_EQ(DISP_E_BADINDEX, services->GetTypeInfo(1, LOCALE_USER_DEFAULT, &other));
    EXPECT_EQ(nullptr, other);
}

// A controlling object that aggregates the service object: it answers
// IUnknown and kIidOuterOnly itself and hands the rest to the inner object.
class TestOuter final : public IUnknown
{
public:
    // Counts a query before deciding it, so refused ones count too; only a null out pointer
    // returns uncounted. `inner` is still null while the factory is creating the inner object, and
    // a query arriving then for an interface other than the outer's own is refused. Forwarded
    // queries go to the inner object's own IUnknown; a delegating pointer would send them straight
    // back here.
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        ++queries;
        *ppv = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidOuterOnly)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references; }
    // Never deletes: the object is a member of the fixture, whose lifetime governs it. The count
    // starts at 1 for the fixture's own hold and serves only to be compared.
    STDMETHOD_(ULONG, Release)() override { return --references; }

    ULONG references = 1;
    int queries = 0;
    ComPtr<IUnknown> inner; // the inner object's own (non-delegating) IUnknown
};

// Creates the service object inside TestOuter for each test and checks at the end that every
// reference it took on the outer object was given back.
class AggregationTest : public ServerDllTest
{
protected:
    void SetUp() override
    {
        ServerDllTest::SetUp();
        ComPtr<IClassFactory> factory = dll.Factory();
        ASSERT_TRUE(factory);
        // COM allows only IID_IUnknown to be asked for when an outer object is passed, since this
        // is the one chance to obtain the inner object's non-delegating IUnknown.
        ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(outer.inner.Receive())));
        ASSERT_TRUE(outer.inner);
    }
    void TearDown() override
    {
        // This pointer controls the lifetime of the inner object, so it goes first; the outer
        // count is meaningful only after the inner object has gone.
        outer.inner.Reset();
        EXPECT_EQ(1u, outer.references) << "the aggregate left a reference on its outer object";
        ServerDllTest::TearDown();
    }

    // The pointer returned belongs to the inner object, but its reference is counted on `outer`:
    // holding it moves outer.references from 1 to 2 and leaves the inner count alone.
    ComPtr<ITQCExplorerServices> ServicesThroughOuter()
    {
        ComPtr<ITQCExplorerServices> services;
        EXPECT_EQ(S_OK, outer.QueryInterface(IID_ITQCExplorerServices, reinterpret_cast<void**>(services.Receive())));
        return services;
    }

    TestOuter outer;
};

TEST_F(AggregationTest, TheInnerIUnknownIsItsOwnAndNotTheOuter)
{
    EXPECT_NE(static_cast<IUnknown*>(&outer), outer.inner.Get());
    EXPECT_EQ(outer.inner.Get(), Identity(outer.inner.Get()).Get());
    EXPECT_EQ(1u, RefCount(outer.inner.Get()));
    EXPECT_EQ(1u, outer.references) << "creation must not keep a reference on the outer object";
    EXPECT_EQ(E_POINTER, outer.inner->QueryInterface(IID_IDispatch, nullptr));
    void* out = kSentinel;
    // The non-delegating IUnknown must refuse this by itself. Passed on to the outer object, the
    // query would succeed there and the inner object would claim an interface it does not have.
    EXPECT_EQ(E_NOINTERFACE, outer.inner->QueryInterface(kIidOuterOnly, &out));
    EXPECT_EQ(nullptr, out);
}

TEST_F(AggregationTest, InterfacesOfTheInnerObjectDelegateToTheOuter)
{
    ComPtr<ITQCExplorerServices> services = ServicesThroughOuter();
    ASSERT_TRUE(services);
    EXPECT_EQ(2u, outer.references) << "the inner object's interfaces count on the outer object";
    EXPECT_EQ(1u, RefCount(outer.inner.Get()));

    // Four queries follow: the identity of `services`, kIidOuterOnly, ISupportErrorInfo and the
    // identity of `support`. Each must reach the outer object once, even though the third is then
    // answered by the inner one.
    const int queriesBefore = outer.queries;
    EXPECT_EQ(static_cast<IUnknown*>(&outer), Identity(services.Get()).Get());
    EXPECT_EQ(static_cast<IUnknown*>(&outer), Query(services.Get(), kIidOuterOnly).Get());
    ComPtr<IUnknown> support = Query(services.Get(), IID_ISupportErrorInfo);
    EXPECT_EQ(static_cast<IUnknown*>(&outer), Identity(support.Get()).Get());
    EXPECT_EQ(queriesBefore + 4, outer.queries) << "every query must go through the outer object";

    // The outer count stands at 3 here: the fixture's 1, `services` and `support`. The temporaries
    // of the comparisons are already released. AddRef makes it 4 and Release brings it back to 3.
    services->AddRef();
    EXPECT_EQ(4u, outer.references);
    services->Release();
    EXPECT_EQ(3u, outer.references);
}

// Aggregation changes who answers QueryInterface but must not change error reporting: a failing
// call still publishes an error object whose source names the class and the method.
TEST_F(AggregationTest, TheAggregateStillSupportsErrorInfoAndNamesItsActivities)
{
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.Receive())));
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(IID_ITQCExplorerServices));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IDispatch));

    ComPtr<ITQCExplorerServices> services = ServicesThroughOuter();
    ASSERT_TRUE(services);
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    ScopedBstr sets;
    EXPECT_EQ(E_NOINTERFACE, services->GetUnitSets(notAWorkspace.Get(), sets.Receive()));
    const auto error = TakeErrorObject();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(L"TQCExplorerServices::GetUnitSets", error->source);
    EXPECT_EQ(L"<TQError Desc=\"" + SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />", error->description);
}

TEST_F(AggregationTest, TheAggregateKeepsTheLibraryLoadedUntilItGoes)
{
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow());
    // Dropping the inner IUnknown destroys the aggregate while `outer` itself lives on, so S_OK
    // shows that the library counts its own object and not the outer one.
    outer.inner.Reset();
    EXPECT_EQ(S_OK, dll.CanUnloadNow());
}

} // namespace
