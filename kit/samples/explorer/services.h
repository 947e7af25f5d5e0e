// services.h: every member of ITQCExplorerServices the explorer calls, each
// in one place with its failure handling. A call that fails answers false
// and leaves its outputs as they were; LastFailure() then holds what the
// library reported (HRESULT, error source, TQError lines), which the views
// show to the person. Each call shows the wait cursor while it runs and
// measures how long it took.
#pragma once

#include "TQCExplorerSvcs.h"
#include "comsupport.h"

#include <map>
#include <string>
#include <vector>

// The wait cursor for its scope: a call, or a call and the fill of a view
// with its answer. Nested scopes keep it until the outermost ends.
class WaitCursor
{
public:
    WaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

struct CallFailure
{
    std::wstring member;
    HRESULT hr = S_OK;
    std::wstring source;
    std::vector<std::wstring> lines; // the error object's description, one TQError line each
};

class ExplorerServices
{
public:
    ExplorerServices(Ref<ITQCExplorerServices> services, IDispatch* workspace);

    // Folders
    bool GetSubFolders(long folderId, long depth, std::wstring& xml);
    bool GetFolderContents(long folderId, const std::wstring& dataRequest, std::wstring& xml);
    bool GetPipeContents(long folderId, const std::wstring& dataRequest, long pipeId, std::wstring& xml);
    bool GetDocumentFolderContentDeep(long folderId, std::wstring& xml);
    bool GetFolderInfoForPbs(long folderId, std::wstring& xml);
    bool CreateFolder(const std::wstring& folderClass, const std::wstring& name, long parentId, long& newId);
    bool CanDeleteFolder(long folderId, std::wstring& xml);
    bool DeleteFolder(long folderId);
    bool AddFolderContent(long folderId, const std::vector<long>& objectIds);
    bool RemoveFolderContent(long folderId, const std::vector<long>& objectIds);
    bool PasteFolderContents(const std::wstring& pasteXml);
    bool CreatePbsV2Container(const std::wstring& templateId, const std::wstring& name, long parentId, long& newId);
    bool LocateGraphicObject(long graphicId, std::wstring& xml);

    // Objects and attributes
    bool GetUnitSets(std::wstring& xml);
    bool GetObjectAttributes(long objectId, const std::wstring& unitSet, std::wstring& xml);
    bool GetObjectProperties(long objectId, std::wstring& xml);
    bool GetModifyViewAttrPriviledge(bool& allowed);
    bool SetObjectAttributes(const std::wstring& xml);
    bool AssertAttribute(const std::wstring& xml);
    bool RemoveAttribute(const std::wstring& xml);
    bool GetUnitOptions(long objectId, const std::wstring& caseName, const std::wstring& attribute,
                        const std::wstring& unitSet, std::wstring& xml);
    bool SetAttributeToUnits(long objectId, const std::wstring& caseName, const std::wstring& attribute,
                             const std::wstring& unitSet, const std::wstring& unit, std::wstring& newValue);

    // Datasheets
    bool ListObjectDatasheets(long objectId, std::wstring& xml);
    // Shows the outside dialogs while it waits. A cancelled dialog is no
    // failure: the call succeeds and `documentIds` stays empty.
    bool CreateDatasheetsByObject(long objectId, std::vector<long>& documentIds, std::vector<long>& statuses);
    bool DatasheetCreateByType(std::vector<long>& documentIds);

    // Enumerations
    bool GetOpenEnumerations(std::wstring& xml);
    bool AddOpenEnumerationOption(const std::wstring& enumeration, const std::wstring& option, std::wstring& xml);
    bool ModifyOpenEnumerationOption(const std::wstring& enumeration, const std::wstring& original,
                                     const std::wstring& replacement, std::wstring& xml);
    bool QueryEnumerationOptionUsage(const std::wstring& enumeration, const std::wstring& option, std::wstring& xml);

    // Workspace lists and hierarchies
    bool GetObjectHierarchy(std::wstring& xml);
    bool GetDocumentHierarchy(std::wstring& xml);
    bool GetUnreleasedData(std::wstring& xml);
    bool GetUnretrievedData(std::wstring& xml);
    bool GetUnfiledObjects(std::wstring& xml);

    // Records an answer the explorer cannot read as the last failure; false.
    bool Unreadable(const wchar_t* member);
    // Records an answer too large to hold in memory as the last failure; false.
    bool TooLarge(const wchar_t* member);

    const CallFailure& LastFailure() const { return m_failure; }
    const std::wstring& LastMember() const { return m_lastMember; }
    double LastMilliseconds() const { return m_lastMilliseconds; }
    // How long the last call of `member` took; negative before the first.
    double MillisecondsOf(const std::wstring& member) const;

    // Releases the service object (before the workspace goes).
    void Release() { m_services.Reset(); }

private:
    // Records a failure found by the explorer itself, not by the call; false.
    bool LocalFailure(const wchar_t* member, HRESULT hr, const wchar_t* line);
    // Runs one member call: wait cursor, timing, and on failure the error
    // object of the call, read before anything else can replace it.
    template <class Call>
    bool Run(const wchar_t* member, Call&& call);

    Ref<ITQCExplorerServices> m_services;
    IDispatch* m_workspace; // owned by the caller, outlives this object
    CallFailure m_failure;
    std::wstring m_lastMember;
    double m_lastMilliseconds = 0;
    std::map<std::wstring, double> m_milliseconds; // the last call of each member
};
