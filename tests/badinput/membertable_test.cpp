// The bad-input table (membertable.cpp) against the type library the service
// object serves by name: the same members in table order, each with the
// parameters the library declares (type and direction) and the same kind.
// A member added to the library without its row, a row for a member the
// library lacks, or a row whose parameters differ fails here, so the
// matrices and the two-width transcript that run over the table cover every
// member.
#include "badinputcase.h"
#include "typelibrarymembers.h"

#include <algorithm>

namespace {

bool Fits(Param param, const TlbParam& declared)
{
    const ParamKind& d = KindOf(param);
    return declared.direction == d.direction &&
           (declared.type == d.type || (d.alternative && declared.type == d.alternative));
}

// Where the rows and the parameter kinds are kept.
const char kTableFile[] = "tests/badinput/membertable.cpp";

// Whether any parameter kind of the table stands for this declaration.
bool AnyKindFits(const TlbParam& declared)
{
    for (const ParamKind& kind : ParamKinds()) {
        if (Fits(kind.param, declared)) return true;
    }
    return false;
}

std::string Signature(const TlbMember& member)
{
    std::wstring text = member.interfaceName + L"::" + member.name + L"(";
    for (size_t i = 0; i < member.params.size(); ++i) {
        text += (i ? L", [" : L"[") + member.params[i].direction + L"] " + member.params[i].type + L" " +
                member.params[i].name;
    }
    return Narrow(text + L")");
}

// Every interface the class implements, as its type library describes them.
std::vector<TlbMember> ServedMembers(ITQCExplorerServices* services)
{
    ComPtr<ITypeInfo> info;
    ComPtr<ITypeLib> library;
    UINT index = 0;
    EXPECT_EQ(S_OK, services->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive()));
    if (!info) return {};
    EXPECT_EQ(S_OK, info->GetContainingTypeLib(library.Receive(), &index));
    if (!library) return {};
    TlbLibrary described;
    std::wstring error;
    EXPECT_TRUE(ReadTypeLibrary(library.Get(), described, error)) << Narrow(error);
    return AllMembers(described);
}

class MemberTableTest : public BadInputTest
{
protected:
    // Read before the fixture counts the task allocator's blocks: reading
    // the library loads the libraries it imports, which the platform keeps
    // for the process.
    void SetUp() override
    {
        described = ServedMembers(NewServices().Get());
        BadInputTest::SetUp();
    }

    std::vector<TlbMember> described;
};

TEST_F(MemberTableTest, HoldsEveryMemberOfTheTypeLibraryInTableOrderWithItsParameters)
{
    ASSERT_FALSE(described.empty());
    std::vector<const Member*> rows;
    for (const Member& member : Members()) {
        if (member.name) rows.push_back(&member);
    }
    for (size_t i = 0; i < std::max(described.size(), rows.size()); ++i) {
        if (i >= described.size()) {
            ADD_FAILURE() << "row " << Narrow(rows[i]->name) << ": the type library has no such member: remove the row from "
                          << kTableFile;
            continue;
        }
        const TlbMember& member = described[i];
        if (i >= rows.size()) {
            ADD_FAILURE() << "the table has no row for " << Signature(member) << ": add one to BuildMembers in "
                          << kTableFile;
            continue;
        }
        const Member& row = *rows[i];
        SCOPED_TRACE(Signature(member) + ", the row in " + kTableFile);
        ASSERT_EQ(member.name, row.name) << "entry " << i + 1 << ": the rows are not in the type library's order";
        EXPECT_EQ(member.kind == L"propget", row.propertyGet);
        ASSERT_EQ(member.params.size(), row.params.size()) << "the row's parameter count";
        for (size_t p = 0; p < row.params.size(); ++p) {
            EXPECT_TRUE(Fits(row.params[p], member.params[p]))
                << "parameter " << p + 1 << " (" << Narrow(member.params[p].name) << ") is declared ["
                << Narrow(member.params[p].direction) << "] " << Narrow(member.params[p].type)
                << (AnyKindFits(member.params[p])
                        ? ", which the row's kind does not stand for"
                        : ", which no parameter kind stands for: describe the kind once in ParamKinds");
        }
    }
}

} // namespace
