// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/Screen.h"

namespace {

// Checks that a colour depth below 15 bits per pixel is refused with a reason naming that depth
// and the minimum, and that 15 bits or more gives an empty reason.
struct TDepthCase {
    int Depth;
    bool Usable;
};

class ScreenDepth : public testing::TestWithParam<TDepthCase> {};

TEST_P(ScreenDepth, IsRefusedWithItsReasonBelowThousandsOfColours) {
    const QString Reason = Screen::UnusableReason(GetParam().Depth);
    if (GetParam().Usable) {
        EXPECT_TRUE(Reason.isEmpty()) << Reason.toStdString();
    } else {
        EXPECT_TRUE(Reason.contains(QStringLiteral("de %1 bits par pixel").arg(GetParam().Depth)))
            << Reason.toStdString();
        EXPECT_TRUE(Reason.contains(QStringLiteral("au moins 15 bits"))) << Reason.toStdString();
    }
}

// 14 and 15 stand on either side of the limit, so a shift of one bit in the comparison fails here.
INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth,
                         testing::Values(TDepthCase{1, false}, TDepthCase{4, false},
                                         TDepthCase{8, false}, TDepthCase{14, false},
                                         TDepthCase{15, true}, TDepthCase{16, true},
                                         TDepthCase{24, true}, TDepthCase{30, true},
                                         TDepthCase{32, true}),
                         [](const testing::TestParamInfo<TDepthCase>& Info) {
                             // Test names may not be bare punctuation or blanks, and the depths
                             // differ, so each name is valid and unique, such as 15_bits.
                             return std::to_string(Info.param.Depth) + "_bits";
                         });

} // namespace
