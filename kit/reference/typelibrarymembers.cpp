/*
 * Walks a type library through ITypeLib and ITypeInfo into plain structs, then turns those structs
 * into tab-separated text. ReadTypeLibrary clears the result and hands classes and enumerations to
 * a Reader; an interface is reached through a class that implements it, and it recurses into its
 * base before it is stored. Small owner classes give back what the platform calls hand out, so an
 * early return on failure leaks nothing. The Reader writes straight into the caller's result and
 * error text, so a failed read can leave the result partly filled. DumpText, AllMembers and
 * FindInterface work on the finished structs alone and need no COM object.
 */
#include "typelibrarymembers.h"

#include <oleauto.h>

#include <cwchar>

namespace {

// Owns one COM reference. Copying is disabled because two holders of the same pointer would
// release it twice.
template <class T>
class Held
{
public:
    Held() = default;
    ~Held()
    {
        if (m_p) m_p->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // For an out-parameter. Drops the old reference and nulls the pointer first, so a call that
    // fails without writing to it leaves null behind rather than a released pointer.
    T** Receive()
    {
        if (m_p) m_p->Release();
        m_p = nullptr;
        return &m_p;
    }
    T* Get() const { return m_p; }

private:
    T* m_p = nullptr;
};

// Owns one BSTR. SysFreeString accepts null, so neither the destructor nor Receive has to test for
// it.
class Text
{
public:
    Text() = default;
    ~Text() { SysFreeString(m_b); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR* Receive()
    {
        SysFreeString(m_b);
        m_b = nullptr;
        return &m_b;
    }
    // Takes the length from the BSTR's own prefix, so a null character inside the text does not
    // cut it short. A null BSTR gives an empty string.
    std::wstring Get() const { return m_b ? std::wstring(m_b, SysStringLen(m_b)) : std::wstring(); }

private:
    BSTR m_b = nullptr;
};

// The attributes of one type, released with the scope.
class TypeAttributes
{
public:
    // Keeps `info` without an AddRef, so the type info must outlive this object: the destructor
    // calls it to release the attributes. After a failure the pointer is null, and callers must
    // test the object before using -> or *.
    explicit TypeAttributes(ITypeInfo* info) : m_info(info)
    {
        if (FAILED(info->GetTypeAttr(&m_attributes))) m_attributes = nullptr;
    }
    ~TypeAttributes()
    {
        if (m_attributes) m_info->ReleaseTypeAttr(m_attributes);
    }
    TypeAttributes(const TypeAttributes&) = delete;
    TypeAttributes& operator=(const TypeAttributes&) = delete;
    const TYPEATTR* operator->() const { return m_attributes; }
    const TYPEATTR& operator*() const { return *m_attributes; }
    explicit operator bool() const { return m_attributes != nullptr; }

private:
    ITypeInfo* m_info;
    TYPEATTR* m_attributes = nullptr;
};

// The same pattern for a FUNCDESC: borrowed type info, null on failure, released through the type
// info that supplied it.
class FunctionDescription
{
public:
    FunctionDescription(ITypeInfo* info, UINT index) : m_info(info)
    {
        if (FAILED(info->GetFuncDesc(index, &m_function))) m_function = nullptr;
    }
    ~FunctionDescription()
    {
        if (m_function) m_info->ReleaseFuncDesc(m_function);
    }
    FunctionDescription(const FunctionDescription&) = delete;
    FunctionDescription& operator=(const FunctionDescription&) = delete;
    const FUNCDESC* operator->() const { return m_function; }
    explicit operator bool() const { return m_function != nullptr; }

private:
    ITypeInfo* m_info;
    FUNCDESC* m_function = nullptr;
};

// The same pattern for a VARDESC, used here for the constants of an enumeration.
class VariableDescription
{
public:
    VariableDescription(ITypeInfo* info, UINT index) : m_info(info)
    {
        if (FAILED(info->GetVarDesc(index, &m_variable))) m_variable = nullptr;
    }
    ~VariableDescription()
    {
        if (m_variable) m_info->ReleaseVarDesc(m_variable);
    }
    VariableDescription(const VariableDescription&) = delete;
    VariableDescription& operator=(const VariableDescription&) = delete;
    const VARDESC* operator->() const { return m_variable; }
    explicit operator bool() const { return m_variable != nullptr; }

private:
    ITypeInfo* m_info;
    VARDESC* m_variable = nullptr;
};

std::wstring GuidText(const GUID& guid)
{
    // A GUID in braces takes 38 characters and a terminating null, 39 in all, so 40 is enough.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// With the default MEMBERID_NIL the type itself is named, otherwise the member with that id. The
// HRESULT is not looked at: when no name comes back the result is an empty string.
std::wstring NameOf(ITypeInfo* info, MEMBERID id = MEMBERID_NIL)
{
    Text name;
    info->GetDocumentation(id, name.Receive(), nullptr, nullptr, nullptr);
    return name.Get();
}

std::wstring HelpOf(ITypeInfo* info, MEMBERID id = MEMBERID_NIL)
{
    Text help;
    info->GetDocumentation(id, nullptr, help.Receive(), nullptr, nullptr);
    return help.Get();
}

// Builds the text from the outside in by recursion. A VT_PTR to a VT_SAFEARRAY of VT_VARIANT first
// asks for the array, which asks for the element, and comes back as "SAFEARRAY(VARIANT)" plus "*".
// `info` must be the type info the TYPEDESC came from, because an hreftype has meaning only there.
std::wstring TypeText(ITypeInfo* info, const TYPEDESC& type)
{
    switch (type.vt) {
    case VT_PTR: return TypeText(info, *type.lptdesc) + L"*";
    case VT_SAFEARRAY: return L"SAFEARRAY(" + TypeText(info, *type.lptdesc) + L")";
    case VT_USERDEFINED: {
        Held<ITypeInfo> referenced;
        if (FAILED(info->GetRefTypeInfo(type.hreftype, referenced.Receive()))) return L"?";
        return NameOf(referenced.Get());
    }
    case VT_I1: return L"char";
    case VT_UI1: return L"unsigned char";
    case VT_I2: return L"short";
    case VT_UI2: return L"unsigned short";
    case VT_I4: return L"long";
    case VT_UI4: return L"unsigned long";
    case VT_I8: return L"hyper";
    case VT_UI8: return L"unsigned hyper";
    case VT_INT: return L"int";
    case VT_UINT: return L"unsigned int";
    case VT_R4: return L"float";
    case VT_R8: return L"double";
    case VT_CY: return L"CY";
    case VT_DATE: return L"DATE";
    case VT_DECIMAL: return L"DECIMAL";
    case VT_BSTR: return L"BSTR";
    case VT_BOOL: return L"VARIANT_BOOL";
    case VT_VARIANT: return L"VARIANT";
    case VT_ERROR: return L"SCODE";
    case VT_HRESULT: return L"HRESULT";
    case VT_VOID: return L"void";
    case VT_LPSTR: return L"LPSTR";
    case VT_LPWSTR: return L"LPWSTR";
    // These two variant types are already pointers, so the star belongs to the name; a VT_PTR
    // around one adds a second star.
    case VT_DISPATCH: return L"IDispatch*";
    case VT_UNKNOWN: return L"IUnknown*";
    // A type without a case keeps its number, so VT_CARRAY (28) appears as "VT_28" instead of
    // failing the read.
    default: return L"VT_" + std::to_wstring(type.vt);
    }
}

// Lists the flags in a fixed order, whatever their combination: PARAMFLAG_FOUT with
// PARAMFLAG_FRETVAL gives "out, retval".
std::wstring Direction(USHORT flags)
{
    std::wstring out;
    auto add = [&out](const wchar_t* word) { out += (out.empty() ? L"" : L", ") + std::wstring(word); };
    if (flags & PARAMFLAG_FIN) add(L"in");
    if (flags & PARAMFLAG_FOUT) add(L"out");
    if (flags & PARAMFLAG_FRETVAL) add(L"retval");
    if (flags & PARAMFLAG_FOPT) add(L"optional");
    if (flags & PARAMFLAG_FLCID) add(L"lcid");
    // A parameter with none of the flags above counts as "in", so the direction is never empty.
    if (out.empty()) out = L"in";
    return out;
}

std::wstring KindOf(INVOKEKIND kind)
{
    switch (kind) {
    case INVOKE_PROPERTYGET: return L"propget";
    case INVOKE_PROPERTYPUT: return L"propput";
    case INVOKE_PROPERTYPUTREF: return L"propputref";
    // INVOKE_FUNC, an ordinary call, ends up here.
    default: return L"method";
    }
}

// Compares library identifiers, not pointers. A containing library that cannot be read counts as a
// different one, so the caller records the interface's name but does not descend into it.
bool SameLibrary(ITypeInfo* info, const GUID& libid)
{
    Held<ITypeLib> containing;
    UINT index = 0;
    if (FAILED(info->GetContainingTypeLib(containing.Receive(), &index))) return false;
    TLIBATTR* attributes = nullptr;
    if (FAILED(containing.Get()->GetLibAttr(&attributes))) return false;
    // The comparison has to come before ReleaseTLibAttr, after which the attributes may no longer
    // be read.
    const bool same = IsEqualGUID(attributes->guid, libid) != FALSE;
    containing.Get()->ReleaseTLibAttr(attributes);
    return same;
}

// The table part of a dual interface (its functions with their own
// signatures), or the type itself.
bool TablePart(ITypeInfo* info, Held<ITypeInfo>& part)
{
    TypeAttributes attributes(info);
    if (!attributes) return false;
    if (attributes->typekind == TKIND_DISPATCH && (attributes->wTypeFlags & TYPEFLAG_FDUAL)) {
        // Index -1 asks the dispatch half of a dual interface for its other half, the vtable
        // interface. That half lists just the functions it declares itself, which the entry
        // numbering in AddInterface relies on.
        HREFTYPE table = 0;
        return SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &table)) &&
               SUCCEEDED(info->GetRefTypeInfo(table, part.Receive()));
    }
    // The holder will release what it is given, while `info` is borrowed from the caller, so the
    // holder needs a reference of its own.
    info->AddRef();
    *part.Receive() = info;
    return true;
}

// Collects into the caller's library and error text by reference, so both must outlive it. Its
// methods return false once Fail has set the reason.
class Reader
{
public:
    Reader(TlbLibrary& out, std::wstring& error, const GUID& libid) : m_out(out), m_error(error), m_libid(libid) {}

    // Adds `info` (an interface of this library) after its bases; answers
    // how many members its table holds after IDispatch's or IUnknown's.
    bool AddInterface(ITypeInfo* info, unsigned& tableMembers)
    {
        Held<ITypeInfo> table;
        if (!TablePart(info, table)) return Fail(L"no table part of " + NameOf(info));
        const std::wstring name = NameOf(table.Get());
        // Two classes, or two derived interfaces, can lead to the same interface. It is stored
        // once, and a later visit just answers its member count again. The name is the key.
        for (const TlbInterface& known : m_out.interfaces) {
            if (known.name == name) {
                tableMembers = known.inherited + static_cast<unsigned>(known.members.size());
                return true;
            }
        }
        TypeAttributes attributes(table.Get());
        if (!attributes) return Fail(L"no attributes of " + name);
        TlbInterface entry;
        entry.name = name;
        entry.uuid = GuidText(attributes->guid);
        entry.help = HelpOf(table.Get());
        if (attributes->wTypeFlags & TYPEFLAG_FDUAL) entry.attributes = L"dual";
        if (attributes->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) {
            entry.attributes += (entry.attributes.empty() ? L"" : L", ") + std::wstring(L"oleautomation");
        }
        // An interface has at most one base, at index 0.
        if (attributes->cImplTypes > 0) {
            HREFTYPE baseRef = 0;
            Held<ITypeInfo> base;
            if (FAILED(table.Get()->GetRefTypeOfImplType(0, &baseRef)) ||
                FAILED(table.Get()->GetRefTypeInfo(baseRef, base.Receive()))) {
                return Fail(L"no base of " + name);
            }
            entry.base = NameOf(base.Get());
            // The base is stored by this call before the derived entry is pushed below, which
            // gives the bases-first order. A base from another library, such as IDispatch, is
            // named but not followed, and `inherited` stays 0.
            if (SameLibrary(base.Get(), m_libid) && !AddInterface(base.Get(), entry.inherited)) return false;
        }
        for (UINT i = 0; i < attributes->cFuncs; ++i) {
            TlbMember member;
            if (!ReadMember(table.Get(), i, member)) return false;
            member.interfaceName = name;
            // Entries count from 1 across the whole chain: with 3 inherited members, the first own
            // one (i = 0) gets entry 4.
            member.entry = entry.inherited + i + 1;
            entry.members.push_back(member);
        }
        // What a derived interface receives as its `inherited`: 3 inherited and 2 own members make
        // 5.
        tableMembers = entry.inherited + static_cast<unsigned>(entry.members.size());
        m_out.interfaces.push_back(entry);
        return true;
    }

    bool AddClass(ITypeInfo* info, const TYPEATTR& attributes)
    {
        TlbClass entry;
        entry.name = NameOf(info);
        entry.uuid = GuidText(attributes.guid);
        entry.help = HelpOf(info);
        for (UINT i = 0; i < attributes.cImplTypes; ++i) {
            HREFTYPE reference = 0;
            Held<ITypeInfo> implemented;
            INT flags = 0;
            if (FAILED(info->GetRefTypeOfImplType(i, &reference)) ||
                FAILED(info->GetRefTypeInfo(reference, implemented.Receive())) ||
                FAILED(info->GetImplTypeFlags(i, &flags))) {
                return Fail(L"an unreadable interface of " + entry.name);
            }
            TlbImplemented item;
            item.name = NameOf(implemented.Get());
            item.isDefault = (flags & IMPLTYPEFLAG_FDEFAULT) != 0;
            item.isSource = (flags & IMPLTYPEFLAG_FSOURCE) != 0;
            entry.interfaces.push_back(item);
            // The class has no use for the member count. Interfaces from other libraries stay in
            // the class's list but get no interface entry of their own.
            unsigned ignored = 0;
            if (SameLibrary(implemented.Get(), m_libid) && !AddInterface(implemented.Get(), ignored)) return false;
        }
        m_out.classes.push_back(entry);
        return true;
    }

    bool AddEnum(ITypeInfo* info, const TYPEATTR& attributes)
    {
        TlbEnum entry;
        entry.name = NameOf(info);
        for (UINT i = 0; i < attributes.cVars; ++i) {
            VariableDescription variable(info, i);
            // The tests must stay in this order: lpvarValue shares a union with another field and
            // is valid only when varkind is VAR_CONST.
            if (!variable || variable->varkind != VAR_CONST || !variable->lpvarValue) {
                return Fail(L"an unreadable value of " + entry.name);
            }
            VARIANT number;
            VariantInit(&number);
            // Converts whatever integer type the constant is stored in to a 32-bit value. One that
            // does not fit in a long fails here as well and ends the read.
            const bool converted = SUCCEEDED(VariantChangeType(&number, variable->lpvarValue, 0, VT_I4));
            const long value = converted ? number.lVal : 0;
            VariantClear(&number);
            if (!converted) return Fail(L"a value of " + entry.name + L" that is no number");
            entry.values.emplace_back(NameOf(info, variable->memid), value);
        }
        m_out.enums.push_back(entry);
        return true;
    }

private:
    // Always returns false, so that a caller can set the reason and leave in one statement.
    bool Fail(const std::wstring& what)
    {
        m_error = what;
        return false;
    }

    bool ReadMember(ITypeInfo* table, UINT index, TlbMember& member)
    {
        FunctionDescription function(table, index);
        if (!function) return Fail(L"an unreadable member of " + NameOf(table));
        // Frees the BSTRs that GetNames hands over on every way out of the method. The slots start
        // as null, so those left unfilled do no harm. There is one slot for the member's name and
        // one per parameter: 2 parameters make 3 slots.
        struct Names
        {
            std::vector<BSTR> texts;
            ~Names()
            {
                for (BSTR text : texts) SysFreeString(text);
            }
        } names{std::vector<BSTR>(static_cast<size_t>(function->cParams) + 1, nullptr)};
        UINT found = 0;
        const HRESULT hr =
            table->GetNames(function->memid, names.texts.data(), static_cast<UINT>(names.texts.size()), &found);
        std::vector<std::wstring> texts;
        for (UINT n = 0; n < found; ++n) {
            BSTR name = names.texts[n];
            texts.push_back(name ? std::wstring(name, SysStringLen(name)) : L"");
        }
        if (FAILED(hr) || found == 0) return Fail(L"a member of " + NameOf(table) + L" without a name");
        member.name = texts[0];
        member.dispid = function->memid;
        member.kind = KindOf(function->invkind);
        member.returnType = TypeText(table, function->elemdescFunc.tdesc);
        member.help = HelpOf(table, function->memid);
        for (SHORT p = 0; p < function->cParams; ++p) {
            const ELEMDESC& element = function->lprgelemdescParam[p];
            TlbParam param;
            const size_t at = static_cast<size_t>(p) + 1;
            // GetNames may give fewer names than there are slots, as with the value parameter of a
            // property put. With 2 parameters and 2 names found, the second parameter looks for
            // index 2, which is past the end, and gets an empty name.
            param.name = at < texts.size() ? texts[at] : L"";
            param.type = TypeText(table, element.tdesc);
            param.direction = Direction(element.paramdesc.wParamFlags);
            member.params.push_back(param);
        }
        return true;
    }

    TlbLibrary& m_out;
    std::wstring& m_error;
    GUID m_libid;
};

// The tab goes in front of the field, even an empty one, so a record keeps its number of columns.
// Escaping the backslash too keeps a real tab distinct from a backslash followed by the letter t.
void AppendField(std::wstring& out, const std::wstring& field)
{
    out += L'\t';
    for (wchar_t c : field) {
        switch (c) {
        case L'\\': out += L"\\\\"; break;
        case L'\t': out += L"\\t"; break;
        case L'\r': out += L"\\r"; break;
        case L'\n': out += L"\\n"; break;
        default: out += c;
        }
    }
}

void AppendRecord(std::wstring& out, const wchar_t* kind, std::initializer_list<std::wstring> fields)
{
    out += kind;
    for (const std::wstring& field : fields) AppendField(out, field);
    out += L'\n';
}

// `width` is the least number of digits, padded with zeros: 3 with width 8 gives 0x00000003, while
// 0x409 with width 0 stays 0x409. An unsigned long has 8 digits at most on Windows, so 16
// characters are enough.
std::wstring Hex(unsigned long value, int width)
{
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"0x%0*lx", width, value);
    return text;
}

} // namespace

bool ReadTypeLibrary(ITypeLib* library, TlbLibrary& out, std::wstring& error)
{
    out = TlbLibrary();
    TLIBATTR* attributes = nullptr;
    // The comma expression sets the reason and then yields false as the return value.
    if (FAILED(library->GetLibAttr(&attributes))) return error = L"no library attributes", false;
    // Copied because the attributes are released below, while the Reader needs the identifier for
    // the whole walk.
    const GUID libid = attributes->guid;
    out.uuid = GuidText(attributes->guid);
    out.major = attributes->wMajorVerNum;
    out.minor = attributes->wMinorVerNum;
    out.lcid = attributes->lcid;
    out.syskind = attributes->syskind;
    library->ReleaseTLibAttr(attributes);
    {
        Text name, help;
        // Index -1 stands for the library itself rather than one of its types.
        library->GetDocumentation(-1, name.Receive(), help.Receive(), nullptr, nullptr);
        out.name = name.Get();
        out.help = help.Get();
    }
    Reader reader(out, error, libid);
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        Held<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(i, info.Receive()))) return error = L"an unreadable type", false;
        TypeAttributes typeAttributes(info.Get());
        if (!typeAttributes) return error = L"a type without attributes", false;
        // Other kinds are passed over, interfaces included: one that no class leads to does not
        // appear in the result.
        if (typeAttributes->typekind == TKIND_COCLASS) {
            if (!reader.AddClass(info.Get(), *typeAttributes)) return false;
        } else if (typeAttributes->typekind == TKIND_ENUM) {
            if (!reader.AddEnum(info.Get(), *typeAttributes)) return false;
        }
    }
    return true;
}

std::vector<TlbMember> AllMembers(const TlbLibrary& library)
{
    std::vector<TlbMember> all;
    for (const TlbInterface& entry : library.interfaces) all.insert(all.end(), entry.members.begin(), entry.members.end());
    return all;
}

// The pointer refers into `library.interfaces`, so it holds only as long as that vector is neither
// changed nor destroyed.
const TlbInterface* FindInterface(const TlbLibrary& library, const std::wstring& name)
{
    for (const TlbInterface& entry : library.interfaces) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::wstring DumpText(const TlbLibrary& library)
{
    std::wstring out;
    // The locale is written without its prefix: 1033 becomes "0x409", and substr(2) leaves "409".
    AppendRecord(out, L"library",
                 {library.name, library.uuid, std::to_wstring(library.major) + L"." + std::to_wstring(library.minor),
                  Hex(library.lcid, 0).substr(2), library.help});
    for (const TlbClass& entry : library.classes) {
        AppendRecord(out, L"class", {entry.name, entry.uuid, entry.help});
        for (const TlbImplemented& item : entry.interfaces) {
            // An interface marked both ways gives "default, source"; one with neither mark gives
            // an empty field.
            std::wstring flags = item.isDefault ? L"default" : L"";
            if (item.isSource) flags += flags.empty() ? L"source" : L", source";
            AppendRecord(out, L"implements", {entry.name, item.name, flags});
        }
    }
    for (const TlbInterface& entry : library.interfaces) {
        AppendRecord(out, L"interface",
                     {entry.name, entry.uuid, entry.base, entry.attributes, std::to_wstring(entry.inherited),
                      std::to_wstring(entry.members.size()), entry.help});
        for (const TlbMember& member : entry.members) {
            // The cast shows a negative DISPID as its 32-bit pattern: -4 becomes 0xfffffffc.
            AppendRecord(out, L"member",
                         {member.interfaceName, std::to_wstring(member.entry), member.name,
                          Hex(static_cast<unsigned long>(member.dispid), 8), member.kind, member.returnType,
                          member.help});
            // A param record does not name its member, so it has to follow that member's record
            // directly.
            for (const TlbParam& param : member.params) AppendRecord(out, L"param", {param.name, param.type, param.direction});
        }
    }
    for (const TlbEnum& entry : library.enums) {
        AppendRecord(out, L"enum", {entry.name});
        for (const auto& value : entry.values) AppendRecord(out, L"value", {entry.name, value.first, std::to_wstring(value.second)});
    }
    return out;
}
