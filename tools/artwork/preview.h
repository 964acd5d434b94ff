// A check picture, not a resource: the skin with its buttons in place, mock
// panel controls where the launcher puts them, and every button state and
// icon size in a strip below, all over a checkerboard.
#pragma once

#include <QImage>

namespace zorv::art {

QImage drawPreview();

}  // namespace zorv::art
