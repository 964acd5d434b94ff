// The composed picture a render pass builds, and the click-through mask made from it.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>

#include "alpha_region.h"
#include "test_scene.h"

namespace {

TEST(Composition, SkinWithTransparentCornersIsTheFirstPicture) {
    TestDialog dialog;
    dialog.resize(300, 200);  // whatever size the window had, it takes the skin's
    dialog.Create();
    EXPECT_EQ(dialog.RenderPassCount(), 1);
    EXPECT_EQ(dialog.size(), QSize(40, 30));
    const QImage& picture = dialog.ComposedImage();
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(picture.size(), QSize(40, 30));
    // Comparing the whole value with 0 demands that the colour channels be zero too, as
    // premultiplied pixels with alpha 0 must be.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(2, 2), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29)})
        EXPECT_EQ(picture.pixel(corner), 0x00000000u) << corner.x() << "," << corner.y();
    EXPECT_EQ(picture.pixel(20, 15), kGrey);
    // The soft edge keeps its exact alpha through the composition, neither rounded away nor made
    // opaque.
    EXPECT_EQ(qAlpha(picture.pixel(0, 15)), 1);
    EXPECT_EQ(qAlpha(picture.pixel(39, 15)), 127);
}

TEST(Composition, ElementsDrawInRegistrationOrderOverTheSkin) {
    // Two 8 x 6 buttons overlapping in (8..11, 6..9): red at (4, 4), blue at (8, 6).
    const int blue[5] = {img::kBlue, 0, 0, 0, 0};
    // Red covers x 4..11 and y 4..9, blue x 8..15 and y 6..11. The pixel (9, 7) lies in both and
    // so shows whichever was registered last, while (4, 4) and (15, 11) belong to one button
    // alone. (3, 4) and (16, 11) lie just outside.
    for (const bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst ? "red registered first" : "blue registered first");
        TestDialog dialog;
        // Registers the buttons from within Create(), at the children step, where the other tests
        // add them beforehand.
        dialog.initChildren = [&] {
            if (redFirst) dialog.AddButton({4, 4});
            dialog.AddButton({8, 6}, blue);
            if (!redFirst) dialog.AddButton({4, 4});
        };
        dialog.Create();
        const QImage& picture = dialog.ComposedImage();
        EXPECT_EQ(picture.pixel(9, 7), redFirst ? kBlue : kRed);
        EXPECT_EQ(picture.pixel(4, 4), kRed);
        EXPECT_EQ(picture.pixel(15, 11), kBlue);
        EXPECT_EQ(picture.pixel(3, 4), kGrey);
        EXPECT_EQ(picture.pixel(16, 11), kGrey);
    }
}

TEST(Composition, AnInvisibleElementLeavesTheSkinInItsPlace) {
    const int blue[5] = {img::kBlue, 0, 0, 0, 0};
    TestDialog dialog;
    dialog.AddButton({4, 4});
    ProbeButton* top = dialog.AddButton({8, 6}, blue);
    dialog.Create();
    top->hide();
    // One pass from Create() and one from hide().
    EXPECT_EQ(dialog.RenderPassCount(), 2);
    EXPECT_EQ(dialog.ComposedImage().pixel(9, 7), kRed);
    EXPECT_EQ(dialog.ComposedImage().pixel(15, 11), kGrey);
    top->show();
    EXPECT_EQ(dialog.ComposedImage().pixel(9, 7), kBlue);
}

TEST(Composition, RemovedAndDestroyedElementsAreNoLongerDrawn) {
    TestDialog dialog;
    ProbeButton* first = dialog.AddButton({4, 4});
    ProbeButton* second = dialog.AddButton({20, 4});
    dialog.Create();
    dialog.RemoveChildElement(first);
    dialog.RemoveChildElement(first);  // not listed any more: nothing happens
    EXPECT_EQ(first->RenderListener(), nullptr);
    // Deleted while still registered: its destruction must take it off the dialog's list, or the
    // pass below would draw a dangling pointer.
    delete second;
    dialog.UpdateView();
    EXPECT_EQ(dialog.ComposedImage().pixel(4, 4), kGrey);
    EXPECT_EQ(dialog.ComposedImage().pixel(20, 4), kGrey);
    first->SetChecked(true);  // unregistered: asks nobody
    // Create() made the first pass and UpdateView() the second; the removals, the deletion and the
    // check mark made none.
    EXPECT_EQ(dialog.RenderPassCount(), 2);
}

TEST(Composition, CaptionShowsAtTheNextPassInsideTheElementOnly) {
    const int track[5] = {img::kTrack, 0, 0, 0, 0};  // 30 x 8 blue
    TestDialog dialog;
    ProbeButton* button = dialog.AddButton({5, 11}, track);
    dialog.Create();
    // ComposedImage() returns a reference, so a copy is needed to keep the old picture for
    // comparison after the next pass.
    const QImage before = dialog.ComposedImage().copy();

    button->setText(QStringLiteral("WWW"));
    EXPECT_EQ(dialog.ComposedImage(), before);
    dialog.UpdateView();
    const QImage& after = dialog.ComposedImage();
    int dark = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const QRgb pixel = after.pixel(x, y);
            // The button covers x 5..34 and y 11..18. Outside it each pixel must equal the earlier
            // picture; inside, a pixel counts as caption only if all three channels are dark,
            // which leaves out the blue track.
            if (!QRect(5, 11, 30, 8).contains(x, y))
                ASSERT_EQ(pixel, before.pixel(x, y)) << "outside the element at " << x << "," << y;
            else if (qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                ++dark;
        }
    }
    EXPECT_GT(dark, 10) << "black caption pixels";

    const QFont& font = button->Caption().Font();
    EXPECT_EQ(font.pointSizeF(), 12.0);
    // QFontInfo names the font actually matched, not the one asked for, so on a system without
    // Arial its substitute is accepted.
    const QString family = QFontInfo(font).family();
    EXPECT_TRUE(family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans"))
        << family.toStdString();
}

// Paints the whole picture red, whatever its own rectangle.
class SprawlingElement : public CTranslucentWnd {
public:
    using CTranslucentWnd::CTranslucentWnd;
    // Fills far beyond any size used here, so only a clip set by the caller can hold it back.
    void Render(QPainter& painter) override { painter.fillRect(-100, -100, 1000, 1000, Qt::red); }
};

TEST(Composition, AnElementDrawsOnlyInsideItsOwnRectangle) {
    // The click-through mask is kept from the skin alone while elements lie on opaque skin; that
    // holds only if no element draws outside its rectangle.
    TestDialog dialog;
    // On the stack and declared after its parent, so it is destroyed before the dialog.
    SprawlingElement element(&dialog);
    element.setGeometry(10, 10, 5, 4);
    dialog.AddChildElement(&element);
    dialog.Create();
    const QImage& picture = dialog.ComposedImage();
    EXPECT_EQ(picture.pixel(10, 10), kRed);
    // With its corner at (10, 10) and a size of 5 x 4, the last pixel inside is (14, 13); (15, 13)
    // and (9, 10) are the first ones outside.
    EXPECT_EQ(picture.pixel(14, 13), kRed);
    EXPECT_EQ(picture.pixel(15, 13), kGrey);
    EXPECT_EQ(picture.pixel(9, 10), kGrey);
    EXPECT_EQ(picture.pixel(0, 0), 0x00000000u);
}

TEST(Composition, MaskCoversEveryPixelWithAlphaFromOneUp) {
    TestDialog dialog;
    // An 8 x 6 button at (-4, -3) reaches x 3 and y 2, so only 4 x 3 pixels of it lie in the
    // window, (1, 1) among them.
    ProbeButton* overCorner = dialog.AddButton({-4, -3});  // partly over the transparent corner
    // Hidden before Create(), so the first mask comes from the skin alone and (1, 1) is left out.
    overCorner->hide();
    dialog.Create();
    EXPECT_PRED_FORMAT2(SamePixels, dialog.mask(),
                        CreateRegionFromBitmap(dialog.ComposedImage(), 0));
    EXPECT_TRUE(dialog.mask().contains(QPoint(0, 15)));  // alpha 1 stays clickable
    EXPECT_FALSE(dialog.mask().contains(QPoint(1, 1)));

    overCorner->show();  // now the corner shows the element and takes the mouse
    EXPECT_EQ(dialog.ComposedImage().pixel(1, 1), kRed);
    EXPECT_PRED_FORMAT2(SamePixels, dialog.mask(),
                        CreateRegionFromBitmap(dialog.ComposedImage(), 0));
    EXPECT_TRUE(dialog.mask().contains(QPoint(1, 1)));

    overCorner->hide();
    // The mask must shrink again as well, or the corner would go on taking clicks with nothing
    // drawn there.
    EXPECT_FALSE(dialog.mask().contains(QPoint(1, 1)));
}

TEST(Composition, AMissingSkinGivesNoPictureAndNoFailure) {
    TestDialog dialog(img::kMissing);
    dialog.AddButton({4, 4});
    dialog.Create();
    EXPECT_TRUE(dialog.ComposedImage().isNull());
    // The pass is still counted although it leaves a null picture, and the registered button is
    // not drawn on its own.
    EXPECT_EQ(dialog.RenderPassCount(), 1);
}

}  // namespace
