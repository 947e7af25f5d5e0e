// Every member of the interface (and the datasheet worker) as data: its
// parameters in declared order, how it reaches the data service and how its
// request is built, so that one table of bad inputs runs over all of them,
// through the table of functions and by name through IDispatch::Invoke.
#pragma once

#include "support/comtest.h"

#include <string>
#include <vector>

enum class Param
{
    Workspace,   // IDispatch* pWorkspace
    Long,
    Bool,        // VARIANT_BOOL
    Text,        // BSTR
    Optional,    // [in, optional] VARIANT
    List,        // SAFEARRAY(VARIANT) by value, read as a list of integers
    Cases,       // SAFEARRAY(VARIANT)* read as a list of texts
    Longs,       // SAFEARRAY(long)* copied, VT_I4 elements
    Texts,       // SAFEARRAY(BSTR)* copied, VT_BSTR elements
    OutText,     // [out, retval] BSTR*
    OutLong,     // [out, retval] long*
    OutBool,     // [out, retval] VARIANT_BOOL*
    OutList,     // [out] SAFEARRAY(long)* or SAFEARRAY(int)*
};

// How a member reads an array parameter.
enum class Reading
{
    None,          // no array
    IntegerList,   // a list of integers (core/safearrays.h CIntegerList): VT_I2, VT_I4, VT_VARIANT
    TextList,      // a list of texts (CTextList): VT_BSTR, VT_VARIANT
    Copied,        // copied whole (CArrayCopy): only `elements`, any number of dimensions
    HandedOut,     // an [out] array the member builds
};

// Each kind of parameter described once: how the type library declares it,
// whether the caller passes it in, and for an array its element type, how
// it is passed and how the member reads it. The table's signature check,
// the inputs of every case and the calls by name all follow this.
struct ParamKind
{
    Param param;
    const wchar_t* type;          // as the type library declares it
    const wchar_t* alternative;   // another declared type the kind stands for, or null
    const wchar_t* direction;     // "in", "out", "out, retval", "in, optional"
    bool input;
    VARTYPE elements;             // an array's element type; VT_EMPTY: no array
    bool byReference;             // an array passed as SAFEARRAY** (by name: VT_BYREF | VT_ARRAY)
    Reading reading;
};

const ParamKind& KindOf(Param param);
const std::vector<ParamKind>& ParamKinds();
bool IsInput(Param param);
// An array the caller passes in.
bool IsInputArray(Param param);

// How the request reaches the service.
enum class Pattern
{
    Elements,     // written element by element through the call object
    Text,         // one request text through SetRequestXml
    NoRequest,    // the method name alone
    NoEffect,     // kept on the interface, does nothing
    Interactive,  // shows dialogs of outside components: only the cases that
                  // stop before any dialog is created run for these
};

// What a member hands out through its out-parameters.
struct Outputs
{
    static constexpr LONG kSentinel = -777;
    bool nullPointers = false;
    BSTR text = nullptr;
    LONG number = kSentinel;
    VARIANT_BOOL flag = 7;
    SAFEARRAY* lists[2] = {nullptr, nullptr};

    BSTR* Text() { return nullPointers ? nullptr : &text; }
    LONG* Number() { return nullPointers ? nullptr : &number; }
    VARIANT_BOOL* Flag() { return nullPointers ? nullptr : &flag; }
    SAFEARRAY** List(int i) { return nullPointers ? nullptr : &lists[i]; }
    void Free();
};

// One value per input parameter in declared order, as Invoke takes them:
// VT_DISPATCH, VT_I4, VT_BOOL, VT_BSTR, any variant for the optional one,
// VT_ARRAY|type for List and VT_BYREF|VT_ARRAY|type for the other arrays.
// The values own nothing.
using Inputs = std::vector<VARIANT>;

struct Member
{
    const wchar_t* name;       // the dispatch name; null: not on the interface
    const wchar_t* activity;   // the error object's source
    std::vector<Param> params;
    Pattern pattern;
    // What a workspace without IWorkspace gives (S_OK: the member ignores it).
    HRESULT withoutWorkspace;
    HRESULT (*call)(ITQCExplorerServices* services, const Inputs& in, Outputs& out);
    // The full request text expected for `in` (Pattern::Text), compared after
    // `Canonical` for the members whose request is built as a document.
    std::wstring (*request)(const Inputs& in);
    bool document;
    bool propertyGet;
    // The input written as raw content, whole (NULs included); -1: none.
    int rawInput = -1;
    // For the interactive members: which bad inputs end the call before any
    // dialog is shown, so that the matrix may run them.
    bool stopsWithoutWorkspace = true;
    bool stopsWithNullOutputs = true;
    // Outside requests a successful call executes, one after another; for
    // Pattern::Text `request` gives their texts in that order, joined.
    size_t calls = 1;
};

const std::vector<Member>& Members();
const Member& MemberNamed(const wchar_t* name);

// Attribute content as the formatted requests write it: the text up to its
// first NUL, & < " as entities, null as empty.
std::wstring EscapedAttribute(BSTR text);
// The text up to its first NUL (null: empty).
std::wstring UpToNul(BSTR text);

// A document text re-written in one form: empty elements as "<a/>",
// attributes in order with & < > " escaped, text with & < > escaped, text
// of blanks only dropped; "not well-formed" when it is not.
std::wstring Canonical(const std::wstring& xml);
std::wstring CanonicalAttribute(const std::wstring& value);
