// The looks a launcher button has an image for.
#pragma once

namespace zorv::art {

enum class ButtonState { Normal, Hover, Pressed, Disabled };

}  // namespace zorv::art
