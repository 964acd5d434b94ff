/*
 * Turns a picture into rectangles of visible pixels by scanning it once from top to bottom.
 * CollectRuns lists the visible stretches of a row, and VisibleBands grows a band for as long as
 * the next row has the same list, writing out its rectangles when the list changes.
 */
#include "alpha_bands.h"

#include <utility>

namespace {

using Run = std::pair<int, int>;  // [first, last + 1) of a row

bool Visible(std::uint32_t pixel, std::uint8_t threshold) {
    // The comparison is strict: a pixel at the threshold is not visible, and threshold 255 leaves
    // nothing.
    return (pixel >> 24) > threshold;
}

void CollectRuns(const std::uint32_t* line, int width, std::uint8_t threshold,
                 std::vector<Run>& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && !Visible(line[x], threshold)) ++x;
        if (x == width) break;
        const int start = x;
        while (x < width && Visible(line[x], threshold)) ++x;
        runs.emplace_back(start, x);
    }
}

}  // namespace

std::vector<PixelRect> VisibleBands(const std::uint32_t* pixels, int width, int height,
                                    std::ptrdiff_t stride, std::uint8_t threshold) {
    std::vector<PixelRect> rects;
    if (!pixels || width <= 0 || height <= 0) return rects;
    std::vector<Run> band;  // the runs of the band being grown
    std::vector<Run> runs;
    int bandTop = 0;
    const auto closeBand = [&](int bandBottom) {
        // A band of transparent rows has no runs and adds nothing, as does the first call at y =
        // 0.
        for (const auto& [first, end] : band)
            rects.push_back({first, bandTop, end - first, bandBottom - bandTop});
    };
    for (int y = 0; y < height; ++y) {
        CollectRuns(pixels + y * stride, width, threshold, runs);
        // If rows 0 and 1 both hold the run [2, 5) and row 2 is empty, row 2 closes the band as
        // {2, 0, 3, 2}.
        if (y == 0 || runs != band) {
            closeBand(y);
            // The old runs left in runs by the swap are cleared by the next CollectRuns, which
            // reuses their storage.
            band.swap(runs);
            bandTop = y;
        }
    }
    // The last band has no differing row after it to close it.
    closeBand(height);
    return rects;
}
