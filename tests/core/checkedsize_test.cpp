// Texts handed to the platform as BSTRs, whose length is 32 bits in both
// widths: a length beyond that is refused, never cut to its low 32 bits.
#include "core/checkedsize.h"
#include "support/comtest.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CheckedSizeTest, ATextIsCopiedWholeEmbeddedNulsIncluded)
{
    ScopedBstr copy;
    copy.Reset(NewBstr(L"a\0b", 3));
    EXPECT_EQ(3u, copy.Length());
    EXPECT_EQ(std::wstring(L"a\0b", 3), FromBstr(copy.Get()));
}

TEST(CheckedSizeTest, ALengthBeyondWhatABstrHoldsIsRefusedNotCut)
{
    if constexpr (sizeof(size_t) > sizeof(UINT)) {
        // Cut to 32 bits, this length would be 3: the first three characters
        // would be copied and the failure go unnoticed.
        const size_t beyond = static_cast<size_t>(UINT_MAX) + 4;
        EXPECT_THROW(NewBstr(L"abc", beyond), std::bad_alloc);
        EXPECT_THROW(CheckedSize<UINT>(beyond), std::bad_alloc);
        EXPECT_EQ(UINT_MAX, CheckedSize<UINT>(UINT_MAX));
    } else {
        GTEST_SKIP() << "in a 32-bit build no length exceeds 32 bits";
    }
}

} // namespace
