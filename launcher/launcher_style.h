// The launcher's look for its own menus and dialogs: light gold text on the skin's dark blue,
// with the panel's gold borders.
#pragma once

namespace style {
inline constexpr const char* kFontFamily = "DejaVu Sans";  // every Vietnamese letter
inline constexpr int kFontPixels = 12;

inline constexpr const char* kMenu =
    "QMenu { background: #1B2030; color: #E8DCC0; border: 1px solid #8A7444; padding: 3px; }"
    "QMenu::item { padding: 4px 18px 4px 14px; border-radius: 3px; }"
    "QMenu::item:selected { background: #CFBE8B; color: #04080E; }"
    "QMenu::item:disabled { color: #7A7468; }"
    "QMenu::separator { height: 1px; background: #8A7444; margin: 3px 6px; }";

inline constexpr const char* kDialog =
    "QDialog { background: #1B2030; }"
    "QLabel { color: #E8DCC0; background: transparent; }"
    "QLabel#hint { color: #B8AC90; }"
    "QLineEdit, QSpinBox { background: #04080E; color: #E8DCC0; border: 1px solid #8A7444;"
    "  border-radius: 3px; padding: 3px 5px; selection-background-color: #CFBE8B;"
    "  selection-color: #04080E; }"
    "QLineEdit:focus, QSpinBox:focus { border-color: #FFE6A0; }"
    "QPushButton { background: #2A3148; color: #E8DCC0; border: 1px solid #8A7444;"
    "  border-radius: 3px; padding: 4px 14px; min-width: 64px; }"
    "QPushButton:hover, QPushButton:focus { border-color: #FFE6A0; }"
    "QPushButton:default { background: #3A4262; }"
    "QPushButton:pressed { background: #CFBE8B; color: #04080E; }";
}  // namespace style
