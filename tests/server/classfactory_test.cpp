// The library's class factory and module: DllGetClassObject, the factory's
// rules for CreateInstance and LockServer, and DllCanUnloadNow, which counts
// instances, server locks and every reference a client holds on the factory.
#include "serverdll.h"

#include "support/comtest.h"

namespace {

// Out pointers are preset to this non-null value, so a null found afterwards was written by the
// call under test. It is only compared, never dereferenced.
void* const kSentinel = reinterpret_cast<void*>(static_cast<INT_PTR>(0x0badf00d));

// An outer object that must never be asked anything: CreateInstance refuses
// before it touches it.
class UntouchedOuter final : public IUnknown
{
public:
    STDMETHOD(QueryInterface)(REFIID, void** ppv) override
    {
        // All three methods raise the same counter, so one comparison with zero covers every way
        // of touching the object.
        ++calls;
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override
    {
        ++calls;
        // The reference counts are fixed numbers, since the object lives on the test's stack and
        // is never deleted by Release.
        return 2;
    }
    STDMETHOD_(ULONG, Release)() override
    {
        ++calls;
        return 1;
    }
    int calls = 0;
};

using ClassFactoryTest = ServerDllTest;

TEST_F(ClassFactoryTest, TheSameFactoryIsHandedOutEveryTime)
{
    ComPtr<IClassFactory> first = dll.Factory();
    ComPtr<IClassFactory> second = dll.Factory();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    // The module keeps one reference for its own cache.
    EXPECT_EQ(3u, RefCount(first.Get()));
    // The three references were first, second and the module's cache; letting second go leaves
    // two.
    second.Reset();
    EXPECT_EQ(2u, RefCount(first.Get()));

    ComPtr<IUnknown> asUnknown;
    EXPECT_EQ(S_OK, dll.GetClassObject(CLSID_TQCExplorerServices, IID_IUnknown,
                                       reinterpret_cast<void**>(asUnknown.Receive())));
    // The factory's IUnknown has the same address as its IClassFactory, so both requests lead to
    // one object.
    EXPECT_EQ(static_cast<IUnknown*>(first.Get()), asUnknown.Get());
}

TEST_F(ClassFactoryTest, OtherClassIdentifiersAreNotAvailable)
{
    // Apart from the null one, these are real identifiers used in the wrong place: an interface, a
    // type library and the factory interface itself.
    const CLSID* others[] = {&CLSID_NULL, &IID_ITQCExplorerServices, &LIBID_TQCExplorerSvcs, &IID_IClassFactory};
    for (const CLSID* other : others) {
        // Preset again on each pass, or the null from the pass before would satisfy the check.
        void* out = kSentinel;
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, dll.GetClassObject(*other, IID_IClassFactory, &out));
        EXPECT_EQ(nullptr, out);
    }
}

TEST_F(ClassFactoryTest, TheFactoryAnswersOnlyItsOwnInterfaces)
{
    void* out = kSentinel;
    EXPECT_EQ(E_NOINTERFACE, dll.GetClassObject(CLSID_TQCExplorerServices, IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, dll.GetClassObject(CLSID_TQCExplorerServices, IID_IClassFactory, nullptr));

    ComPtr<IClassFactory> factory = dll.Factory();
    ASSERT_TRUE(factory);
    out = kSentinel;
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_ITQCExplorerServices, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, factory->QueryInterface(IID_IUnknown, nullptr));
    ComPtr<IUnknown> identity;
    EXPECT_EQ(S_OK, factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Receive())));
    EXPECT_EQ(static_cast<IUnknown*>(factory.Get()), identity.Get());
}

TEST_F(ClassFactoryTest, CreateInstanceChecksItsOutPointerAndClearsIt)
{
    ComPtr<IClassFactory> factory = dll.Factory();
    ASSERT_TRUE(factory);
    UntouchedOuter outer;
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_ITQCExplorerServices, nullptr));
    // This call breaks two rules at once, a null out pointer and an outer object with an interface
    // other than IUnknown. E_POINTER shows that the out pointer is checked first.
    EXPECT_EQ(E_POINTER, factory->CreateInstance(&outer, IID_IUnknown, nullptr));

    void* out = kSentinel;
    // Aggregation is refused here because the requested interface is not IUnknown; the out pointer
    // must be cleared all the same.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_ITQCExplorerServices, &out));
    EXPECT_EQ(nullptr, out);
    out = kSentinel;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    // Covers all three calls that were given the outer object, including the one with the null out
    // pointer.
    EXPECT_EQ(0, outer.calls);

    // A refused interface leaves no instance behind.
    out = kSentinel;
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    // A held factory alone makes DllCanUnloadNow answer S_FALSE, so it must go first; S_OK then
    // proves that no instance is left.
    factory.Reset();
    EXPECT_EQ(S_OK, dll.CanUnloadNow());
}

TEST_F(ClassFactoryTest, CreateInstanceServesEveryInterfaceOfThePlainObject)
{
    ComPtr<IClassFactory> factory = dll.Factory();
    ASSERT_TRUE(factory);
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_ITQCExplorerServices, &IID_ISupportErrorInfo}) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, *iid, reinterpret_cast<void**>(object.Receive())));
        ASSERT_TRUE(object);
        // A count of one means the reference given to the caller is the only one, with none left
        // over from construction.
        EXPECT_EQ(1u, RefCount(object.Get()));
    }
}

// LockServer through a factory that is let go at once: only the lock, or
// its release, stays behind.
void LockServer(const ServerDll& dll, BOOL lock)
{
    ComPtr<IClassFactory> factory = dll.Factory();
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(factory);
    EXPECT_EQ(S_OK, factory->LockServer(lock));
}

TEST_F(ClassFactoryTest, DllCanUnloadNowCountsInstancesServerLocksAndHeldFactories)
{
    ComPtr<IClassFactory> factory = dll.Factory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "a client holds the factory";
    // The second request yields another reference on the same factory, so resetting it leaves the
    // first reference counting.
    ComPtr<IClassFactory> again = dll.Factory();
    again.Reset();
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "one of two references let go";
    factory.Reset();
    EXPECT_EQ(S_OK, dll.CanUnloadNow()) << "only the module's cache holds the factory";

    ComPtr<ITQCExplorerServices> first = dll.NewInstance();
    ComPtr<ITQCExplorerServices> second = dll.NewInstance();
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow());
    first.Reset();
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow());
    // Takes a reference of its own on the second instance, which therefore outlives the reset of
    // second below.
    ComPtr<ITQCExplorerServices> extra(second.Get());
    second.Reset();
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "a reference is still held";
    extra.Reset();
    EXPECT_EQ(S_OK, dll.CanUnloadNow());

    LockServer(dll, TRUE);
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "the server lock alone";
    LockServer(dll, TRUE);
    // Two locks and one unlock leave one lock, so the library must stay. Locks are counted, not
    // kept as a flag.
    LockServer(dll, FALSE);
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow());
    {
        ComPtr<ITQCExplorerServices> during = dll.NewInstance();
        // Releases the last server lock while the instance is alive. From here only the instance
        // holds the library, and it goes at the end of the block.
        LockServer(dll, FALSE);
        EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "the instance still counts";
    }
    EXPECT_EQ(S_OK, dll.CanUnloadNow());
}

TEST_F(ClassFactoryTest, AServerUnlockWithoutALockChangesNothing)
{
    // Both unlocks come with no lock outstanding; they must succeed and leave the count at zero.
    LockServer(dll, FALSE);
    LockServer(dll, FALSE);
    EXPECT_EQ(S_OK, dll.CanUnloadNow()) << "the count stays at zero";

    // Nor does a stray unlock count down a live instance.
    ComPtr<ITQCExplorerServices> instance = dll.NewInstance();
    LockServer(dll, FALSE);
    // If the unlock were taken from a total shared with the instances, one instance minus one
    // unlock would give zero and the answer would be S_OK.
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow()) << "the instance still counts";
    instance.Reset();
    EXPECT_EQ(S_OK, dll.CanUnloadNow());

    // A lock taken after stray unlocks is one lock, released by one unlock.
    LockServer(dll, FALSE);
    // Four stray unlocks came before this lock. Had they been remembered, the count would now be
    // -3 instead of 1, and the lock would not hold the library.
    LockServer(dll, TRUE);
    EXPECT_EQ(S_FALSE, dll.CanUnloadNow());
    LockServer(dll, FALSE);
    EXPECT_EQ(S_OK, dll.CanUnloadNow());
}

} // namespace
