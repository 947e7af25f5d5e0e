// The members a type library describes, read through the platform's own
// ITypeLib and ITypeInfo: every class, every interface a class implements
// (with its bases from the same library, bases first), every member of
// those interfaces in table order with its DISPID, kind, help string and
// parameters, and the enumerations. This is the one reading of the member
// list that the reference, the member dump and the tests share.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

struct TlbParam
{
    std::wstring name;
    std::wstring type;      // as IDL writes it: "long", "BSTR*", "SAFEARRAY(VARIANT)*", "IDispatch*"
    std::wstring direction; // "in", "out", "out, retval", "in, optional", ...
};

struct TlbMember
{
    std::wstring interfaceName; // the interface that declares it
    unsigned entry = 0;         // its place in that interface's table, from 1, after the bases' members
    std::wstring name;
    DISPID dispid = 0;
    std::wstring kind;          // "method", "propget", "propput", "propputref"
    std::wstring returnType;
    std::wstring help;
    std::vector<TlbParam> params;
};

struct TlbInterface
{
    std::wstring name;
    std::wstring uuid;          // "{...}", upper case
    std::wstring base;          // the interface it derives from
    std::wstring attributes;    // "dual, oleautomation" as far as set
    std::wstring help;
    unsigned inherited = 0;     // members its bases from this library contribute
    std::vector<TlbMember> members; // its own, in table order
};

struct TlbImplemented
{
    std::wstring name;
    bool isDefault = false;
    bool isSource = false;
};

struct TlbClass
{
    std::wstring name;
    std::wstring uuid;
    std::wstring help;
    std::vector<TlbImplemented> interfaces;
};

struct TlbEnum
{
    std::wstring name;
    std::vector<std::pair<std::wstring, long>> values;
};

struct TlbLibrary
{
    std::wstring name;
    std::wstring uuid;
    std::wstring help;
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    SYSKIND syskind = SYS_WIN32;
    std::vector<TlbClass> classes;
    std::vector<TlbInterface> interfaces; // those the classes implement, bases first
    std::vector<TlbEnum> enums;
};

// Reads `library`; false with a reason in `error` when a part cannot be read.
bool ReadTypeLibrary(ITypeLib* library, TlbLibrary& out, std::wstring& error);

// Every member of every interface in `library.interfaces`, in that order.
std::vector<TlbMember> AllMembers(const TlbLibrary& library);

// The interface named `name`, or null.
const TlbInterface* FindInterface(const TlbLibrary& library, const std::wstring& name);

// The text of the member dump: one record per line, fields separated by a
// tab, tabs, line ends and backslashes inside a field written as \t, \r, \n
// and \\. The records, in this order:
//   library    <name> <uuid> <major>.<minor> <lcid, hex> <help>
//   class      <name> <uuid> <help>
//   implements <class> <interface> <"default" or "">
//   interface  <name> <uuid> <base> <attributes> <inherited> <own members> <help>
//   member     <interface> <entry> <name> <dispid, 0x%08lx> <kind> <return type> <help>
//   param      <name> <type> <direction>            (of the member above)
//   enum       <name>
//   value      <enum> <name> <number>
// The platform (SYS_WIN32 or SYS_WIN64) is left out, so both widths' type
// libraries give the same dump.
std::wstring DumpText(const TlbLibrary& library);
