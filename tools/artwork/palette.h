// The launcher's colours: night-blue stone, dark wells, antique gold and a
// cold arcane teal for glows.
#pragma once

#include <QColor>

namespace zorv::art::colours {

// Stone of the frame.
inline const QColor kStoneLight{38, 50, 78};
inline const QColor kStoneMid{24, 33, 55};
inline const QColor kStoneDark{13, 18, 32};

// Recessed wells behind the panel's controls.
inline const QColor kWellTop{7, 10, 19};
inline const QColor kWellBottom{11, 16, 29};
inline const QColor kWellEdge{95, 78, 44};

// Antique gold, from shadow to highlight.
inline const QColor kGoldShadow{74, 47, 16};
inline const QColor kGoldDeep{138, 96, 38};
inline const QColor kGold{207, 165, 86};
inline const QColor kGoldBright{246, 221, 150};
inline const QColor kGoldHighlight{255, 246, 214};

// Arcane glow.
inline const QColor kTeal{64, 196, 214};
inline const QColor kTealDeep{14, 74, 98};

// The banner under the logo.
inline const QColor kBannerRed{120, 22, 28};
inline const QColor kBannerRedDark{58, 9, 14};

// Light text on dark wells (for reference in the preview).
inline const QColor kParchment{232, 220, 192};

}  // namespace zorv::art::colours
