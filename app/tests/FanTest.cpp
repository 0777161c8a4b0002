// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/Fan.h"

namespace {

// Checks the fan's centre and the place of each card at fixed window sizes, with the results of
// Centre passed on to Place.
TEST(Fan, CentreAtTheDesignSize) {
    EXPECT_EQ(Fan::Centre(989, 606, 26, 33), (Fan::TCentre{247, 246, 62}));
}

TEST(Fan, PlacesTheFiveCardsOfTheDeck) {
    struct Row {
        long double Angle;
        int Left, Top;
    };
    // The angle drops by 12 degrees per card and ends at 0: card 1 of 5 has (4 - 1) x 12 = 36.
    const Row Expected[] = {
        {48, 279, 87}, {36, 332, 108}, {24, 374, 145}, {12, 401, 195}, {0, 409, 250}};
    const Fan::TCentre Centre = Fan::Centre(989, 606, 26, 33);
    for (int Index = 0; Index < 5; ++Index) {
        const Fan::TPlace Place = Fan::Place(Centre, Index, 5);
        EXPECT_EQ(Place.Angle, Expected[Index].Angle) << "card " << Index;
        EXPECT_EQ(Place.Left, Expected[Index].Left) << "card " << Index;
        EXPECT_EQ(Place.Top, Expected[Index].Top) << "card " << Index;
    }
}

// The 10 is what remains of the height: 69 - 26 - 33.
TEST(Fan, RoundsHalvesToEven) {
    // 0.25 x 970 is 242.5 and 0.45 x 10 is 4.5: both go down to the even neighbour.
    EXPECT_EQ(Fan::Centre(970, 69, 26, 33), (Fan::TCentre{242, 4, 60}));
}

} // namespace
