#pragma once

class QWidget;

// Every control keeps its numeric identifier as the dynamic property "controlId", so that code
// written against identifiers can still find its controls.
inline constexpr const char* kControlIdProperty = "controlId";

void SetControlId(QWidget* control, int id);

// The control's identifier, or 0 when it has none.
int ControlId(const QWidget* control);

// The first widget with this identifier in root's window (root itself included); widgets that
// belong to another window, such as an owned dialog, are not searched. Null when none.
QWidget* FindControl(QWidget* root, int id);
