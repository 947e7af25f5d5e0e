// The service class: the one creatable COM class of the library, serving the
// dual interface ITQCExplorerServices. Each member's code lives with its
// subsystem (attributes/, folders/, datasheets/); this file declares them all.
#pragma once

#include "TQCExplorerSvcs_h.h"
#include "OutsideContract_h.h"
#include "libraryversion.h"

#include "core/scopedbstr.h"
#include "server/comobjectroot.h"
#include "server/dispatchimpl.h"

#include <vector>

// One object with two COM faces: the dual interface, whose IDispatch side comes from
// IDispatchImpl, and ISupportErrorInfo, which tells clients whether error objects accompany its
// failures. The public STDMETHOD members are the interface's contract, while the plain HRESULT
// members serve the library's own C++ code. The workspace is passed to the calls as an argument
// and is not kept in a field; the one field declared here is the default server name. A type
// library is identified by its LIBID together with its version, so the two version macros must
// agree with the library that describes this interface.
class TQCExplorerServices : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<TQCExplorerServices, &CLSID_TQCExplorerServices>,
                            public ISupportErrorInfo,
                            public IDispatchImpl<ITQCExplorerServices, &IID_ITQCExplorerServices,
                                                 &LIBID_TQCExplorerSvcs, TQ_LIBRARY_MAJOR, TQ_LIBRARY_MINOR,
                                                 CComTypeInfoHolder>
{
public:
    TQCExplorerServices() noexcept;
    // Second step of construction: a constructor has no return value, so the allocation of the
    // server name happens here, where running out of memory can be reported as E_OUTOFMEMORY. It
    // must succeed before NewDataServiceCall is used, which passes that name on without testing
    // it.
    HRESULT FinalConstruct() noexcept;
    // Looks the IID up in a table of three rows. An interface added to the base list also needs a
    // row there, or clients cannot obtain it through this lookup.
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv) noexcept;
    // Static, because registration needs no instance: it passes the script's resource identifier
    // and the direction on to the module.
    static HRESULT UpdateRegistry(bool registering);

    // ISupportErrorInfo
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override;

    // The worker behind CreateDatasheetsByObject (datasheets/).
    virtual HRESULT STDMETHODCALLTYPE CreateDatasheetByObject(IDispatch* pWorkspace, BSTR bstrDatasheets, LONG objOid,
                                                              SAFEARRAY** datasheetsOIds, SAFEARRAY** datasheetsStatuses);

    // Object attributes, units and workspace queries (attributes/)
    STDMETHOD(GetObjectAttributes)(LONG nOID, BSTR bstrMultipleOIDs, VARIANT_BOOL bAllAttributes, VARIANT_BOOL bIncludeAssociations, VARIANT_BOOL bIncludeSystem, VARIANT_BOOL bIncludeDeprecated, VARIANT_BOOL bForceAttributeView, BSTR bstrUnitSet, BSTR bstrClassView, IDispatch *pWorkspace, BSTR bstrCaseName, SAFEARRAY **vOrderedCaseIDs, BSTR bstrSpecificAttributes, BSTR *bstrXMLAttributes) override;
    // With `override`, a signature that drifts from ITQCExplorerServices fails to compile, so a
    // change has to start in the interface definition. The vtable order comes from there too;
    // reordering these declarations moves no slot.
    STDMETHOD(SetObjectAttributes)(BSTR bstrXMLAttributes, IDispatch *pWorkspace) override;
    // By COM's rules vClassViewName stays the caller's although it is passed by value. Only the
    // structure is copied, so a VT_BSTR inside still points at the caller's string, and clearing
    // it in the method would free that string too early.
    STDMETHOD(GetAttributeProperties)(IDispatch *pWorkspace, LONG lOID, BSTR bstrAttributeName, BSTR bstrCaseName, LONG lIndex, BSTR bstrUnitSetName, VARIANT vClassViewName, BSTR *bstrProperties) override;
    STDMETHOD(SetAttributeProperties)(IDispatch *pWorkspace, LONG lOID, BSTR bstrAttribute, BSTR bstrProperties) override;
    // As with the other BSTR* results, COM convention has the method allocate the string with the
    // SysAllocString family and the caller release it with SysFreeString.
    STDMETHOD(GetObjectProperties)(IDispatch *pWorkspace, LONG lOID, BSTR *bstrProperties) override;
    STDMETHOD(SetObjectProperties)(IDispatch *pWorkspace, LONG lOID, BSTR bstrXMLProperties) override;
    STDMETHOD(GetUnitOptions)(IDispatch *pWorkspace, LONG lOID, BSTR bstrCase, BSTR AttribName, BSTR bstrUnitSet, BSTR *bstrXmlOptions) override;
    STDMETHOD(SetAttributeToUnits)(IDispatch *pWorkspace, LONG lOID, BSTR bstrCase, BSTR AttribName, BSTR bstrUnitSet, BSTR bstrUnitOption, BSTR *vaNewValue) override;
    STDMETHOD(GetUnitSets)(IDispatch *pWorkspace, BSTR *bstrSets) override;
    STDMETHOD(AssertAttribute)(IDispatch *pWorkspace, BSTR bstrXML) override;
    STDMETHOD(RemoveAttribute)(IDispatch *pWorkspace, BSTR bstrXML) override;
    STDMETHOD(ChangeAttributeClass)(IDispatch *pWorkspace, BSTR bstrXML) override;
    // The get_ prefix is COM's form for reading a property, here one that takes the workspace as
    // its argument. VARIANT_TRUE is -1, so a C++ true stored directly would arrive as 1 and fail a
    // client's comparison with VARIANT_TRUE.
    STDMETHOD(get_DoSubProjectsExist)(IDispatch *pWorkspace, VARIANT_BOOL *pvbProjectsExist) override;
    STDMETHOD(GetUnreleasedData)(IDispatch *pWorkspace, BSTR *bstrXML) override;
    STDMETHOD(GetUnretrievedData)(IDispatch *pWorkspace, BSTR *bstrXML) override;
    STDMETHOD(GetPreRetrieveData)(IDispatch *pWorkspace, LONG lFolderOID, BSTR *bstrXML) override;
    // The spelling of the name is part of the interface: correcting it here alone would leave
    // `override` with nothing to match.
    STDMETHOD(GetModifyViewAttrPriviledge)(IDispatch *pWorkspace, VARIANT_BOOL *bEnableModify) override;
    STDMETHOD(GetObjectHierarchy)(IDispatch *pWorkspace, BSTR *bstrXML) override;
    STDMETHOD(GetDocumentHierarchy)(IDispatch *pWorkspace, BSTR *bstrXML) override;
    STDMETHOD(GetUnfiledObjects)(IDispatch *pWorkspace, BSTR *bstrXML) override;

    // Folders, project structure and enumerations (folders/)
    STDMETHOD(GetSubFolders)(IDispatch *pWorkspace, LONG FolderOID, LONG iDepth, BSTR *FoldersXML) override;
    STDMETHOD(GetFolderContents)(IDispatch *pWorkspace, LONG FolderOID, BSTR bstrDataReq, BSTR bstrFilter, BSTR *bstrXMLFolderInfo) override;
    STDMETHOD(CreateFolder)(BSTR bstrClass, BSTR bstrDisplayName, LONG nParentOID, IDispatch *pWorkspace, LONG *pOID) override;
    STDMETHOD(PasteFolderContents)(BSTR bstrOID, IDispatch *pWorkspace) override;
    // ContentIDs has one level of pointer, the usual Automation form for an input array. The
    // datasheet methods take SAFEARRAY**, the by-reference form, where the outer pointer and the
    // array it leads to can each be null.
    STDMETHOD(AddFolderContent)(IDispatch *pWorkspace, LONG iFolderID, SAFEARRAY *ContentIDs) override;
    STDMETHOD(RemoveFolderContent)(IDispatch *pWorkspace, LONG iFolderID, SAFEARRAY *ContentIDs) override;
    STDMETHOD(DeleteFolder)(IDispatch *pWorkspace, LONG iFolderID) override;
    STDMETHOD(GetOpenEnumerations)(IDispatch *pWorkspace, VARIANT_BOOL vbGetComponentEnumsOnly, BSTR *bstrXML) override;
    STDMETHOD(AddOpenEnumerationOption)(IDispatch *pWorkspace, BSTR strEnumerationName, BSTR bstrNewOption, BSTR *bstrXML) override;
    STDMETHOD(ModifyOpenEnumerationOption)(IDispatch *pWorkspace, BSTR strEnumerationName, BSTR strOriginalOption, BSTR strReplacementOption, BSTR *bstrXML) override;
    STDMETHOD(QueryEnumerationOptionUsage)(IDispatch *pWorkspace, BSTR strEnumerationName, BSTR strOption, BSTR *bstrXML) override;
    STDMETHOD(GetFolderInfoForPbs)(IDispatch *pWorkspace, LONG selectedOid, BSTR *bstrXML) override;
    // Here templateOid and ParentOid travel as text, while the result comes back as a LONG. With
    // three BSTR arguments in a row, the compiler cannot notice two of them being swapped.
    STDMETHOD(CreatePbsV2Container)(IDispatch *pWorkspace, BSTR templateOid, BSTR displayName, BSTR ParentOid, LONG *objOid) override;
    STDMETHOD(LocateGraphicObject)(IDispatch *pWorkspace, LONG iGraphicID, BSTR *bstrXML) override;
    STDMETHOD(GetPipeContents)(IDispatch *pWorkspace, LONG FolderOID, BSTR bstrDataReq, LONG PipeOID, BSTR *bstrXMLFolderInfo) override;
    STDMETHOD(CanDeleteFolder)(IDispatch *pWorkspace, LONG selectedOid, BSTR *bstResult) override;
    STDMETHOD(GetDocumentFolderContentDeep)(IDispatch *pWorkspace, LONG selectedOid, BSTR *bstResult) override;

    // Datasheets (datasheets/)
    STDMETHOD(GetFilters)(IDispatch *pWorkspace, VARIANT_BOOL bNewWorkspace, BSTR *bstrXML) override;
    STDMETHOD(ListObjectDatasheets)(IDispatch *pWorkspace, LONG selectedOid, BSTR *bstResult) override;
    STDMETHOD(CreateDatasheets)(IDispatch *pWorkspace, SAFEARRAY **ObjectIds, SAFEARRAY **datasheetTemplateIds, LONG nCaseId, VARIANT_BOOL bCreateAsBuilt, BSTR *bstrXMLResult) override;
    STDMETHOD(ListDatasheetTemplates)(IDispatch *pWorkspace, BSTR *bstrXML) override;
    STDMETHOD(ListDatasheetsByTemplate)(IDispatch *pWorkspace, SAFEARRAY **datasheetTemplateIds, BSTR *bstrXML) override;
    // Differs by one letter from its worker CreateDatasheetByObject, which takes an extra
    // bstrDatasheets string. The worker is a new virtual without `override`, so it is not a member
    // of the dual interface.
    STDMETHOD(CreateDatasheetsByObject)(IDispatch *pWorkspace, LONG objOid, SAFEARRAY **datasheetsOIds, SAFEARRAY **datasheetsStatuses) override;
    STDMETHOD(DatasheetCreateByType)(IDispatch *pWorkspace, SAFEARRAY **datasheetsOIds) override;

    // A call object from the workspace, initialised and primed with the
    // default data service, set at construction, and `method`.
    HRESULT NewDataServiceCall(IDispatch* pWorkspace, const wchar_t* method, IDataServiceCall** ppCall) noexcept;

    // Closes datasheet documents in the datasheet service (datasheets/).
    HRESULT CloseDatasheets(IDispatch* pWorkspace, SAFEARRAY** documentIds, SAFEARRAY** statuses, BSTR* response) noexcept;

protected:
    // Protected, so code outside the class hierarchy can neither delete the object directly nor
    // place one on the stack; a COM object's life ends through its reference count.
    ~TQCExplorerServices();

private:
    // The case for new datasheets of the objects `arrSelectedOids`, through the
    // case dialog; appends the cases found or chosen, true when there is one
    // (datasheets/casechoice.cpp). Raises into the caller's handlers.
    bool ChooseCase(IDispatch* pWorkspace, const std::vector<LONG>& arrSelectedOids, std::vector<LONG>& arrCaseIds,
                    std::vector<ScopedBstr>& arrCaseNames);
    // Hands one obtained datasheet document to the document component; true
    // when it answered VARIANT_TRUE (datasheets/casechoice.cpp). Raises into
    // the caller's handlers.
    bool HandleDocument(IDispatch* pWorkspace, LONG documentId, LONG status, LONG mode);

    // The default data service, set by FinalConstruct.
    ScopedBstr m_bstrDefaultServer;
};
