// DocumentHandler: takes on a datasheet document the library obtained. The
// stand-in records what it was handed in the workspace it was handed (else
// the dialog workspace), readable as HandledDocuments, and answers as the
// dialog plan says (Handler=yes by default).
#pragma once

#include "standincomponent.h"

class CDocumentHandler
    : public CStandInComponent<CDocumentHandler, IDocumentHandler, &IID_IDocumentHandler, &CLSID_DocumentHandler>
{
public:
    static constexpr const wchar_t* kName = L"DocumentHandler";
    static constexpr const wchar_t* kSource = L"TQStandIns.DocumentHandler";

    STDMETHOD(HandleDocument)(IWorkspace* pWorkspace, LONG lDocumentId, LONG lStatus, LONG lMode,
                              VARIANT_BOOL* pvbHandled) override;
};
