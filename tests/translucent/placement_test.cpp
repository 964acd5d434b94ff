// Where the dialog is placed at creation, and how dragging its skin moves it.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "centred_placement.h"
#include "test_scene.h"

namespace {

// The origin is the work area's corner plus half of what remains after the skin and the allowance.
// For 800 x 600 and a 100 x 60 skin that is (800 - 106) / 2 = 347 and (600 - 89) / 2 = 255. A skin
// too large gives a negative rest: (801 - 1306) / 2 = -252.
TEST(Placement, CentresAsACaptionedWindowWouldBeHalvesTruncatedTowardZero) {
    struct Case {
        QRect work;
        QSize skin;
        QPoint origin;
    };
    // The allowance adds 6 to the width and 29 to the height.
    const Case cases[] = {
        {{0, 0, 800, 600}, {100, 60}, {347, 255}},
        {{10, 20, 801, 601}, {100, 60}, {10 + 347, 20 + 256}},
        {{0, 0, 1290, 682}, {1290, 682}, {-3, -14}},
        {{0, 0, 801, 600}, {1300, 700}, {-252, -64}},  // floor division would give -253, -65
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skin.width() << "x" << c.skin.height());
        EXPECT_EQ(CentredOrigin(c.work, c.skin, kCaptionFrameAllowance), c.origin);
    }
}

TEST(Placement, CreateSizesToTheSkinAndCentresOnTheWorkArea) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    TestDialog centred;
    centred.Create();
    EXPECT_EQ(centred.geometry(),
              QRect(CentredOrigin(work, {40, 30}, kCaptionFrameAllowance), QSize(40, 30)));

    // With centring off, the position set before Create() stays, while the size still comes from
    // the skin.
    TestDialog placed;
    placed.SetCenterAligned(false);
    placed.move(17, 19);
    placed.Create();
    EXPECT_EQ(placed.geometry(), QRect(17, 19, 40, 30));
    EXPECT_FALSE(placed.Create());  // once only
}

TEST(Placement, DraggingTheSkinBetweenElementsMovesBothWindows) {
    struct Case {
        const char* name;
        QPoint press;
        bool draggable;
        bool moves;
    };
    const Case cases[] = {
        {"skin", {18, 20}, true, true},
        {"element", {6, 6}, true, false},
        {"skin of a fixed dialog", {18, 20}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        // The state images are 8 x 6, so the button covers x 4 to 11 and y 4 to 9: (6, 6) hits it
        // and (18, 20) hits bare skin.
        dialog.AddButton({4, 4});
        dialog.SetDraggable(c.draggable);
        dialog.SetCenterAligned(false);
        dialog.move(50, 60);
        dialog.Create();
        ASSERT_TRUE(ShowAndExpose(dialog));
        QWindow* window = dialog.windowHandle();
        // No window manager here: the dialog follows the mouse itself.
        QTest::mousePress(window, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(window, c.press + QPoint(15, 7));
        // Once the dialog has moved by (15, 7), the resting mouse is over the press point again in
        // window coordinates, so the release adds no movement.
        QTest::mouseRelease(window, Qt::LeftButton, {}, c.press);
        const QPoint expected = c.moves ? QPoint(65, 67) : QPoint(50, 60);
        EXPECT_EQ(dialog.pos(), expected);
        EXPECT_EQ(dialog.Companion()->pos(), expected);
    }
}

}  // namespace
