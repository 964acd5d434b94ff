// The image progress bar: range rules and the picture it draws.

#include <gtest/gtest.h>

#include <climits>

#include "test_scene.h"
#include "translucent_progress_bar.h"

namespace {

// A 20 x 4 bar at (5, 10) with the 30 x 8 blue track and the 30 x 4 red-then-yellow fill.
struct Scene {
    Scene() {
        bar = new CTranslucentProgressBar(&dialog);
        bar->setGeometry(5, 10, 20, 4);
        trackLoaded = bar->SetBackgroundImage(img::kTrack, "PNG");
        fillLoaded = bar->SetForegroundImage(img::kFill, "PNG");
        dialog.AddChildElement(bar);
        dialog.Create();
    }
    // The colour of each of the bar's columns on its top row, and the pixel below its first column.
    std::vector<QRgb> Row() const {
        std::vector<QRgb> row;
        for (int x = 5; x < 25; ++x) row.push_back(dialog.ComposedImage().pixel(x, 10));
        return row;
    }
    TestDialog dialog;
    CTranslucentProgressBar* bar = nullptr;
    bool trackLoaded = false, fillLoaded = false;
};

std::vector<QRgb> Columns(int red, int yellow, int blue) {
    std::vector<QRgb> row(red, kRed);
    row.insert(row.end(), yellow, kYellow);
    row.insert(row.end(), blue, kBlue);
    return row;
}

TEST(ProgressBar, FillWidthFollowsThePositionWithinTheRange) {
    struct Case {
        int lower, upper, pos;
        int fill;
    };
    const Case cases[] = {
        {0, 100, 0, 0},
        {0, 100, 100, 20},
        {0, 100, 50, 10},
        {-50, 50, 0, 10},
        {0, 3, 1, 6},
        {5, 5, 5, 0},  // empty range: no fill
        {INT_MIN, INT_MAX, INT_MAX, 20},
        {INT_MIN, INT_MAX, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " at " << c.pos);
        Scene scene;
        scene.bar->SetRange(c.lower, c.upper);
        ASSERT_TRUE(scene.bar->SetPos(c.pos));
        EXPECT_EQ(scene.bar->FillWidth(), c.fill);
    }
}

TEST(ProgressBar, DrawsTrackAndFillCroppedNeverScaled) {
    Scene scene;
    ASSERT_TRUE(scene.trackLoaded && scene.fillLoaded);
    const QImage& picture = scene.dialog.ComposedImage();

    EXPECT_EQ(scene.Row(), Columns(0, 0, 20));  // lower end: track only
    EXPECT_EQ(picture.pixel(5, 14), kGrey);     // the 8-pixel track is cut at the bar's 4
    EXPECT_EQ(picture.pixel(25, 10), kGrey);    // and at its 20 columns

    scene.bar->SetPos(100);
    // Columns 0-14 of the fill are red, 15-19 yellow: unscaled, its right third is cut away.
    EXPECT_EQ(scene.Row(), Columns(15, 5, 0));
    EXPECT_EQ(picture.pixel(25, 10), kGrey);

    scene.bar->SetPos(50);
    EXPECT_EQ(scene.Row(), Columns(10, 0, 10));

    scene.bar->SetRange(7, 7);  // empty range: no fill at all
    EXPECT_EQ(scene.bar->GetPos(), 7);
    EXPECT_EQ(scene.Row(), Columns(0, 0, 20));
}

TEST(ProgressBar, RangePositionAndStepRules) {
    struct Case {
        const char* name;
        std::function<bool(CTranslucentProgressBar&)> action;  // answers what the call answered
        bool answer;
        int pos;
        int passes;
    };
    const auto set = [](int pos) {
        return [pos](CTranslucentProgressBar& b) { return b.SetPos(pos); };
    };
    const auto call = [](auto f) {
        return [f](CTranslucentProgressBar& b) {
            f(b);
            return true;
        };
    };
    // Every case starts at position 50 of 0..100.
    const Case cases[] = {
        {"position just above the range", set(101), false, 50, 0},
        {"position just below the range", set(-1), false, 50, 0},
        {"upper end", set(100), true, 100, 1},
        {"same position still renders", set(50), true, 50, 1},
        {"offset of zero", call([](auto& b) { b.OffsetPos(0); }), true, 50, 0},
        {"offset past the end", call([](auto& b) { b.OffsetPos(INT_MAX); }), true, 100, 1},
        {"offset past the start", call([](auto& b) { b.OffsetPos(-51); }), true, 0, 1},
        {"step past the end", call([](auto& b) { b.SetStep(30), b.StepIt(), b.StepIt(); }), true,
         100, 2},
        {"negative step", call([](auto& b) { b.SetStep(-20), b.StepIt(); }), true, 30, 1},
        {"step of zero refused", [](auto& b) { return b.SetStep(0) || b.GetStep() != 1; }, false,
         50, 0},
        {"range shrunk below the position", call([](auto& b) { b.SetRange(20, 10); }), true, 20, 1},
        {"range moved above the position", call([](auto& b) { b.SetRange(70, 60); }), true, 60, 1},
        {"range still holding the position", call([](auto& b) { b.SetRange(60, 0); }), true, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.bar->SetPos(50);
        const int before = scene.dialog.RenderPassCount();
        EXPECT_EQ(c.action(*scene.bar), c.answer);
        EXPECT_EQ(scene.bar->GetPos(), c.pos);
        EXPECT_EQ(scene.dialog.RenderPassCount() - before, c.passes);
    }
    Scene scene;
    scene.bar->SetRange(60, 0);
    int lower = -1, upper = -1;
    scene.bar->GetRange(lower, upper);
    EXPECT_EQ(std::pair(lower, upper), std::pair(0, 60));
    EXPECT_FALSE(scene.bar->SetBackgroundImage(img::kMissing, "PNG"));
}

}  // namespace
