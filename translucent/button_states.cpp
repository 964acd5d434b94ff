/*
 * Picks a slot from the state flags alone, and only then checks whether that slot holds an image.
 */
#include "button_states.h"

namespace button_states {

int ChooseSlot(const std::array<bool, kSlotCount>& present, bool hover, bool pressed, bool disabled,
               bool checked) {
    int slot = kNormal;
    if (hover)
        slot = pressed ? kPressed : kHover;
    else if (disabled)
        slot = kDisabled;
    else if (checked)
        slot = kChecked;
    // For kNormal this changes nothing, leaving the next line to decide between it and -1.
    if (!present[slot]) slot = kNormal;
    return present[slot] ? slot : -1;
}

}  // namespace button_states
