// A button driven by the mouse and keyboard, through the window as the user would.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "test_scene.h"

namespace {

enum Slot { kNormal = 0, kDisabled, kHover, kPressed, kChecked };

// A shown 40 x 30 dialog with one 8 x 6 button at (4, 4).
struct Scene {
    Scene() {
        button = dialog.AddButton({4, 4});
        dialog.SetCenterAligned(false);
        dialog.Create();
        shown = ShowAndExpose(dialog);
        window = dialog.windowHandle();
        QTest::mouseMove(window, kSkin);
    }
    static constexpr QPoint kOnButton{7, 6};
    static constexpr QPoint kSkin{30, 25};

    TestDialog dialog;
    ProbeButton* button = nullptr;
    QWindow* window = nullptr;
    bool shown = false;
};

TEST(ButtonInput, HoverPressAndReleaseInsideClickOnce) {
    Scene scene;
    ASSERT_TRUE(scene.shown);
    QSignalSpy clicked(scene.button, &QAbstractButton::clicked);
    const int start = scene.dialog.RenderPassCount();

    QTest::mouseMove(scene.window, Scene::kOnButton);
    EXPECT_EQ(scene.button->CurrentSlot(), kHover);
    EXPECT_EQ(scene.dialog.ComposedImage().pixel(4, 4), kGreen);
    QTest::mousePress(scene.window, Qt::LeftButton, {}, Scene::kOnButton);
    EXPECT_EQ(scene.button->CurrentSlot(), kPressed);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseRelease(scene.window, Qt::LeftButton, {}, Scene::kOnButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(scene.button->CurrentSlot(), kHover);
    EXPECT_EQ(scene.dialog.RenderPassCount() - start, 3);

    QTest::mouseMove(scene.window, Scene::kSkin);
    EXPECT_EQ(scene.button->CurrentSlot(), kNormal);
    EXPECT_EQ(scene.dialog.pos(), QPoint(0, 0));  // a press on an element is no drag
}

TEST(ButtonInput, ReleaseOutsideIsNoClickAndEndsHover) {
    Scene scene;
    ASSERT_TRUE(scene.shown);
    QSignalSpy clicked(scene.button, &QAbstractButton::clicked);
    QTest::mouseMove(scene.window, Scene::kOnButton);
    QTest::mousePress(scene.window, Qt::LeftButton, {}, Scene::kOnButton);
    // Held and dragged off: the pressed image needs hovering; back on, it shows again.
    QTest::mouseMove(scene.window, Scene::kSkin);
    EXPECT_EQ(scene.button->CurrentSlot(), kNormal);
    QTest::mouseMove(scene.window, Scene::kOnButton);
    EXPECT_EQ(scene.button->CurrentSlot(), kPressed);
    QTest::mouseMove(scene.window, Scene::kSkin);
    QTest::mouseRelease(scene.window, Qt::LeftButton, {}, Scene::kSkin);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(scene.button->CurrentSlot(), kNormal);
}

TEST(ButtonInput, HoverStartsOnlyWhenEnabledAndOutlastsADisabling) {
    Scene scene;
    ASSERT_TRUE(scene.shown);
    QSignalSpy clicked(scene.button, &QAbstractButton::clicked);
    // Disabled while the pointer rests on it (Play starting an update): still the hover image.
    QTest::mouseMove(scene.window, Scene::kOnButton);
    scene.button->setEnabled(false);
    EXPECT_EQ(scene.button->CurrentSlot(), kHover);
    QTest::mouseMove(scene.window, Scene::kSkin);
    EXPECT_EQ(scene.button->CurrentSlot(), kDisabled);

    // Moving onto a disabled button shows the disabled image and clicks nothing.
    QTest::mouseMove(scene.window, Scene::kOnButton);
    EXPECT_EQ(scene.button->CurrentSlot(), kDisabled);
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::kOnButton);
    EXPECT_EQ(clicked.count(), 0);

    // Enabled again under the pointer: hovering.
    scene.button->setEnabled(true);
    EXPECT_EQ(scene.button->CurrentSlot(), kHover);
}

TEST(ButtonInput, DialogDestroyedUnderThePointerAsksForNoPass) {
    // Hiding the children on the way out sends the hovered button a last leave (not every
    // time, hence the rounds); a pass asked of the dying dialog would abort the program.
    for (int round = 0; round < 8; ++round) {
        auto scene = std::make_unique<Scene>();
        ASSERT_TRUE(scene->shown);
        QTest::mouseMove(scene->window, Scene::kOnButton);
        ASSERT_EQ(scene->button->CurrentSlot(), kHover);
        scene.reset();
    }
}

TEST(ButtonInput, SpaceClicksWithoutAChangeOfLook) {
    Scene scene;
    ASSERT_TRUE(scene.shown);
    QSignalSpy clicked(scene.button, &QAbstractButton::clicked);
    scene.button->setFocus();
    const int start = scene.dialog.RenderPassCount();
    QTest::keyClick(scene.button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(scene.dialog.RenderPassCount(), start);
}

TEST(ButtonInput, AClickInsideSetsTheCheckStateByKind) {
    using Kind = CTranslucentButton::Kind;
    struct Case {
        Kind kind;
        bool checkedBefore, checkedAfter;
    };
    const Case cases[] = {
        {Kind::PushButton, true, false},  {Kind::PushButton, false, false},
        {Kind::CheckBox, false, true},    {Kind::CheckBox, true, false},
        {Kind::RadioButton, false, true}, {Kind::RadioButton, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.checkedBefore);
        Scene scene;
        ASSERT_TRUE(scene.shown);
        scene.button->SetKind(c.kind);
        scene.button->SetChecked(c.checkedBefore);
        QTest::mouseMove(scene.window, Scene::kOnButton);
        QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::kOnButton);
        EXPECT_EQ(scene.button->IsChecked(), c.checkedAfter);
        QTest::mouseMove(scene.window, Scene::kSkin);
        EXPECT_EQ(scene.button->CurrentSlot(), c.checkedAfter ? kChecked : kNormal);
    }
}

}  // namespace
