/*
 * Builds a COM error object and sets it on the calling thread. When one cannot be made it returns
 * quietly, and the caller's HRESULT is then all that reports the failure.
 */
#include "fault.h"

#include "../userservices/tqcexplorersvcs/core/comptr.h"
#include "../userservices/tqcexplorersvcs/core/scopedbstr.h"

void PublishError(const wchar_t* source, const std::wstring& description, REFGUID iid) noexcept
{
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Receive())) || !created) return;
    created->SetGUID(iid);
    created->SetSource(const_cast<LPOLESTR>(source));
    created->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.Receive())))) {
        SetErrorInfo(0, info.Get());
    }
}
