// The Play button (PNG 136 disabled, 137 pressed, 138 normal, 139 hover). The
// button has no caption of its own, so the image carries the word PLAY.
#pragma once

#include <QImage>

#include "button_state.h"

namespace zorv::art {

QImage drawPlayButton(ButtonState state);

}  // namespace zorv::art
