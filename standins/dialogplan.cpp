/*
 * Turns the text of a dialog plan into a CDialogPlan. ParseDialogPlan cuts the text at ';' and
 * each entry at its first '=', then hands the value to the reader for its key. An entry that
 * cannot be read raises through BadEntry, so no half-read plan is returned. An answer that is not
 * given stays unset, and a key given twice keeps its last value.
 */
#include "dialogplan.h"

#include "fault.h"
#include "request.h"

#include <cwctype>

namespace {

std::wstring Trimmed(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Text with n separators gives n + 1 trimmed parts, blank ones included: "0,,2" gives "0", "" and
// "2", and empty text gives one empty part. The callers decide what a blank part means.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(Trimmed(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

[[noreturn]] void BadEntry(const std::wstring& entry, const std::wstring& why)
{
    Fault(TQSI_E_BADPLAN, L"The dialog plan entry \"" + entry + L"\" " + why);
}

CRowAnswer Rows(const std::wstring& entry, const std::wstring& value)
{
    CRowAnswer answer;
    if (Lower(value) == L"cancel") {
        answer.cancel = true;
        return answer;
    }
    // Returns before Split, which would give one empty part here and so a row to parse. The result
    // is a confirmed answer without rows.
    if (value.empty()) return answer;
    for (const std::wstring& part : Split(value, L',')) {
        long row = 0;
        if (!ParseLong(part, row) || row < 0) BadEntry(entry, L"names a row that is not a number of 0 or more: \"" + part + L"\"");
        answer.rows.push_back(row);
    }
    return answer;
}

bool YesNo(const std::wstring& entry, const std::wstring& value)
{
    const std::wstring word = Lower(value);
    if (word == L"yes" || word == L"true" || word == L"1") return true;
    if (word == L"no" || word == L"false" || word == L"0") return false;
    BadEntry(entry, L"wants yes or no");
}

} // namespace

CDialogPlan ParseDialogPlan(const std::wstring& text)
{
    CDialogPlan plan;
    plan.text = Trimmed(text);
    for (const std::wstring& entry : Split(plan.text, L';')) {
        // Blank entries are passed over, so a plan may be empty or end in ';'.
        if (entry.empty()) continue;
        const size_t equals = entry.find(L'=');
        if (equals == std::wstring::npos) BadEntry(entry, L"has no '='");
        const std::wstring key = Lower(Trimmed(entry.substr(0, equals)));
        const std::wstring value = Trimmed(entry.substr(equals + 1));
        if (key == L"datasheets") {
            plan.datasheets = Rows(entry, value);
        } else if (key == L"bytype") {
            plan.byType = Rows(entry, value);
        } else if (key == L"asbuilt") {
            plan.asBuilt = YesNo(entry, value);
        } else if (key == L"case") {
            CCaseAnswer answer;
            if (Lower(value) == L"cancel") {
                answer.cancel = true;
            } else {
                answer.cases = Split(value, L',');
                for (const std::wstring& name : answer.cases) {
                    // "Case=" without a value ends here too, as Split then gives one empty name.
                    if (name.empty()) BadEntry(entry, L"names an empty case");
                }
            }
            plan.caseChoice = answer;
        } else if (key == L"cases") {
            std::vector<long> ids;
            if (Lower(value) != L"none") {
                for (const std::wstring& part : Split(value, L',')) {
                    long id = 0;
                    if (!ParseLong(part, id)) BadEntry(entry, L"names a case identifier that is not a number: \"" + part + L"\"");
                    ids.push_back(id);
                }
            }
            // For "none" this stores an empty list, which is not the same as an unset one: the
            // plan then offers no case at all.
            plan.offeredCases = ids;
        } else if (key == L"handler") {
            const std::wstring word = Lower(value);
            // Tested before YesNo, which raises on any word outside its own six.
            if (word == L"fail") {
                plan.handler = HandlerAnswer::Fail;
            } else {
                plan.handler = YesNo(entry, value) ? HandlerAnswer::Accept : HandlerAnswer::Refuse;
            }
        } else {
            BadEntry(entry, L"names no dialog answer (Datasheets, AsBuilt, ByType, Case, Cases, Handler)");
        }
    }
    return plan;
}

std::wstring RowsText(const std::vector<long>& rows)
{
    std::wstring text;
    for (long row : rows) {
        if (!text.empty()) text += L',';
        text += std::to_wstring(row);
    }
    return text.empty() ? std::wstring(L"none") : text;
}
