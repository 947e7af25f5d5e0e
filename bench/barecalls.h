// The outside calls of a direct-pattern member with nothing around them: the
// baselines of the frame figures.
#pragma once

#include "OutsideContract_h.h"
#include "core/servicenames.h"

#include <windows.h>
#include <oleauto.h>

// Asks for IWorkspace, creates the call and primes it with the explorer
// service and `method` as two new BSTRs, hands over `request` when there is
// one, executes, then runs `afterExecute(call)` (fetch the response, or what
// a failure must do) before letting everything go.
template <class AfterExecute>
void BareDirectCalls(IDispatch* pWorkspace, const wchar_t* method, BSTR request, AfterExecute afterExecute)
{
    IWorkspace* workspace = nullptr;
    pWorkspace->QueryInterface(IID_IWorkspace, reinterpret_cast<void**>(&workspace));
    IDataServiceCall* call = nullptr;
    workspace->CreateServiceCall(&call);
    call->Initialize(0);
    BSTR server = SysAllocString(DataServer::kExplorer);
    call->SetServer(server);
    BSTR methodName = SysAllocString(method);
    call->SetMethod(methodName);
    if (request) call->SetRequestXml(request);
    call->Execute(0);
    afterExecute(call);
    SysFreeString(methodName);
    SysFreeString(server);
    call->Release();
    workspace->Release();
}
