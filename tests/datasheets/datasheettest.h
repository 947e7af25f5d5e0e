// Helpers for the datasheet tests: request texts read back with MSXML into a
// canonical form, caller arrays of every shape, and the DOM fault sweep.
#pragma once

#include "fakedom.h"

#include "support/membertest.h"
#include "support/testarray.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The element tree of `xml` parsed with MSXML 6, written without the
// serializer's whitespace: start tags with their attributes in document
// order (values with & < > " as entities), texts with & < > as entities,
// "<a/>" for an element without children. Text that does not parse gives
// "not well-formed".
std::wstring CanonicalXml(const std::wstring& xml);
// A text or attribute value as the canonical form writes it.
std::wstring CanonicalEscaped(const std::wstring& text, bool attribute);

// The record with SetRequestXml's text replaced by "SetRequestXml(<request>)",
// so that a call record reads apart from the DOM's serialization.
Steps WithRequestPlaceholder(const Steps& records);

TestArray LongArray(LONG lower, const std::vector<LONG>& values);
TestArray IntArray(LONG lower, const std::vector<INT>& values);
TestArray TextArray(LONG lower, const std::vector<const wchar_t*>& texts);
// A texts array of two dimensions: `rows` along the first dimension (lower
// bound `rowLower`), two columns (lower bound 0); element (r, c) holds
// "r<r>c<c>".
TestArray TwoDimensionalTextArray(LONG rowLower, ULONG rows);
TestArray TwoDimensionalLongArray();

// Member tests that call a member several times, each on a workspace of its
// own, and read back what was sent.
class DatasheetMemberTest : public MemberTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `call` on `fresh` (a new workspace when the last one was used),
    // its result parameter holding "sentinel".
    HRESULT Call(const std::function<HRESULT(IDispatch* pWorkspace, BSTR* result)>& call);
    // The canonical form of the one request the last call sent.
    std::wstring SentRequest();
    std::wstring ResultText() const { return m_result.Text(); }
    // The last call left its result parameter holding the very sentinel.
    bool ResultUntouched() const { return m_result.Untouched(); }
    // After a failed call: only `priming` was recorded, the result still
    // holds its sentinel and the error object is exactly this.
    void ExpectNothingSent(const Steps& priming, const wchar_t* activity, const std::wstring& description);

    std::unique_ptr<RecordingWorkspace> fresh;

private:
    SentinelBstr m_result;
    bool m_used = false;
};

// A whole member call for the DOM sweep. `call` runs the member on the
// workspace with its result holding a sentinel, returns the HRESULT and tells
// whether the sentinel survived.
struct DomSweepCase
{
    std::function<HRESULT(ITQCExplorerServices* services, IDispatch* pWorkspace, bool& resultUntouched)> call;
    std::wstring request; // the canonical form of the request a successful call sends
    Steps primingSteps;   // the workspace record up to the first DOM step
    const wchar_t* activity;
    // The variant type each attribute value is set with, as
    // "Element.Attribute VT_X" (the XML sent cannot show it).
    std::set<std::wstring> attributeTypes;
};

// With a stand-in for the free-threaded document class: runs the member once
// and checks that the document it built and sent is `request`, created first
// and serialised last, its attribute values set with `attributeTypes`; then fails each DOM step of that run in turn and
// checks that HRESULT comes back, no later DOM step was made, nothing was
// sent (the workspace record is only the priming), the result is untouched,
// the error object names the activity and carries the injected description,
// and every double and fake is released.
void RunDomFaultSweep(const DomSweepCase& sweep);
