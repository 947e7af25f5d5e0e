// One fixed sequence of calls over every member, through the table and by
// name: a successful call, a failure injected at each of its outside steps
// in turn, and an object that is no workspace. Each outcome (HRESULT,
// result, error source and description, the workspace's record of every
// call made) becomes one transcript entry. With TQ_TRANSCRIPT naming a file
// the transcript is written there, so that the builds of both widths can be
// compared: they must not differ in a single character.
#include "badinputcase.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

const HRESULT kInjected = static_cast<HRESULT>(0x80040154L);

std::wstring Hex(HRESULT hr)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

std::wstring Entry(const std::wstring& heading, const Outcome& outcome, const RecordingWorkspace& workspace)
{
    std::wstring out = heading + L"\n  hr " + Hex(outcome.hr);
    if (!outcome.textNull) out += L"\n  text " + outcome.text;
    if (outcome.number != Outputs::kSentinel) out += L"\n  number " + std::to_wstring(outcome.number);
    if (outcome.flag != 7) out += L"\n  flag " + std::to_wstring(outcome.flag);
    if (outcome.error) {
        out += L"\n  source " + outcome.error->source;
        out += L"\n  description " + outcome.error->description;
    }
    for (const std::wstring& record : workspace.Records()) out += L"\n  | " + record;
    return out + L"\n";
}

class Transcript
{
public:
    // An entry is its heading line and the lines below it.
    void Add(const std::wstring& entry)
    {
        m_text += entry;
        m_entries[entry.substr(0, entry.find(L'\n'))] = entry;
    }

    // The entry under `heading`; empty when there is none.
    std::wstring EntryFor(const std::wstring& heading) const
    {
        const auto found = m_entries.find(heading);
        return found == m_entries.end() ? L"" : found->second;
    }

    // UTF-8, so that a byte comparison of the two files says it all.
    bool WriteTo(const char* path) const
    {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, m_text.data(), static_cast<int>(m_text.size()), nullptr, 0,
                                              nullptr, nullptr);
        std::string utf8(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, m_text.data(), static_cast<int>(m_text.size()), utf8.data(), bytes, nullptr,
                            nullptr);
        FILE* file = std::fopen(path, "wb");
        if (!file) return false;
        const bool written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
        return std::fclose(file) == 0 && written;
    }

private:
    std::wstring m_text;
    std::map<std::wstring, std::wstring> m_entries;
};

using TranscriptTest = BadInputTest;

TEST_F(TranscriptTest, EveryMemberSucceedsFailsAtEachStepAndRefusesANonWorkspace)
{
    Transcript transcript;
    ComPtr<IDispatch> notAWorkspace = NewNonWorkspace();
    for (const Member& member : Members()) {
        for (Route route : {Route::Table, Route::Name}) {
            if (route == Route::Name && !member.name) continue;
            const std::wstring name = std::wstring(member.activity) + L" " + (route == Route::Table ? L"table" : L"name");
            SCOPED_TRACE(Narrow(name));
            size_t steps = 0;
            if (member.pattern != Pattern::Interactive) {
                RecordingWorkspace fresh;
                fresh.SetResponse(std::wstring(L"42"));
                CaseInputs inputs(member, fresh.Dispatch());
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                EXPECT_TRUE(SUCCEEDED(outcome.hr)) << std::hex << outcome.hr;
                transcript.Add(Entry(name + L" answered", outcome, fresh));
                steps = fresh.Records().size();
            }
            for (size_t step = 0; step < steps; ++step) {
                RecordingWorkspace fresh;
                fresh.SetResponse(std::wstring(L"42"));
                fresh.FailAt({step, kInjected,
                              InjectedError{L"step " + std::to_wstring(step) + L" \"failed\"", L"RecordingService"}});
                CaseInputs inputs(member, fresh.Dispatch());
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                EXPECT_EQ(kInjected, outcome.hr) << step;
                ASSERT_TRUE(outcome.error.has_value()) << step;
                EXPECT_EQ(member.activity, outcome.error->source);
                transcript.Add(Entry(name + L" failing at step " + std::to_wstring(step), outcome, fresh));
            }
            if (member.stopsWithoutWorkspace) {
                RecordingWorkspace fresh;
                CaseInputs inputs(member, fresh.Dispatch());
                inputs.SetWorkspace(notAWorkspace.Get());
                const Outcome outcome = CallMember(member, services.Get(), inputs.Get(), route);
                EXPECT_EQ(member.withoutWorkspace, outcome.hr);
                transcript.Add(Entry(name + L" without a workspace", outcome, fresh));
            }
        }
    }
    if (const char* path = std::getenv("TQ_TRANSCRIPT")) {
        EXPECT_TRUE(transcript.WriteTo(path)) << path;
    }
    // The comparison of both widths' transcripts is the real check (the
    // widths_same_transcript test); here a few entries are what the direct
    // pattern makes of one member: its steps, its failure at Execute with
    // the injected text made an element, and its refusal of a non-workspace.
    const std::wstring member = L"TQCExplorerServices::GetUnitSets table";
    const std::wstring steps = L"  | CreateServiceCall\n  | Initialize(0)\n  | SetServer(\"TQDBExplorerSvcs.Main\")\n"
                               L"  | SetMethod(\"GetUnitSets\")\n  | Execute(0)\n";
    EXPECT_EQ(member + L" answered\n  hr 0x00000000\n  text 42\n" + steps + L"  | GetResponseXml\n",
              transcript.EntryFor(member + L" answered"));
    EXPECT_EQ(member + L" failing at step 4\n  hr 0x80040154\n  source TQCExplorerServices::GetUnitSets\n"
                       L"  description <TQError Desc=\"step 4 'failed'\" HR=\"0x80040154\" />\r\n"
                       L"<TQError Desc=\"step 4 'failed'\" Src=\"RecordingService\" HR=\"0x80040154\" />\n" +
                  steps,
              transcript.EntryFor(member + L" failing at step 4"));
    EXPECT_EQ(member + L" without a workspace\n  hr 0x80004002\n  source TQCExplorerServices::GetUnitSets\n"
                       L"  description <TQError Desc=\"" +
                  SystemTextOf(E_NOINTERFACE) + L"\" HR=\"E_NOINTERFACE\" />\n",
              transcript.EntryFor(member + L" without a workspace"));
}

} // namespace
