// The stand-in workspace: the object a client passes as pWorkspace. The
// library asks it for IWorkspace and its call objects; scripts and client
// developers use IStandInWorkspace to choose the project and read the log.
#pragma once

#include "TQStandIns_h.h"
#include "OutsideContract_h.h"

#include "dialoghost.h"
#include "workspacestate.h"

#include "../userservices/tqcexplorersvcs/server/comobjectroot.h"
#include "../userservices/tqcexplorersvcs/server/dispatchimpl.h"

#include <memory>

// Presents one CWorkspaceState through several COM interfaces: IStandInWorkspace with its
// IDispatch part for scripts, IWorkspace for the library, and IStandInState for code that needs
// the state itself. FinalConstruct must succeed before any method that uses m_state is called. The
// interfaces are matched by hand in _InternalQueryInterface, so a newly added base stays
// unreachable until it is listed there.
class CStandInWorkspace : public CComObjectRootEx<CComSingleThreadModel>,
                          public CComCoClass<CStandInWorkspace, &CLSID_StandInWorkspace>,
                          public IDispatchImpl<IStandInWorkspace, &IID_IStandInWorkspace, &LIBID_TQStandIns, 1, 0,
                                               CComTypeInfoHolder>,
                          public IWorkspace,
                          public IStandInState,
                          public ISupportErrorInfo
{
public:
    HRESULT FinalConstruct() noexcept;
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv) noexcept;
    static HRESULT UpdateRegistry(bool registering);

    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override;

    // IWorkspace
    STDMETHOD(CreateServiceCall)(IDataServiceCall** ppCall) override;

    // IStandInWorkspace
    STDMETHOD(get_ProjectFile)(BSTR* pbstrPath) override;
    // Loads the file at once, not on next use. If loading raises a fault, the remembered path
    // stays as it was.
    STDMETHOD(put_ProjectFile)(BSTR bstrPath) override;
    STDMETHOD(LoadProjectXml)(BSTR bstrXml) override;
    STDMETHOD(get_ProjectXml)(BSTR* pbstrXml) override;
    STDMETHOD(QueryProject)(BSTR bstrXPath, BSTR* pbstrXml) override;
    STDMETHOD(get_RequestCount)(LONG* plCount) override;
    // Indexes start at 0, and one outside the log raises DISP_E_BADINDEX.
    STDMETHOD(get_RequestMethod)(LONG lIndex, BSTR* pbstrMethod) override;
    STDMETHOD(get_RequestServer)(LONG lIndex, BSTR* pbstrServer) override;
    STDMETHOD(get_RequestText)(LONG lIndex, BSTR* pbstrRequest) override;
    STDMETHOD(get_RequestResult)(LONG lIndex, LONG* plResult) override;
    STDMETHOD(get_RequestLog)(BSTR* pbstrLog) override;
    STDMETHOD(ClearRequestLog)() override;
    // Runs a service method directly, without a call object, and logs it like any other execution.
    STDMETHOD(CallService)(BSTR bstrServer, BSTR bstrMethod, BSTR bstrRequest, BSTR* pbstrResponse) override;
    STDMETHOD(SetDialogPlan)(BSTR bstrPlan) override;
    STDMETHOD(get_DialogPlan)(BSTR* pbstrPlan) override;
    STDMETHOD(get_DialogLog)(BSTR* pbstrLog) override;
    STDMETHOD(get_HandledDocuments)(BSTR* pbstrDocuments) override;
    STDMETHOD(get_HandledDocumentCount)(LONG* plCount) override;

    // IStandInState
    std::shared_ptr<CWorkspaceState> State() noexcept override { return m_state; }

private:
    template <class Body>
    HRESULT Guard(Body body) noexcept;

    // State() returns a copy of this pointer, so a holder can keep the project and logs alive
    // after the workspace is gone.
    std::shared_ptr<CWorkspaceState> m_state;
};
