// Random error descriptions through the headline tokenizer and through the
// whole composition, as they arrive from outside error objects.
#include "fuzz.h"

#include "core/activity.h"
#include "core/errordescription.h"
#include "core/scopedbstr.h"

#include <string>

namespace {

// Pieces that steer the tokenizer into its branches.
const wchar_t* const kPieces[] = {L"<TQError ", L"<tqerror ", L"Desc=\"", L"desc='", L"Src=\"", L"HR=\"E_FAIL\" ",
                                  L"/>", L"\r\n", L"\"", L"=", L" ", L"\t", L"\n", L"%s%n%d", L"&amp;", L"<", L">",
                                  L"x", L"0x80004005"};

// Up to 23 parts, about a quarter of them single random characters and the rest from kPieces, so
// markup appears whole, broken off and out of order. No parts at all gives an empty description.
std::wstring RandomDescription(FuzzRandom& random)
{
    std::wstring text;
    const int pieces = static_cast<int>(random() % 24);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 4 == 0) {
            // The range ends at 0xD7FF, just below the surrogates, so no half of a surrogate pair
            // is produced.
            text += static_cast<wchar_t>(1 + random() % 0xD7FF); // any character but NUL
        } else {
            text += kPieces[random() % (sizeof(kPieces) / sizeof(kPieces[0]))];
        }
    }
    return text;
}

// An empty part belongs to any text, so an empty headline passes.
bool IsSubstring(const std::wstring& part, const std::wstring& whole)
{
    return part.empty() || whole.find(part) != std::wstring::npos;
}

} // namespace

// Checks only that the headline was cut from the description unchanged, not which piece was
// chosen.
int FuzzHeadlines(FuzzRandom& random, long inputs)
{
    int problems = 0;
    for (long i = 0; i < inputs; ++i) {
        const std::wstring description = RandomDescription(random);
        CTextBuffer headline;
        ErrorDescription::HeadlineText(headline, description.c_str(), description.size());
        // The headline is always a piece of the description, never more.
        if (!IsSubstring(headline.Text(), description)) ++problems;
    }
    return problems;
}

// Puts each description on the thread as an error object, lets CActivity fail with E_FAIL, then
// reads back the error object left on the thread.
int FuzzComposition(FuzzRandom& random, long inputs)
{
    int problems = 0;
    for (long i = 0; i < inputs; ++i) {
        const std::wstring description = RandomDescription(random);
        ComPtr<ICreateErrorInfo> created;
        CreateErrorInfo(created.Receive());
        created->SetDescription(const_cast<LPOLESTR>(description.c_str()));
        // About half of the error objects carry no source, so both forms are composed.
        if (random() % 2) created->SetSource(const_cast<LPOLESTR>(L"Fuzz"));
        ComPtr<IErrorInfo> info;
        info.QueryFrom(created.Get());
        // Must come before the activity's failure: the thread's error object is the only way the
        // description gets from here to the composition.
        SetErrorInfo(0, info.Get());

        CActivity activity;
        activity.Begin(L"TQCExplorerServices::Fuzz", 1);
        activity.Check(E_FAIL);
        try {
            activity.FailAt(TQ_HERE, 0);
        } catch (TQComException& exception) {
            activity.OnTQComException(TQ_HERE, exception);
        }
        // The failure code given to Check must come out unchanged, whatever the description holds.
        if (activity.Result() != E_FAIL) ++problems;
        ComPtr<IErrorInfo> published;
        // Taking the object also clears it from the thread. Without one there is no text to
        // examine, so the input counts as one problem and the loop moves on.
        if (GetErrorInfo(0, published.Receive()) != S_OK || !published) {
            ++problems;
            continue;
        }
        ScopedBstr text;
        published->GetDescription(text.Receive());
        // A null description becomes an empty string, which fails the test below instead of being
        // dereferenced. The 9 there is the length of "<TQError " with its space.
        const std::wstring result = text.Get() ? text.Get() : L"";
        // Every published description starts with our headline element.
        if (result.compare(0, 9, L"<TQError ") != 0 || result.find(L"HR=\"E_FAIL\" />") == std::wstring::npos) {
            ++problems;
        }
    }
    return problems;
}
