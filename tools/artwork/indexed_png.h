// Palette images with transparency: up to 256 colours, each with its own
// alpha, so the PNG is written as a colour map with a transparency chunk.
#pragma once

#include <QImage>

namespace zorv::art {

// Reduces an ARGB image to at most 256 colours (alpha included) and answers
// it as Format_Indexed8. Fully transparent and fully opaque pixels keep their
// exact alpha.
QImage toIndexedWithAlpha(const QImage& image);

}  // namespace zorv::art
