// The launcher's main window skin (PNG 131).
#pragma once

#include <QImage>

namespace zorv::art {

QImage drawSkin();

// Share of the image's pixels whose alpha is exactly 0.
double transparentFraction(const QImage& image);

}  // namespace zorv::art
