// A stand-in for an MSXML document class, registered by class identifier for
// one test's lifetime (CoRegisterClassObject overrides the registered class
// for this process). It records every DOM step the code under test makes, one
// text per step, and fails a chosen step with a chosen HRESULT and error
// object. Its documents keep the elements they are given, with their
// attributes, texts and children, and get_xml writes that tree in the
// canonical form of CanonicalXml, so that a test reads what was built from
// the document, not from the order of the steps.
//
//   CreateInstance
//   createElement("XMLMessage")
//   setAttribute(XMLMessage, "TargetId", VT_BSTR "App")
//   putref_documentElement(XMLMessage)
//   appendChild(XMLMessage, ListDatasheetsByTemplate)
//   put_text(TemplateId, "T1")
//   get_xml
//   setProperty("SelectionLanguage", VT_BSTR "XPath")
#pragma once

#include "datasheets/msxmlplatform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The class identifier behind the ProgID of the free-threaded MSXML 6 document.
CLSID FreeThreadedDomClsid();

// Fake documents and elements alive in the process.
int LiveFakeDomObjects();

class FakeDomClass
{
public:
    explicit FakeDomClass(REFCLSID clsid);
    ~FakeDomClass();
    FakeDomClass(const FakeDomClass&) = delete;
    FakeDomClass& operator=(const FakeDomClass&) = delete;

    // Fails the step with this index (into Records()) with `hr`, leaving an
    // error object with `description` on the thread.
    void FailAt(size_t step, HRESULT hr, std::wstring description);
    // The text get_xml answers instead of the document built.
    void SetXml(std::wstring xml);
    const std::vector<std::wstring>& Records() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    DWORD m_cookie = 0;
};
