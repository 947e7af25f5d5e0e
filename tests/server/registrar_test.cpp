// The registry-script registrar on its own, against a scratch key under
// HKEY_CURRENT_USER: how scripts are read (white space, quoting, ForceRemove,
// NoRemove, val, replacements) and that a malformed one writes nothing.
#include "registrytree.h"

#include "server/registrar.h"
#include "support/comtest.h"

#include <string>

namespace {

// Runs registry scripts through CRegistrar and compares the resulting keys and values with
// expected trees. InScratch wraps a test's script body in the shared parent keys, Register and
// Unregister pass the text with its length, and Scratch reads back what is under the scratch key.
// Tests share that part of the registry, so the fixture deletes the parent key before and after
// each one. Replacements have to be added to a registrar before the script that uses them is run.
const wchar_t kParent[] = L"Software\\TQCExplorerSvcsTests";
const wchar_t kScratch[] = L"Software\\TQCExplorerSvcsTests\\Registrar";

// Every script below keeps the shared keys above the scratch key: NoRemove.
std::string InScratch(const std::string& body)
{
    // Opens three blocks and closes three, so a body with unbalanced braces unbalances the whole
    // script. The body has to name the Registrar key itself.
    return "HKCU\r\n{\r\n\tNoRemove Software\r\n\t{\r\n\t\tNoRemove TQCExplorerSvcsTests\r\n\t\t{\r\n" + body +
           "\r\n\t\t}\r\n\t}\r\n}\r\n";
}

class RegistrarTest : public testing::Test
{
protected:
    // Also clears what an interrupted earlier run left behind; the result is ignored because the
    // key is normally absent.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kParent); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kParent); }

    static HRESULT Register(CRegistrar& registrar, const std::string& script)
    {
        return registrar.RegisterScript(script.data(), script.size());
    }
    static HRESULT Unregister(CRegistrar& registrar, const std::string& script)
    {
        return registrar.UnregisterScript(script.data(), script.size());
    }
    // A missing scratch key gives an empty tree, while a key that exists without content gives one
    // entry with an empty name. The expectations depend on this difference.
    static RegistryTree Scratch() { return ReadTree(HKEY_CURRENT_USER, kScratch); }
};

TEST_F(RegistrarTest, ScriptsAreReadAsTheyAreWritten)
{
    struct Case
    {
        const char* what;
        std::string body;
        // Maps each key's path relative to the scratch key to its values. An empty path is the
        // scratch key itself and an empty value name is its default value.
        RegistryTree expected;
        RegistryTree remaining; // after unregistration: what NoRemove keeps
    };
    const Case cases[] = {
        {"tabs, line breaks and spaces all separate tokens",
         "Registrar = s 'top'\n{\n\tChild\t=\ts 'one'\r\n  Empty\r\n}",
         {{L"", {{L"", Sz(L"top")}}}, {L"Child", {{L"", Sz(L"one")}}}, {L"Empty", {}}},
         {}},
        {"doubled quotes inside a quoted text stand for one quote",
         "Registrar = s 'it''s ''quoted'''", {{L"", {{L"", Sz(L"it's 'quoted'")}}}},
         {}},
        {"a quoted key name may hold spaces and braces",
         "Registrar\r\n{\r\n'Key With { Spaces }' = s 'a b'\r\n}",
         {{L"", {}}, {L"Key With { Spaces }", {{L"", Sz(L"a b")}}}},
         {}},
        {"val writes a named value instead of a key",
         "Registrar\r\n{\r\nval Named = s 'v'\r\nval 'Spaced Name' = s ''\r\n}",
         {{L"", {{L"Named", Sz(L"v")}, {L"Spaced Name", Sz(L"")}}}},
         {}},
        {"keywords are recognised in any letter case",
         "Registrar\r\n{\r\nFORCEREMOVE Forced = S 'x'\r\nnoremove Kept\r\nVAL v = s 'y'\r\n}",
         {{L"", {{L"v", Sz(L"y")}}}, {L"Forced", {{L"", Sz(L"x")}}}, {L"Kept", {}}},
         {{L"", {}}, {L"Kept", {}}}},
        {"a replaced identifier in braces stays one key name",
         "Registrar\r\n{\r\n%ID% = s '%ID%'\r\n}",
         {{L"", {}}, {L"{8D5E1A2B-0000-4000-8000-00000000000A}", {{L"", Sz(L"{8D5E1A2B-0000-4000-8000-00000000000A}")}}}},
         {}},
        {"replacement keys ignore letter case and %% gives a percent sign",
         "Registrar\r\n{\r\nval Path = s '%module%'\r\nval Same = s '%MODULE%'\r\n"
         "val Percent = s '100%% of %Threadingmodel%'\r\n}",
         {{L"", {{L"Path", Sz(L"C:\\Program Files\\O'Neil\\x.dll")},
                 {L"Same", Sz(L"C:\\Program Files\\O'Neil\\x.dll")},
                 {L"Percent", Sz(L"100% of Apartment")}}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The NoRemove parents outlive the previous case's unregistration, and one case keeps
        // Registrar too, so each case clears them to start from nothing.
        RegDeleteTreeW(HKEY_CURRENT_USER, kParent);
        CRegistrar registrar;
        registrar.AddReplacement(L"ThreadingModel", L"Apartment");
        registrar.AddReplacement(L"ID", L"{8D5E1A2B-0000-4000-8000-00000000000A}");
        // As the module builds it: single quotes doubled.
        registrar.AddReplacement(L"Module", L"C:\\Program Files\\O''Neil\\x.dll");
        // The same text is used for both directions, since unregistration works out from the
        // script what to remove.
        const std::string script = InScratch(c.body);
        ASSERT_EQ(S_OK, Register(registrar, script));
        const RegistryTree actual = Scratch();
        EXPECT_EQ(c.expected, actual) << "expected:\n" << Describe(c.expected) << "actual:\n" << Describe(actual);
        EXPECT_EQ(S_OK, Unregister(registrar, script));
        // In the letter case example, Forced and the value v go but Kept stays, and so Registrar
        // stays as its parent, without values.
        EXPECT_EQ(c.remaining, Scratch()) << Describe(Scratch());
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kParent)) << "a NoRemove key went";
    }
}

TEST_F(RegistrarTest, ForceRemoveClearsAKeyBeforeWritingIt)
{
    HKEY stale = nullptr;
    // Creates both levels in one call, so that ForceRemove has a nested key to clear, not just an
    // empty one.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\Old\\Deeper").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &stale, nullptr));
    RegCloseKey(stale);
    CRegistrar registrar;
    // Written on one line on purpose: spaces alone separate the tokens here.
    ASSERT_EQ(S_OK, Register(registrar, InScratch("ForceRemove Registrar = s 'fresh' { New }")));
    EXPECT_EQ((RegistryTree{{L"", {{L"", Sz(L"fresh")}}}, {L"New", {}}}), Scratch());
}

TEST_F(RegistrarTest, WithoutForceRemoveExistingContentStays)
{
    HKEY stale = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kScratch) + L"\\Old").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &stale, nullptr));
    RegCloseKey(stale);
    CRegistrar registrar;
    // Unlike the ForceRemove test, the key is opened as it is, so Old must survive both
    // registration and unregistration.
    const std::string script = InScratch("Registrar = s 'mine' { val V = s '1' }");
    ASSERT_EQ(S_OK, Register(registrar, script));
    EXPECT_EQ((RegistryTree{{L"", {{L"", Sz(L"mine")}, {L"V", Sz(L"1")}}}, {L"Old", {}}}), Scratch());

    // Unregistration removes what the script lists and keeps a key that is not empty.
    ASSERT_EQ(S_OK, Unregister(registrar, script));
    EXPECT_EQ((RegistryTree{{L"", {}}, {L"Old", {}}}), Scratch());
}

TEST_F(RegistrarTest, ForceRemoveAndNoRemoveRuleUnregistration)
{
    CRegistrar registrar;
    // Registrar is itself NoRemove here, so it remains as the root entry of the tree compared
    // after unregistration.
    const std::string script = InScratch("NoRemove Registrar\r\n{\r\nForceRemove Whole = s 'w'\r\nPart = s 'p'\r\n}");
    ASSERT_EQ(S_OK, Register(registrar, script));
    // Foreign content below both keys.
    for (const wchar_t* foreign : {L"\\Whole\\Foreign", L"\\Part\\Foreign"}) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kScratch) + foreign).c_str(), 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegCloseKey(key);
    }
    ASSERT_EQ(S_OK, Unregister(registrar, script));
    // ForceRemove takes everything below; a plain key keeps what is not the
    // script's; NoRemove stays even when empty otherwise.
    EXPECT_EQ((RegistryTree{{L"", {}}, {L"Part", {}}, {L"Part\\Foreign", {}}}), Scratch());

    // Unregistering what is no longer there is not a failure.
    EXPECT_EQ(S_OK, Unregister(registrar, script));
}

TEST_F(RegistrarTest, AMalformedScriptFailsAndWritesNothing)
{
    struct Case
    {
        const char* what;
        std::string script;
    };
    // Most cases break the body inside valid parents, so an early write would leave those parents
    // behind. The missing brace makes four opened against three closed, and the stray one three
    // against four. The unterminated quote swallows the closing braces that follow it. The two
    // root cases bypass InScratch because their error lies in the outermost level.
    const Case cases[] = {
        {"a missing closing brace", InScratch("Registrar\r\n{\r\nChild = s 'x'\r\n")},
        {"an unterminated quote", InScratch("Registrar = s 'never closed")},
        {"a value without its type", InScratch("Registrar = 'x'")},
        {"a value type other than s", InScratch("Registrar = d '5'")},
        {"a value without text", InScratch("Registrar = s")},
        {"val without a value", InScratch("Registrar { val Lonely }")},
        {"an unknown replacement", InScratch("Registrar = s '%Unknown%'")},
        {"a lone percent sign", InScratch("Registrar = s '100%'")},
        {"an unknown root key", "HKXX\r\n{\r\n\tRegistrar\r\n}\r\n"},
        {"a root without a block", "HKCU Registrar"},
        {"a stray closing brace", InScratch("Registrar }")},
        {"an equals sign without a name", InScratch("= s 'x'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRegistrar registrar;
        // A known replacement is present, so the unknown one fails by its name and not because the
        // list is empty.
        registrar.AddReplacement(L"Module", L"C:\\x.dll");
        const HRESULT registered = Register(registrar, c.script);
        EXPECT_TRUE(FAILED(registered)) << std::hex << registered;
        // Looks at the parent, not the scratch key: even the valid NoRemove keys ahead of the
        // error must not have been created.
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kParent)) << "a malformed script wrote something";
        // Unregistration has to refuse the same text, although there is nothing to remove.
        const HRESULT unregistered = Unregister(registrar, c.script);
        EXPECT_TRUE(FAILED(unregistered)) << std::hex << unregistered;
    }
}

TEST_F(RegistrarTest, ExpandReplacesEveryPlace)
{
    CRegistrar registrar;
    registrar.AddReplacement(L"MajorVersion", L"380");
    registrar.AddReplacement(L"CLSID_TQCExplorerServices", L"{X}");
    // Holds a single quote that is not doubled, to show that expansion inserts the text unchanged.
    registrar.AddReplacement(L"Module_Raw", L"C:\\O'Neil\\x.dll");
    // Mixes letter cases, repeats one key and puts a place outside quotes, so expansion has to
    // work on the plain text without regard to tokens.
    const std::string script = "A.%MajorVersion% = s '%clsid_tqcexplorerservices%' %% %MAJORVERSION% %module_raw%";
    std::wstring expanded;
    EXPECT_EQ(S_OK, registrar.Expand(script.data(), script.size(), expanded));
    EXPECT_EQ(L"A.380 = s '{X}' % 380 C:\\O'Neil\\x.dll", expanded) << "a replacement is not read again";

    // Only the given length is read: the cut-off place is incomplete.
    EXPECT_TRUE(FAILED(registrar.Expand(script.data(), 4, expanded)));
}

} // namespace
