// Where things sit on the launcher's skin, in pixels.
//
// The launcher places its buttons and panel controls in dialog units; one
// horizontal unit is 1.5 px and one vertical unit 1.625 px. Each rectangle
// here is the dialog-unit rectangle converted and rounded half up.
#pragma once

#include <QRect>
#include <QSize>

namespace zorv::art {

inline constexpr QSize kSkinSize{1290, 682};

inline constexpr int roundHalfUp(double v) {
    return static_cast<int>(v + 0.5);
}

// A rectangle given in dialog units, converted to pixels.
inline constexpr QRect dluRect(int x, int y, int w, int h) {
    return QRect(roundHalfUp(x * 1.5), roundHalfUp(y * 1.625), roundHalfUp(w * 1.5),
                 roundHalfUp(h * 1.625));
}

// A button: its template position with the size of its normal image.
inline constexpr QRect buttonRect(int x, int y, QSize image) {
    return QRect(roundHalfUp(x * 1.5), roundHalfUp(y * 1.625), image.width(), image.height());
}

inline constexpr QSize kPlaySize{142, 52};
inline constexpr QSize kCloseSize{38, 39};
inline constexpr QSize kMinimiseSize{27, 27};

// Main window buttons.
inline constexpr QRect kPlayRect = buttonRect(321, 307, kPlaySize);         // 482,499 142x52
inline constexpr QRect kCloseRect = buttonRect(701, 36, kCloseSize);        // 1052,59 38x39
inline constexpr QRect kMinimiseRect = buttonRect(681, 44, kMinimiseSize);  // 1022,72 27x27

// Controls of the companion panel.
inline constexpr QRect kStatusRect = dluRect(433, 332, 294, 10);        // 650,540 441x16
inline constexpr QRect kProgressRect = dluRect(433, 322, 294, 8);       // 650,523 441x13
inline constexpr QRect kServerGroupRect = dluRect(320, 191, 101, 110);  // 480,310 152x179
inline constexpr QRect kFeedRect = dluRect(432, 187, 296, 129);         // 648,304 444x210
inline constexpr QRect kSliderRect = dluRect(309, 85, 419, 98);         // 464,138 629x159

inline constexpr int kRadioCount = 10;
inline constexpr int kRadioY[kRadioCount] = {202, 211, 220, 229, 238, 248, 257, 267, 276, 285};
inline constexpr QRect radioRect(int index) {
    return dluRect(324, kRadioY[index], 93, 10);
}

}  // namespace zorv::art
