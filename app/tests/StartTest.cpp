// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "app/Start.h"

namespace {

using TAction = Start::TCommandLine::TAction;

// Checks the start-up helpers without opening a window: reading the command line, wording the
// messages for a display that is absent or cannot start, choosing the platform and placing the
// window on a screen. Command lines and window places are tables whose rows run through one
// parameterised body, while the messages and platform rules are checked by direct calls. Display
// names and platform settings are passed in as arguments, so a case sets up nothing on the
// machine. The expected texts are in French and are matched in part or in whole.
struct TLineCase {
    // Becomes the end of the test's name, so it must be unique within the table and hold only
    // ASCII letters, digits and underscores.
    const char* Name;
    QStringList Arguments;
    TAction Action;
    int Status;
    const char* Said; // a part of what is printed
};

// The instantiation's prefix makes this suite Lines/CommandLine, which keeps it apart from the
// plain TEST below that uses the same suite name without this fixture.
class CommandLine : public testing::TestWithParam<TLineCase> {};

TEST_P(CommandLine, IsAnsweredOrRefusedInFrench) {
    const TLineCase& Case = GetParam();
    // The program path stands first, as in argv, and the row's arguments follow it. The expected
    // texts name the program cardtable, without its folder.
    const Start::TCommandLine Line =
        Start::ReadCommandLine(QStringList{QStringLiteral("/usr/games/cardtable")} + Case.Arguments,
                               QStringLiteral("1.2.3"));
    EXPECT_EQ(Line.Action, Case.Action) << Line.Text.toStdString();
    EXPECT_EQ(Line.Status, Case.Status);
    // The expected part is decoded as UTF-8 because the guillemets and accents lie outside ASCII;
    // comparing it as Latin-1 would fail.
    EXPECT_TRUE(Line.Text.contains(QString::fromUtf8(Case.Said))) << Line.Text.toStdString();
    if (Case.Action == TAction::Refuse) {
        // The reason comes first, then the usage.
        EXPECT_TRUE(Line.Text.startsWith(QStringLiteral("cardtable : ")))
            << Line.Text.toStdString();
        // Together with the row's own text this pins the whole shape of a refusal: "--deck=52"
        // must give the program's name, the unknown option without its value, and the usage line.
        EXPECT_TRUE(Line.Text.contains(QStringLiteral("Utilisation : cardtable [options]")));
    }
}

// Refusals expect status 2, everything else 0. Help wins over version even when it comes later, as
// "-v --help" shows. A word after an option that takes a value belongs to it, so "offscreen" after
// "-platform" is no stray word, whereas after "--" even "-h" counts as one.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    testing::Values(
        TLineCase{"nothing", {}, TAction::Run, 0, ""},
        TLineCase{"help", {"--help"}, TAction::Help, 0, "Utilisation : cardtable [options]"},
        TLineCase{"h", {"-h"}, TAction::Help, 0, "Affiche cette aide"},
        TLineCase{"help_before_version", {"-v", "--help"}, TAction::Help, 0, "Codes de retour"},
        TLineCase{"version", {"--version"}, TAction::Version, 0, "cardtable 1.2.3\n"},
        TLineCase{"v", {"-v"}, TAction::Version, 0, "cardtable 1.2.3\n"},
        // The toolkit's own options pass, in every form it reads them in.
        TLineCase{"platform", {"-platform", "offscreen"}, TAction::Run, 0, ""},
        TLineCase{"platform_joined", {"-platform=xcb"}, TAction::Run, 0, ""},
        TLineCase{"style_two_dashes", {"--style", "fusion"}, TAction::Run, 0, ""},
        TLineCase{"reverse_and_display", {"-reverse", "-display", ":1"}, TAction::Run, 0, ""},
        TLineCase{"help_after_a_toolkit_option",
                  {"-style", "fusion", "-h"},
                  TAction::Help,
                  0,
                  "Options :"},
        TLineCase{
            "unknown", {"--frobnicate"}, TAction::Refuse, 2, "option inconnue « --frobnicate »"},
        TLineCase{"unknown_short", {"-x"}, TAction::Refuse, 2, "option inconnue « -x »"},
        TLineCase{
            "unknown_with_value", {"--deck=52"}, TAction::Refuse, 2, "option inconnue « --deck »"},
        // Letters run together are one unknown word, as the toolkit reads them.
        TLineCase{"letters_together", {"-hv"}, TAction::Refuse, 2, "option inconnue « -hv »"},
        TLineCase{"missing_value",
                  {"-platform"},
                  TAction::Refuse,
                  2,
                  "il manque une valeur après « -platform »"},
        TLineCase{"value_for_a_flag",
                  {"--help=yes"},
                  TAction::Refuse,
                  2,
                  "l'option « --help » ne prend pas de valeur"},
        TLineCase{
            "stray_word", {"partie.txt"}, TAction::Refuse, 2, "argument inattendu « partie.txt »"},
        TLineCase{"stray_after_the_end_of_options",
                  {"--", "-h"},
                  TAction::Refuse,
                  2,
                  "argument inattendu « -h »"}),
    [](const testing::TestParamInfo<TLineCase>& Info) { return std::string(Info.param.Name); });

// The name is the last part of the first argument: "./table" prints as "table". The whole text is
// compared, so nothing may surround the version line.
TEST(CommandLine, NamesTheProgramAsItWasStarted) {
    const Start::TCommandLine Line = Start::ReadCommandLine(
        {QStringLiteral("./table"), QStringLiteral("--version")}, QStringLiteral("0.1.0"));
    EXPECT_EQ(Line.Text, QStringLiteral("table 0.1.0\n"));
}

TEST(NoDisplay, SaysWhatIsMissingAndHowToStart) {
    // The second argument is the X display's name and the third the Wayland one; here neither is
    // given.
    const QString None = Start::NoDisplayMessage(QStringLiteral("cardtable"), {}, {});
    EXPECT_TRUE(None.contains(QStringLiteral("aucun affichage graphique n'a été trouvé")))
        << None.toStdString();
    EXPECT_TRUE(None.contains(QStringLiteral("DISPLAY=:0 cardtable"))) << None.toStdString();
    const QString Dead =
        Start::NoDisplayMessage(QStringLiteral("cardtable"), QStringLiteral(":99"), {});
    EXPECT_TRUE(Dead.contains(QStringLiteral("(DISPLAY=:99) ne répond pas"))) << Dead.toStdString();
    // The suggested command keeps :0 even though the display that failed was :99.
    EXPECT_TRUE(Dead.contains(QStringLiteral("DISPLAY=:0 cardtable"))) << Dead.toStdString();
    const QString Both = Start::NoDisplayMessage(QStringLiteral("cardtable"), QStringLiteral(":1"),
                                                 QStringLiteral("wayland-1"));
    // Wayland is named first in the message although it is passed last.
    EXPECT_TRUE(Both.contains(QStringLiteral("(WAYLAND_DISPLAY=wayland-1, DISPLAY=:1)")))
        << Both.toStdString();
}

TEST(NoDisplay, APlatformThatCannotStartIsNamedWithTheToolkitsReason) {
    const QString Said = Start::NoPlatformMessage(
        QStringLiteral("cardtable"), QStringLiteral("nonsense"),
        QStringLiteral("Available platform plugins are: offscreen, xcb.\n"));
    EXPECT_TRUE(Said.startsWith(
        QStringLiteral("cardtable : la plate-forme d'affichage « nonsense » n'a pas pu démarrer")))
        << Said.toStdString();
    // The toolkit's reason closes the message unchanged, its own line end included.
    EXPECT_TRUE(Said.endsWith(QStringLiteral("Available platform plugins are: offscreen, xcb.\n")))
        << Said.toStdString();
}

TEST(NoDisplay, OnlyTheDesktopPlatformsNeedOneNamed) {
    EXPECT_TRUE(Start::NeedsNamedDisplay(QString()));
    EXPECT_TRUE(Start::NeedsNamedDisplay(QStringLiteral("xcb")));
    // Several platforms may be listed with semicolons. This list needs a display because both of
    // its entries do.
    EXPECT_TRUE(Start::NeedsNamedDisplay(QStringLiteral("wayland;xcb")));
    EXPECT_TRUE(Start::NeedsNamedDisplay(QStringLiteral("wayland-egl")));
    EXPECT_FALSE(Start::NeedsNamedDisplay(QStringLiteral("offscreen")));
    // One entry that works without a display is enough to lift the need, even behind one that
    // requires it.
    EXPECT_FALSE(Start::NeedsNamedDisplay(QStringLiteral("wayland;offscreen")));
    EXPECT_FALSE(Start::NeedsNamedDisplay(QStringLiteral("vnc:size=800x600")));
    const QStringList Program{QStringLiteral("cardtable")};
    // With no option on the command line, the setting passed as second argument stands; the next
    // two calls show the option winning, in both its separate and its joined form.
    EXPECT_EQ(Start::ChosenPlatform(Program, QStringLiteral("xcb")), QStringLiteral("xcb"));
    EXPECT_EQ(Start::ChosenPlatform(Program + QStringList{"-platform", "offscreen"}, "xcb"),
              QStringLiteral("offscreen"));
    EXPECT_EQ(Start::ChosenPlatform(Program + QStringList{"--platform=minimal"}, {}),
              QStringLiteral("minimal"));
}

struct TPlaceCase {
    const char* Name;
    // The part of the screen a window may use, as x, y, width and height; it need not start at (0,
    // 0).
    QRect Available;
    QPoint Placed;
};

class WindowPlace : public testing::TestWithParam<TPlaceCase> {};

// The window of 973 x 568 units that asks for (156, 182).
TEST_P(WindowPlace, IsKeptOrMovedUpAndLeftJustEnough) {
    // Unmoved, the window ends at 156 + 973 = 1129 across and 182 + 568 = 750 down. Those are
    // exactly the limits of the "fits_exactly" row.
    EXPECT_EQ(Start::PlaceOnScreen({156, 182}, {973, 568}, GetParam().Available),
              GetParam().Placed);
}

// A window that sticks out goes back to the far edge less its size: 1100 - 973 = 127, or 740 - 568
// = 172. The near edge has the last word: on the "tiny" screen 24 + 480 - 568 = -64 lies above the
// top, so the result is 24.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlace,
    testing::Values(TPlaceCase{"fits", {0, 0, 1280, 800}, {156, 182}},
                    TPlaceCase{"fits_exactly", {0, 0, 1129, 750}, {156, 182}},
                    // 3840 x 2160 at a scale of 3: 1280 x 720 units, 30 too few below the window.
                    TPlaceCase{"dense_screen_at_3", {0, 0, 1280, 720}, {156, 152}},
                    TPlaceCase{"too_narrow", {0, 0, 1100, 800}, {127, 182}},
                    TPlaceCase{"a_panel_below", {0, 0, 1280, 740}, {156, 172}},
                    TPlaceCase{"second_screen_right", {1280, 0, 1920, 1080}, {1280, 182}},
                    // Where the window cannot fit, its top-left corner stays on the screen.
                    TPlaceCase{"smaller_than_the_window", {0, 0, 800, 600}, {0, 32}},
                    TPlaceCase{"tiny", {0, 24, 640, 480}, {0, 24}}),
    [](const testing::TestParamInfo<TPlaceCase>& Info) { return std::string(Info.param.Name); });

} // namespace
