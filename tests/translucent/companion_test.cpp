// The companion dialog: created with the owner, kept at its place and size, see-through except on
// its controls, and closing both on Enter or Escape.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "test_scene.h"

namespace {

TEST(Companion, IsSetUpBeforeTheElementsAndShownWithItsOwner) {
    TestDialog dialog;
    dialog.Create();
    // The log holds the set-up steps in the order Create() ran them. The companion comes first, so
    // it already exists when the elements are set up.
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"companion", "children"}));
    TestCompanion* companion = dialog.Companion();
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->parentWidget(), &dialog);
    EXPECT_TRUE(companion->isWindow());
    EXPECT_EQ(companion->geometry(), dialog.geometry());
    // Create() leaves it hidden; it appears only when the owner is shown.
    EXPECT_FALSE(companion->isVisible());

    ASSERT_TRUE(ShowAndExpose(dialog));
    EXPECT_TRUE(companion->isVisible());
    EXPECT_EQ(companion->geometry(), dialog.geometry());
    dialog.hide();
    EXPECT_FALSE(companion->isVisible());
}

TEST(Companion, FollowsMoveResizeMinimiseAndRestore) {
    TestDialog dialog;
    dialog.Create();
    ASSERT_TRUE(ShowAndExpose(dialog));
    TestCompanion* companion = dialog.Companion();

    dialog.move(123, 45);
    // 40 x 30 is the skin's size, which the dialog took in Create(); the move must not alter it.
    EXPECT_EQ(companion->geometry(), QRect(123, 45, 40, 30));
    dialog.resize(60, 50);
    EXPECT_EQ(companion->geometry(), QRect(123, 45, 60, 50));

    dialog.showMinimized();
    EXPECT_TRUE(companion->isMinimized());
    dialog.showNormal();
    EXPECT_FALSE(companion->isMinimized());
    EXPECT_TRUE(companion->isVisible());
    EXPECT_EQ(companion->geometry(), dialog.geometry());
}

TEST(Companion, NoneWhenTheSubclassSuppliesNone) {
    // With false the dialog supplies no companion, so showing and moving it must work without one,
    // and the log has no "companion" entry.
    TestDialog dialog(img::kSkin, false);
    dialog.Create();
    ASSERT_TRUE(ShowAndExpose(dialog));
    dialog.move(10, 10);
    EXPECT_EQ(dialog.StandardDialog(), nullptr);
    EXPECT_EQ(dialog.log, std::vector<std::string>{"children"});
}

TEST(Companion, EnterAndEscapeCloseBothDialogs) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        TestDialog dialog;
        dialog.Create();
        ASSERT_TRUE(ShowAndExpose(dialog));
        TestCompanion* companion = dialog.Companion();
        // -1 is neither Rejected (0) nor Accepted (1), so a companion that never finishes fails
        // the check below.
        int companionResult = -1;
        QObject::connect(companion, &QDialog::finished,
                         [&](int result) { companionResult = result; });
        // Qt::Key_Enter is the key on the number pad, and such presses carry KeypadModifier;
        // Return and Escape carry none.
        QTest::keyClick(companion, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(companion->isVisible());
        // The owner ends as Rejected whichever key was used. Only the companion's own result tells
        // Enter from Escape.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(companionResult, key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
    }
}

TEST(Companion, EnterOnADefaultButtonClicksItAndClosesNothing) {
    TestDialog dialog;
    dialog.Create();
    ASSERT_TRUE(ShowAndExpose(dialog));
    TestCompanion* companion = dialog.Companion();
    // A default button takes Return for itself in a QDialog, so the key must reach the button and
    // not go on to close the two windows.
    companion->button->setDefault(true);
    int clicks = 0;
    QObject::connect(companion->button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(companion, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(companion->isVisible());
}

TEST(Companion, TakesTheMouseOnlyOnItsVisibleControls) {
    TestDialog dialog;
    dialog.Create();
    ASSERT_TRUE(ShowAndExpose(dialog));
    TestCompanion* companion = dialog.Companion();
    // Pending events run before the mask is read, so that an update queued by a show, hide or move
    // has taken effect.
    const auto settled = [&] {
        QApplication::processEvents();
        return companion->mask();
    };
    EXPECT_PRED_FORMAT2(SamePixels, settled(),
                        QRegion(companion->label->geometry()) + companion->button->geometry());

    companion->button->hide();
    EXPECT_PRED_FORMAT2(SamePixels, settled(), QRegion(companion->label->geometry()));
    companion->label->move(10, 20);
    EXPECT_PRED_FORMAT2(SamePixels, settled(), QRegion(10, 20, 12, 5));
    // A control added after set-up must be noticed too. The companion is its parent and deletes
    // it.
    auto* late = new QLabel(QStringLiteral("late"), companion);
    late->setGeometry(30, 2, 6, 6);
    late->show();
    EXPECT_PRED_FORMAT2(SamePixels, settled(), QRegion(10, 20, 12, 5) + QRect(30, 2, 6, 6));

    // Nothing visible: nothing of the window takes the mouse (an empty mask would mean all of it).
    companion->label->hide();
    late->hide();
    // The mask must therefore be non-empty and yet lie wholly outside the window's rectangle.
    const QRegion none = settled();
    EXPECT_FALSE(none.isEmpty());
    EXPECT_FALSE(none.intersects(companion->rect()));
}

TEST(Companion, ControlsAreFoundByIdInTheirOwnDialog) {
    TestDialog dialog;
    ProbeButton* play = dialog.AddButton({4, 4});
    // Ids are looked up per dialog: 1002 is found in the owner only, 1008 and 1100 in the
    // companion only.
    SetControlId(play, 1002);
    dialog.Create();
    TestCompanion* companion = dialog.Companion();
    EXPECT_EQ(companion->GetDlgItem(1008), companion->label);
    EXPECT_EQ(companion->GetDlgItem(1100), companion->button);
    EXPECT_EQ(companion->GetDlgItem(1002), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(1002), play);
    EXPECT_EQ(dialog.GetDlgItem(1008), nullptr);  // the companion's, not the dialog's
    EXPECT_EQ(ControlId(companion->label), 1008);
    // Looking for 0 must not return a control that was never given an id.
    EXPECT_EQ(FindControl(companion, 0), nullptr);  // no id is not id 0
}

}  // namespace
