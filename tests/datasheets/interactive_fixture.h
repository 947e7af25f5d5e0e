// Fixture of the interactive datasheet tests: the recording workspace answers
// the data service, the scripted components answer for the user, and one
// timeline shows the calls of both in the order they were made.
#pragma once

#include "datasheettest.h"
#include "interactive_components.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// An out SAFEARRAY* parameter starting as a sentinel that must stay
// untouched unless the member writes a result.
class ResultArray
{
public:
    ResultArray() = default;
    ResultArray(const ResultArray&) = delete;
    ResultArray& operator=(const ResultArray&) = delete;
    ~ResultArray();

    SAFEARRAY** Address() { return &m_array; }
    bool Untouched() const { return m_array == Sentinel(); }
    // The values of a written result (one dimension, lower bound 0, VT_I4),
    // freed here; std::nullopt when it was not written.
    std::optional<std::vector<LONG>> Take();

    static SAFEARRAY* Sentinel();

private:
    SAFEARRAY* m_array = Sentinel();
};

// An HRESULT as "0x" and eight hexadecimal digits, for test traces.
inline std::string HexText(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

using Values = std::optional<std::vector<LONG>>;
inline Values Ids(std::vector<LONG> values)
{
    return values;
}

// The calls of the recording workspace (prefixed "ws.") and of the scripted
// components in one sequence; `onlyMethods` keeps only the workspace's
// SetMethod records.
Steps Timeline(const RecordingWorkspace& workspace, const ScriptedComponents& components, bool onlyMethods);

// The requests the workspace was sent, each in canonical form ("null" for
// a request without text).
Steps CanonicalRequests(const RecordingWorkspace& workspace);

class InteractiveTest : public MemberTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // CreateDatasheetsByObject on the workspace, the results read into `ids`
    // and `statuses` (std::nullopt when not written).
    HRESULT ByObject(LONG objOid, Values& ids, Values& statuses);
    // The worker on `pWorkspace` with this listing.
    HRESULT Worker(IDispatch* pWorkspace, const wchar_t* listing, LONG objOid, Values& ids, Values& statuses);
    HRESULT ByType(Values& ids);

    Steps Calls() const { return Timeline(*workspace, *components, true); }
    Steps Requests() const { return CanonicalRequests(*workspace); }

    std::unique_ptr<ScriptedComponents> components;
};

// The canonical ListDatasheetsByObject, CreateDocuments and CloseDocuments
// requests.
std::wstring ListingRequest(LONG objOid);
std::wstring CreateRequest(LONG caseId, int asBuilt, LONG objectId, const std::wstring& templateId);
std::wstring CloseRequest(const std::vector<std::pair<LONG, LONG>>& documents);
std::wstring ByTemplateRequest(const std::vector<std::wstring>& templateIds);
