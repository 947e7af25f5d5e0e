/*
 * Registers class factories for four components, so that code under test creating them through COM
 * gets scripted objects instead. A factory records the creation and makes a Component, whose
 * methods record their call and then answer from the script. Records, script and injected failures
 * live in one State shared by the factories, the objects and ScriptedComponents, which gives a
 * single sequence across all components. The script is read at the moment of each call, so a value
 * has to be set before the call that needs it. Outputs are written only when the recorded call
 * succeeds.
 */
#include "interactive_components.h"

#include "support/comtest.h"
#include "support/stubdispatch.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Counts the components but not their factories. It spans the whole process, so an object leaked
// by one test still shows in the next.
std::atomic<int> g_liveComponents{0};

// Takes the length from the BSTR itself, so embedded null characters are kept, and a null text is
// recorded differently from an empty one, which gets a pair of quotes.
std::wstring Quote(BSTR text)
{
    if (!text) return L"null";
    return L"\"" + std::wstring(text, SysStringLen(text)) + L"\"";
}

// Also used for VARIANT_BOOL values, so true is recorded as -1 and false as 0.
std::wstring Number(LONG value)
{
    return std::to_wstring(value);
}

} // namespace

// Held through shared_ptr by each factory and component as well as by ScriptedComponents, so an
// object that outlives the test's own handle can still record.
struct ScriptedComponents::State
{
    ComponentScript script;
    std::vector<std::wstring> records;
    // Runs parallel to records: Record adds one entry to both, so the same index means the same
    // call.
    std::vector<size_t> observed;
    std::function<size_t()> observer;
    // Keyed by the index the call gets in records; creations count as steps too.
    std::map<size_t, HRESULT> failSteps;
    // Keyed by the record without its arguments, such as DocumentHandler.HandleDocument.
    std::map<std::wstring, HRESULT> failCalls;

    // Records the call and answers its HRESULT; a failure leaves its error object.
    HRESULT Record(const std::wstring& record)
    {
        // Taken before the record is added, so the first call is step 0.
        const size_t step = records.size();
        records.push_back(record);
        observed.push_back(observer ? observer() : 0);
        HRESULT hr = S_OK;
        auto atStep = failSteps.find(step);
        // A failure set for the step wins over one set for the operation. FailAt with S_OK
        // therefore lets one call through while FailOperation fails the others of that name.
        if (atStep != failSteps.end()) {
            hr = atStep->second;
        } else {
            // A record without arguments has no parenthesis; find then returns npos and substr
            // keeps the whole text.
            auto call = failCalls.find(record.substr(0, record.find(L'(')));
            if (call != failCalls.end()) hr = call->second;
        }
        // Only failure codes leave an error object. A success code such as S_FALSE is returned as
        // it is, and the caller goes on to write its output.
        if (FAILED(hr)) {
            const std::wstring description = L"<TQError Desc=\"injected failure of " + record.substr(0, record.find(L'(')) +
                                             L" at step " + std::to_wstring(step) + L"\" HR=\"0x80040154\" />";
            SetThreadError(description.c_str(), L"ScriptedComponent");
        }
        return hr;
    }

    // Compares COM identity: interface pointers of one object may differ, but querying it for
    // IUnknown gives the same pointer each time. Both queries must succeed, so two null results do
    // not count as a match.
    std::wstring Workspace(IUnknown* object) const
    {
        if (!object) return L"null";
        ComPtr<IUnknown> identity;
        identity.QueryFrom(object);
        ComPtr<IUnknown> expected;
        expected.QueryFrom(script.workspace);
        return identity && expected && identity.Get() == expected.Get() ? L"workspace" : L"other";
    }

    // Builds a new array for each call and hands it to the caller, who has to destroy it. The null
    // flag answers S_OK with no array, while empty rows give a real array of zero elements.
    HRESULT Selection(const ScriptedSelection& selection, SAFEARRAY** rows) const
    {
        if (!rows) return E_POINTER;
        *rows = nullptr;
        if (selection.null) return S_OK;
        // The fields are the element count and then the lower bound: two rows with lower 1 give
        // the indexes 1 to 2.
        SAFEARRAYBOUND bound = {static_cast<ULONG>(selection.rows.size()), selection.lower};
        SAFEARRAY* array = SafeArrayCreate(selection.type, 1, &bound);
        if (!array) return E_OUTOFMEMORY;
        if (!selection.rows.empty()) {
            void* data = nullptr;
            SafeArrayAccessData(array, &data);
            for (size_t i = 0; i < selection.rows.size(); ++i) {
                // VT_I2 elements are two bytes wide and need their own stride. Any other type used
                // in a script must have four-byte elements, as VT_I4 and VT_UI4 do.
                if (selection.type == VT_I2) {
                    static_cast<SHORT*>(data)[i] = static_cast<SHORT>(selection.rows[i]);
                } else {
                    static_cast<LONG*>(data)[i] = selection.rows[i];
                }
            }
            SafeArrayUnaccessData(array);
        }
        *rows = array;
        return S_OK;
    }
};

namespace {

// Common base of the components: reference counting, interface lookup and recording under the
// component's name. The interface methods that a component does not override are left to
// StubDispatch.
template <class Interface>
class Component : public StubDispatch<Interface>
{
public:
    Component(std::shared_ptr<ScriptedComponents::State> state, const wchar_t* name)
        : m_state(std::move(state)), m_name(name)
    {
        ++g_liveComponents;
    }
    virtual ~Component() { --g_liveComponents; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override
    {
        Interface* const component = this;
        return QueryInterfaceFromTable({{__uuidof(Interface), component}, {IID_IDispatch, component}}, iid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }

protected:
    // Builds the record, for example SelectDatasheetsDlg.ShowModal(null). Without arguments the
    // parentheses are left out as well, so the record is just component and call.
    HRESULT Record(const std::wstring& call, const std::wstring& arguments = L"")
    {
        return m_state->Record(std::wstring(m_name) + L"." + call + (arguments.empty() ? L"" : L"(" + arguments + L")"));
    }
    ComponentScript& Script() { return m_state->script; }
    ScriptedComponents::State& State() { return *m_state; }

private:
    std::shared_ptr<ScriptedComponents::State> m_state;
    // Not copied, so the name must outlive the object; the string literals passed here do.
    const wchar_t* m_name;
    // Starts at 1 for the creator, who has to release that reference.
    ULONG m_refs = 1;
};

class CaseDialog final : public Component<ITQCSelectCaseDlg>
{
public:
    explicit CaseDialog(std::shared_ptr<ScriptedComponents::State> state)
        : Component(std::move(state), L"TQCSelectCaseDlg")
    {
    }

    HRESULT STDMETHODCALLTYPE SetOption(short option) override { return Record(L"SetOption", Number(option)); }
    HRESULT STDMETHODCALLTYPE GetSelectedCount(long* count) override
    {
        const HRESULT hr = Record(L"GetSelectedCount");
        if (SUCCEEDED(hr)) *count = static_cast<long>(Script().chosenCases.size());
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedCaseId(long index, long* caseId) override
    {
        const HRESULT hr = Record(L"GetSelectedCaseId", Number(index));
        if (SUCCEEDED(hr)) *caseId = Chosen(index).first;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedCaseName(long index, BSTR* name) override
    {
        const HRESULT hr = Record(L"GetSelectedCaseName", Number(index));
        // Allocates a fresh string that the caller has to free.
        if (SUCCEEDED(hr)) *name = SysAllocString(Chosen(index).second.c_str());
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetCaseCount(long* count) override
    {
        const HRESULT hr = Record(L"GetCaseCount");
        if (SUCCEEDED(hr)) *count = static_cast<long>(Script().cases.size());
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetCaseName(long index, BSTR* name) override
    {
        const HRESULT hr = Record(L"GetCaseName", Number(index));
        if (SUCCEEDED(hr)) *name = SysAllocString(Offered(index).second.c_str());
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetCaseId(long index, long* caseId) override
    {
        const HRESULT hr = Record(L"GetCaseId", Number(index));
        if (SUCCEEDED(hr)) *caseId = Offered(index).first;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetTitle(BSTR title) override { return Record(L"SetTitle", Quote(title)); }
    HRESULT STDMETHODCALLTYPE SetHasObjects(VARIANT_BOOL hasObjects) override
    {
        return Record(L"SetHasObjects", Number(hasObjects));
    }
    HRESULT STDMETHODCALLTYPE ShowModal(IDispatch* pWorkspace, long parent, VARIANT_BOOL* confirmed) override
    {
        const HRESULT hr = Record(L"ShowModal", State().Workspace(pWorkspace) + L", " + Number(parent));
        if (SUCCEEDED(hr)) *confirmed = Script().caseConfirmed;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LoadCases(IDispatch* pWorkspace) override
    {
        // An injected failure wins over the script's answer. A failure code from loadCases itself
        // is returned without an error object, unlike an injected one.
        const HRESULT hr = Record(L"LoadCases", State().Workspace(pWorkspace));
        return FAILED(hr) ? hr : Script().loadCases;
    }
    HRESULT STDMETHODCALLTYPE AddObject(long oid) override { return Record(L"AddObject", Number(oid)); }

private:
    // Indices count from 1; an index the dialog does not know answers a blank case.
    std::pair<LONG, std::wstring> Offered(long index)
    {
        const auto& cases = Script().cases;
        // Index 0 has to be caught here, as subtracting 1 from it would point before the first
        // case.
        if (index < 1 || static_cast<size_t>(index) > cases.size()) return {0, L""};
        return cases[static_cast<size_t>(index - 1)];
    }
    // Goes from the place in the selection to the offered case. With chosenCases {1}, Chosen(1)
    // finds position 1 and asks for Offered(2), the second case. A position beyond the offered
    // cases comes out blank.
    std::pair<LONG, std::wstring> Chosen(long index)
    {
        const auto& chosen = Script().chosenCases;
        if (index < 1 || static_cast<size_t>(index) > chosen.size()) return {0, L""};
        return Offered(static_cast<long>(chosen[static_cast<size_t>(index - 1)]) + 1);
    }
};

// Entries are recorded but not kept, so the scripted rows are not checked against them and a test
// can choose a row that was never added.
class DatasheetsDialog final : public Component<ISelectDatasheetsDlg>
{
public:
    explicit DatasheetsDialog(std::shared_ptr<ScriptedComponents::State> state)
        : Component(std::move(state), L"SelectDatasheetsDlg")
    {
    }

    HRESULT STDMETHODCALLTYPE AddTemplateEntry(long objectId, BSTR templateId, BSTR title, BSTR name,
                                               VARIANT_BOOL scoped, long type) override
    {
        return Record(L"AddTemplateEntry", Number(objectId) + L", " + Quote(templateId) + L", " + Quote(title) +
                                               L", " + Quote(name) + L", " + Number(scoped) + L", " + Number(type));
    }
    HRESULT STDMETHODCALLTYPE AddDocumentEntry(long status, long documentId, BSTR title, BSTR name, BSTR caseName,
                                               BSTR revision, VARIANT_BOOL scoped, long type) override
    {
        return Record(L"AddDocumentEntry", Number(status) + L", " + Number(documentId) + L", " + Quote(title) +
                                               L", " + Quote(name) + L", " + Quote(caseName) + L", " +
                                               Quote(revision) + L", " + Number(scoped) + L", " + Number(type));
    }
    HRESULT STDMETHODCALLTYPE ShowModal(IDispatch* parent, VARIANT_BOOL* confirmed) override
    {
        // Records only whether a parent was passed, not which one.
        const HRESULT hr = Record(L"ShowModal", parent ? L"parent" : L"null");
        if (SUCCEEDED(hr)) *confirmed = Script().datasheetsConfirmed;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** rows) override
    {
        const HRESULT hr = Record(L"GetSelection");
        return FAILED(hr) ? hr : State().Selection(Script().datasheetRows, rows);
    }
    HRESULT STDMETHODCALLTYPE GetCreateAsBuilt(VARIANT_BOOL* asBuilt) override
    {
        const HRESULT hr = Record(L"GetCreateAsBuilt");
        if (SUCCEEDED(hr)) *asBuilt = Script().createAsBuilt;
        return hr;
    }
};

// Like the datasheet dialog it keeps no entries, which lets a test answer with row 3 when only
// three templates were added.
class TemplatesDialog final : public Component<ISelectDatasheetsByTypeDlg>
{
public:
    explicit TemplatesDialog(std::shared_ptr<ScriptedComponents::State> state)
        : Component(std::move(state), L"SelectDatasheetsByTypeDlg")
    {
    }

    HRESULT STDMETHODCALLTYPE AddTemplate(BSTR name) override { return Record(L"AddTemplate", Quote(name)); }
    HRESULT STDMETHODCALLTYPE ShowModal(VARIANT_BOOL* confirmed) override
    {
        const HRESULT hr = Record(L"ShowModal");
        if (SUCCEEDED(hr)) *confirmed = Script().templatesConfirmed;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** rows) override
    {
        const HRESULT hr = Record(L"GetSelection");
        return FAILED(hr) ? hr : State().Selection(Script().templateRows, rows);
    }
};

class DocumentHandlerObject final : public Component<IDocumentHandler>
{
public:
    explicit DocumentHandlerObject(std::shared_ptr<ScriptedComponents::State> state)
        : Component(std::move(state), L"DocumentHandler")
    {
    }

    HRESULT STDMETHODCALLTYPE HandleDocument(IWorkspace* pWorkspace, long documentId, long status, long mode,
                                             VARIANT_BOOL* handled) override
    {
        // The workspace arrives as IWorkspace here and as IDispatch in the case dialog; the
        // identity check records both alike.
        const HRESULT hr = Record(L"HandleDocument", State().Workspace(pWorkspace) + L", " + Number(documentId) +
                                                         L", " + Number(status) + L", " + Number(mode));
        if (SUCCEEDED(hr)) *handled = Script().handled;
        return hr;
    }
};

// Class factory for one component type. It records creations under the same name that the
// component uses for its calls, so both can be failed by name.
template <class Object>
class ComponentFactory final : public IClassFactory
{
public:
    ComponentFactory(std::shared_ptr<ScriptedComponents::State> state, const wchar_t* name)
        : m_state(std::move(state)), m_name(name)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        // Aggregation is refused before anything is recorded, so such an attempt takes up no step.
        if (outer) return CLASS_E_NOAGGREGATION;
        // Recorded before the object is made: an injected failure here means that no component
        // comes into being and the live count stays the same.
        const HRESULT hr = m_state->Record(std::wstring(m_name) + L".Create");
        if (FAILED(hr)) return hr;
        auto* object = new Object(m_state);
        const HRESULT qi = object->QueryInterface(iid, ppv);
        // Drops the creator's reference. After a successful query the caller holds the only one;
        // after a failed query this deletes the object.
        object->Release();
        return qi;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<ScriptedComponents::State> m_state;
    const wchar_t* m_name;
    ULONG m_refs = 1;
};

// Registers a factory and returns the cookie needed to revoke it. COM must already be initialised
// on the calling thread.
template <class Object>
DWORD Register(REFCLSID clsid, const std::shared_ptr<ScriptedComponents::State>& state, const wchar_t* name)
{
    ComPtr<IClassFactory> factory;
    // Attach takes over the reference the factory is born with. COM holds its own while the class
    // is registered, so the factory lives on after this function returns.
    factory.Attach(new ComponentFactory<Object>(state, name));
    DWORD cookie = 0;
    // A failed registration is reported but does not stop the test; the cookie then stays 0.
    EXPECT_EQ(S_OK, CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    return cookie;
}

} // namespace

int LiveComponentObjects()
{
    return g_liveComponents;
}

// Each name must equal the one the component's constructor passes on, or creation and later calls
// would be recorded under different names.
ScriptedComponents::ScriptedComponents() : m_state(std::make_shared<State>())
{
    m_cookies.push_back(Register<CaseDialog>(CLSID_TQCSelectCaseDlg, m_state, L"TQCSelectCaseDlg"));
    m_cookies.push_back(Register<DatasheetsDialog>(CLSID_SelectDatasheetsDlg, m_state, L"SelectDatasheetsDlg"));
    m_cookies.push_back(
        Register<TemplatesDialog>(CLSID_SelectDatasheetsByTypeDlg, m_state, L"SelectDatasheetsByTypeDlg"));
    m_cookies.push_back(Register<DocumentHandlerObject>(CLSID_DocumentHandler, m_state, L"DocumentHandler"));
}

// Revoking makes COM release the factories. Components still held elsewhere live on with their
// share of the state.
ScriptedComponents::~ScriptedComponents()
{
    for (DWORD cookie : m_cookies) {
        // Skips the 0 that a failed registration left behind.
        if (cookie) CoRevokeClassObject(cookie);
    }
}

// Returns the live script, not a copy, so a change also reaches components that already exist.
ComponentScript& ScriptedComponents::Script()
{
    return m_state->script;
}

// Creations are counted: FailAt(0, hr) fails the very first one. Setting the same step again
// replaces the earlier code.
void ScriptedComponents::FailAt(size_t step, HRESULT hr)
{
    m_state->failSteps[step] = hr;
}

// The name must match the record exactly, for example SelectDatasheetsDlg.GetSelection, with no
// parenthesis or arguments.
void ScriptedComponents::FailOperation(const std::wstring& call, HRESULT hr)
{
    m_state->failCalls[call] = hr;
}

const std::vector<std::wstring>& ScriptedComponents::Records() const
{
    return m_state->records;
}

// The observer runs inside Record for each later call, so whatever it refers to must live as long
// as calls can come in. Calls made before it is set count as 0.
void ScriptedComponents::ObserveWith(std::function<size_t()> observer)
{
    m_state->observer = std::move(observer);
}

// Entry i belongs to Records()[i]. A value of 3 means that the observer had counted three records
// of its own when that call came in.
const std::vector<size_t>& ScriptedComponents::ObservedCounts() const
{
    return m_state->observed;
}
