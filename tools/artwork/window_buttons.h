// The Close (134 normal, 135 hover, 142 pressed) and Minimise (140 normal,
// 141 hover, 143 pressed) buttons: round gold-set studs marked with an X and
// a dash.
#pragma once

#include <QImage>

#include "button_state.h"

namespace zorv::art {

QImage drawCloseButton(ButtonState state);
QImage drawMinimiseButton(ButtonState state);

}  // namespace zorv::art
