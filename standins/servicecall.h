// The stand-in call object: IDataServiceCall complete. The writer
// operations build the request with CXmlWriter; SetRequestXml takes the text
// raw; Execute runs the named service method on the workspace's project and
// logs the call. Operations out of order (priming before Initialize, a
// second Execute, writing after Execute, mixing a set request with written
// elements, an unfinished element tree) fail with TQSI_E_CALLORDER.
#pragma once

#include "TQStandIns_h.h"
#include "OutsideContract_h.h"

#include "workspacestate.h"
#include "xmlwriter.h"

#include "../userservices/tqcexplorersvcs/server/comobjectroot.h"

#include <memory>
#include <optional>
#include <string>

class CStandInCall : public CComObjectRootEx<CComSingleThreadModel>, public IDataServiceCall, public ISupportErrorInfo
{
public:
    HRESULT _InternalQueryInterface(REFIID iid, void** ppv) noexcept;
    void Attach(std::shared_ptr<CWorkspaceState> state) noexcept { m_state = std::move(state); }

    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override;

    STDMETHOD(SetServer)(BSTR bstrProgID) override;
    STDMETHOD(SetMethod)(BSTR bstrName) override;
    STDMETHOD(SetRequestXml)(BSTR bstrRequest) override;
    STDMETHOD(GetResponseXml)(BSTR* pbstrResponse) override;
    STDMETHOD(Initialize)(LONG lReserved) override;
    STDMETHOD(Execute)(LONG lReserved) override;
    STDMETHOD(StartElement)(BSTR bstrName) override;
    STDMETHOD(AddAttribute)(BSTR bstrName, VARIANT vValue) override;
    STDMETHOD(CloseStartTag)() override;
    STDMETHOD(AddText)(BSTR bstrText) override;
    STDMETHOD(EndElement)(BSTR bstrName) override;
    STDMETHOD(AddValueElement)(BSTR bstrName, VARIANT vValue) override;
    STDMETHOD(AddRawXml)(BSTR bstrXml) override;

private:
    template <class Body>
    HRESULT Guard(Body body) noexcept;
    template <class Body>
    HRESULT Write(const wchar_t* operation, Body body) noexcept;
    void RequireInitialized(const wchar_t* operation) const;

    std::shared_ptr<CWorkspaceState> m_state;
    bool m_initialized = false;
    bool m_executed = false;
    std::wstring m_server;
    std::wstring m_method;
    std::optional<std::wstring> m_rawRequest;
    bool m_requestSet = false;
    CXmlWriter m_writer;
    std::optional<std::wstring> m_response;
};

// The text a request attribute or value element holds for `value`: VT_I4 and
// other numbers in decimal, VT_BOOL as true/false, a null VT_BSTR as empty.
std::wstring ValueText(const VARIANT& value);
