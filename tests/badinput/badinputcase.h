// One bad-input case: the inputs of one member, the call through the table
// or by name, and the checks every case ends with: a clear HRESULT (with an
// error object from the member's own activity), and a request that was sent
// only when built completely.
#pragma once

#include "membertable.h"

#include "core/scopedvariant.h"
#include "support/membertest.h"

#include <optional>
#include <utility>
#include <string>
#include <vector>

enum class Route
{
    Table,
    Name,
};
const char* RouteName(Route route);

// Owns a SAFEARRAY a test made; destroys it (checking that it is unlocked).
class OwnedArray
{
public:
    explicit OwnedArray(SAFEARRAY* array = nullptr) noexcept : m_array(array) {}
    OwnedArray(OwnedArray&& other) noexcept : m_array(other.m_array) { other.m_array = nullptr; }
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
    OwnedArray& operator=(OwnedArray&& other) noexcept
    {
        std::swap(m_array, other.m_array);
        return *this;
    }
    ~OwnedArray();
    SAFEARRAY* Get() const noexcept { return m_array; }

private:
    SAFEARRAY* m_array;
};

// A vector of `type` with elements 7, 8, ... (texts "7", "8", ...; variants
// VT_I4), its first index `lowerBound`.
OwnedArray NumberedVector(VARTYPE type, LONG lowerBound, ULONG count);

// The inputs of one call: usable values for every parameter, to be replaced
// one kind at a time by the bad ones.
class CaseInputs
{
public:
    CaseInputs(const Member& member, IDispatch* pWorkspace);
    CaseInputs(const CaseInputs&) = delete;
    CaseInputs& operator=(const CaseInputs&) = delete;

    const Inputs& Get() const { return m_in; }
    // Every text input becomes `text` (not owned).
    void SetTexts(BSTR text);
    void SetOptional(const VARIANT& value);
    void SetWorkspace(IDispatch* pWorkspace);
    // The array input at input position `index`; `nullPointer`: the
    // SAFEARRAY** itself is null (array parameters passed by reference).
    void SetArray(size_t index, SAFEARRAY* array, bool nullPointer = false);
    std::vector<size_t> InputsOf(Param kind) const;
    bool Has(Param kind) const { return !InputsOf(kind).empty(); }

private:
    const Member& m_member;
    std::vector<Param> m_kinds;
    Inputs m_in;
    ScopedBstr m_text;
    std::vector<OwnedArray> m_defaults;
    SAFEARRAY* m_slots[4] = {};
};

// What the caller sees of one call.
struct Outcome
{
    HRESULT hr = E_UNEXPECTED;    // the member's answer (EXCEPINFO's code by name)
    HRESULT invoked = S_OK;       // Invoke's own answer (by name)
    bool byName = false;
    bool refusedByDispatch = false;
    std::optional<ErrorObject> error;
    bool textNull = true;
    std::wstring text;
    LONG number = Outputs::kSentinel;
    VARIANT_BOOL flag = 7;
};

// Calls the member; `nullOutputs` passes null out-pointers (by name: no
// place for the result).
Outcome CallMember(const Member& member, ITQCExplorerServices* services, const Inputs& in, Route route,
                   bool nullOutputs = false);

// The checks every case ends with (see the header comment).
void CheckCase(const Member& member, const Inputs& in, const Outcome& outcome, const RecordingWorkspace& workspace);

// A sequence of writer records is well nested and complete, for each of the
// member's `calls` in turn: its priming, one outer element, every end
// matching its start, attributes only in an open start tag, Execute right
// after the last end and nothing but the answer after the last Execute.
// Empty when so, else what is wrong.
std::wstring WriterSequenceFault(const std::vector<std::wstring>& records, size_t calls);

// The record text of a value as the recording workspace writes it.
std::wstring Quoted(BSTR text, bool whole);

// Counts cases per category and prints the figures at the end of a test.
class CaseCount
{
public:
    explicit CaseCount(const char* category) : m_category(category) {}
    ~CaseCount();
    void Add(size_t n = 1) { m_count += n; }

private:
    const char* m_category;
    size_t m_count = 0;
};

class BadInputTest : public MemberTest {};
