// Which state image a button shows, and when it asks its dialog for a render pass.

#include <gtest/gtest.h>

#include <QFont>

#include "test_scene.h"
#include "translucent_progress_bar.h"

namespace {

// From kNormal on, the values are the positions in the five-entry id arrays handed to a button.
// kNone is what CurrentSlot() reports when there is no normal image to fall back on.
enum Slot { kNone = -1, kNormal, kDisabled, kHover, kPressed, kChecked };

TEST(ButtonState, ImagePrecedence) {
    // The four flags are put on a fresh button and `slot` is the winner expected among them.
    // Pressed counts only together with hover, hover outranks disabled, and disabled outranks
    // checked.
    struct Case {
        const char* name;
        const int* ids;
        bool hover, pressed, disabled, checked;
        int slot;
    };
    // An id of 0 leaves a slot empty. Here it is index 3, so a hovered press has no image of its
    // own and must fall back to index 0, not to the hover image that is present at index 2.
    const int noPressed[5] = {img::kRed, img::kNavy, img::kGreen, 0, img::kYellow};
    const int normalOnly[5] = {img::kRed, 0, 0, 0, 0};
    const Case cases[] = {
        {"idle", kAllStates, false, false, false, false, kNormal},
        {"hover", kAllStates, true, false, false, false, kHover},
        {"pressed while hovering", kAllStates, true, true, false, false, kPressed},
        {"pressed after hover ended", kAllStates, false, true, false, false, kNormal},
        {"disabled", kAllStates, false, false, true, false, kDisabled},
        {"hover outranks disabled", kAllStates, true, false, true, false, kHover},
        {"checked", kAllStates, false, false, false, true, kChecked},
        {"hover outranks checked", kAllStates, true, false, false, true, kHover},
        {"disabled outranks checked", kAllStates, false, false, true, true, kDisabled},
        {"pressed but not hovering while disabled", kAllStates, false, true, true, false,
         kDisabled},
        {"empty pressed slot falls back to normal", noPressed, true, true, false, false, kNormal},
        {"empty disabled slot falls back to normal", normalOnly, false, false, true, false,
         kNormal},
        {"empty checked slot falls back to normal", normalOnly, false, false, false, true, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        ProbeButton* button = dialog.AddButton({4, 4}, c.ids);
        dialog.Create();
        // Hover is set before the button is disabled, the order in which a pointer already resting
        // on it would bring the two about.
        button->SetHover(c.hover);
        button->SetPressed(c.pressed);
        button->setEnabled(!c.disabled);
        button->SetChecked(c.checked);
        EXPECT_EQ(button->CurrentSlot(), c.slot);
    }
}

TEST(ButtonState, RenderRequestsOnlyWhenTheShownImageChanges) {
    // Red stands in both slot 0 and slot 1: going from one to the other still costs a pass,
    // because the slot number is compared and not the picture. Slot 4 is empty, so checking the
    // button stays on kNormal and costs none.
    const int sameNormalAndDisabled[5] = {img::kRed, img::kRed, img::kGreen, img::kBlue, 0};
    struct Case {
        const char* name;
        const int* ids;
        // `before` brings the button to its starting state and its passes are not counted; only
        // those caused by `action` are.
        std::function<void(ProbeButton&)> before, action;
        int passes;
        int slot;
    };
    const auto nothing = [](ProbeButton&) {};
    const Case cases[] = {
        {"unchanged check state", kAllStates, nothing, [](ProbeButton& b) { b.SetChecked(false); },
         0, kNormal},
        {"checked", kAllStates, nothing, [](ProbeButton& b) { b.SetChecked(true); }, 1, kChecked},
        {"checked with no checked image", sameNormalAndDisabled, nothing,
         [](ProbeButton& b) { b.SetChecked(true); }, 0, kNormal},
        {"disabled showing the same picture from its own slot", sameNormalAndDisabled, nothing,
         [](ProbeButton& b) { b.setEnabled(false); }, 1, kDisabled},
        {"enabled again", kAllStates, [](ProbeButton& b) { b.setEnabled(false); },
         [](ProbeButton& b) { b.setEnabled(true); }, 1, kNormal},
        {"disabled while hovering", kAllStates, [](ProbeButton& b) { b.SetHover(true); },
         [](ProbeButton& b) { b.setEnabled(false); }, 0, kHover},
        {"hover ends while disabled", kAllStates,
         [](ProbeButton& b) {
             // The order matters: with hover on first, disabling leaves kHover showing. When the
             // action then ends the hover, the slot drops to kDisabled, which is the one pass
             // expected.
             b.SetHover(true);
             b.setEnabled(false);
         },
         [](ProbeButton& b) { b.SetHover(false); }, 1, kDisabled},
        {"press while hovering", kAllStates, [](ProbeButton& b) { b.SetHover(true); },
         [](ProbeButton& b) { b.SetPressed(true); }, 1, kPressed},
        {"caption through setText", kAllStates, nothing,
         [](ProbeButton& b) { b.setText(QStringLiteral("Exit")); }, 0, kNormal},
        {"caption through SetCaption", kAllStates, nothing,
         [](ProbeButton& b) { b.SetCaption(QStringLiteral("Exit")); }, 1, kNormal},
        {"same caption through SetCaption", kAllStates,
         [](ProbeButton& b) { b.setText(QStringLiteral("Exit")); },
         [](ProbeButton& b) { b.SetCaption(QStringLiteral("Exit")); }, 0, kNormal},
        {"caption style", kAllStates, nothing,
         [](ProbeButton& b) {
             // None of the three style setters may ask for a pass; unlike SetCaption, they leave
             // that to the caller.
             b.SetTextColor(Qt::red);
             b.SetFont(QFont(QStringLiteral("Liberation Serif")));
             b.SetTextAlign(Qt::AlignLeft);
         },
         0, kNormal},
        {"hidden", kAllStates, nothing, [](ProbeButton& b) { b.hide(); }, 1, kNormal},
        {"hidden again", kAllStates, [](ProbeButton& b) { b.hide(); },
         [](ProbeButton& b) { b.hide(); }, 0, kNormal},
        {"shown again", kAllStates, [](ProbeButton& b) { b.hide(); },
         [](ProbeButton& b) { b.show(); }, 1, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        ProbeButton* button = dialog.AddButton({4, 4}, c.ids);
        dialog.Create();
        c.before(*button);
        // Taken after `before` has run, since Create() and the preparation may have rendered
        // already. For "shown again" the hide() has made its pass by now, and only the one from
        // show() is left to count.
        const int before = dialog.RenderPassCount();
        c.action(*button);
        EXPECT_EQ(dialog.RenderPassCount() - before, c.passes);
        EXPECT_EQ(button->CurrentSlot(), c.slot);
    }
}

TEST(ButtonState, LoadingSizesTheButtonToTheNormalImageAndRendersNothing) {
    TestDialog dialog;
    dialog.Create();
    // Declared after the dialog, so it is destroyed first. The other way round, the parent would
    // try to delete a child that lives on the stack.
    ProbeButton button(&dialog);
    // Deliberately not the image's size: loading must keep the position (3, 4) and replace 50 x 50
    // with the 30 x 8 of the normal image.
    button.setGeometry(3, 4, 50, 50);
    dialog.AddChildElement(&button);
    const int passes = dialog.RenderPassCount();
    const int fill[5] = {img::kTrack, 0, 0, 0, 0};
    ASSERT_TRUE(button.LoadStateImages(fill, "PNG"));
    EXPECT_EQ(button.geometry(), QRect(3, 4, 30, 8));
    EXPECT_EQ(button.CurrentSlot(), kNormal);
    EXPECT_EQ(dialog.RenderPassCount(), passes);

    // Two ways to have no normal image: an id that does not load, and an id of 0. The navy image
    // in slot 1 does not rescue either, so the load fails and no slot is shown, even while the
    // button is disabled.
    const int missingNormal[5] = {img::kMissing, img::kNavy, 0, 0, 0};
    const int noNormal[5] = {0, img::kNavy, 0, 0, 0};
    for (const auto* ids : {missingNormal, noNormal}) {
        EXPECT_FALSE(button.LoadStateImages(ids, "PNG"));
        EXPECT_EQ(button.CurrentSlot(), kNone);
        // A failed load leaves the size from the last good one.
        EXPECT_EQ(button.size(), QSize(30, 8));
        button.setEnabled(false);  // nothing to show in any state
        button.setEnabled(true);
        EXPECT_EQ(button.CurrentSlot(), kNone);
    }
    // Covers the loop as well: with kNone before and after, neither the failed loads nor the
    // enabling and disabling asked for a pass.
    EXPECT_EQ(dialog.RenderPassCount(), passes);
}

TEST(ButtonState, TheBaseElementAsksForAPassEveryTime) {
    TestDialog dialog;
    CTranslucentProgressBar bar(&dialog);
    dialog.AddChildElement(&bar);
    dialog.Create();
    const int passes = dialog.RenderPassCount();
    // The button's comparison of slots is its own refinement. An element without it asks each
    // time, so two calls with an unchanged position and one setEnabled make 2 + 1 = 3 passes.
    bar.SetPos(0);  // unchanged
    bar.SetPos(0);
    bar.setEnabled(false);
    EXPECT_EQ(dialog.RenderPassCount() - passes, 3);
}

TEST(BatchUpdate, RequestsWaitForTheEndOfTheBatchWhichRendersOnce) {
    TestDialog dialog;
    ProbeButton* button = dialog.AddButton({4, 4});
    dialog.Create();
    const int start = dialog.RenderPassCount();

    dialog.BeginBatchUpdate();
    // Each line changes the slot, from kNormal to kChecked, kDisabled and then kHover, and would
    // cost a pass of its own outside a batch. Inside one, the three become a single pass showing
    // the last state, green.
    button->SetChecked(true);
    button->setEnabled(false);
    button->SetHover(true);
    EXPECT_EQ(dialog.RenderPassCount(), start);
    EXPECT_EQ(dialog.ComposedImage().pixel(4, 4), kRed);  // still the picture of before
    dialog.EndBatchUpdate();
    EXPECT_EQ(dialog.RenderPassCount(), start + 1);
    EXPECT_EQ(dialog.ComposedImage().pixel(4, 4), kGreen);
    dialog.EndBatchUpdate();  // no batch open: nothing
    EXPECT_EQ(dialog.RenderPassCount(), start + 1);

    // Beginning an open batch closes it first; the new one is open.
    dialog.BeginBatchUpdate();
    // Nothing changed in the batch closed here, yet the count rises from start + 1 to start + 2:
    // the pass comes from closing an open batch, not from a waiting request.
    dialog.BeginBatchUpdate();
    EXPECT_EQ(dialog.RenderPassCount(), start + 2);
    // Changes the slot from kHover to kDisabled. That the count stays put proves the second batch
    // is open.
    button->SetHover(false);
    EXPECT_EQ(dialog.RenderPassCount(), start + 2);
    dialog.EndBatchUpdate();
    EXPECT_EQ(dialog.RenderPassCount(), start + 3);
}

}  // namespace
