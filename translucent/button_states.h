#pragma once

#include <array>

// What an image button shows, whatever draws it.
namespace button_states {

// Image slots, in the order a button takes their ids.
enum Slot { kNormal = 0, kDisabled, kHover, kPressed, kChecked, kSlotCount };

// A push button leaves the check state cleared on every click; the other kinds flip it.
enum class Kind { PushButton, CheckBox, RadioButton };

// The slot shown for a state, given which slots hold an image: hover outranks disabled and
// checked, a press shows only while hovering, and an empty slot falls back to the normal image
// (-1 when that is empty too).
int ChooseSlot(const std::array<bool, kSlotCount>& present, bool hover, bool pressed, bool disabled,
               bool checked);

// The check state after a release inside the button.
inline bool CheckedAfterClick(Kind kind, bool checked) {
    return kind == Kind::PushButton ? false : !checked;
}

}  // namespace button_states
