/*
 * Stores integer identifiers on widgets as a dynamic property and finds widgets by them, trying
 * the root before its descendants.
 */
#include "control_id.h"

#include <QVariant>
#include <QWidget>

namespace {

bool HasControlId(const QWidget* widget, int id) {
    const QVariant value = widget->property(kControlIdProperty);
    // An unset property converts to 0, so without isValid a search for 0 would match a widget that
    // has no identifier.
    return value.isValid() && value.toInt() == id;
}

}  // namespace

void SetControlId(QWidget* control, int id) {
    control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control) {
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* FindControl(QWidget* root, int id) {
    if (!root) return nullptr;
    if (HasControlId(root, id)) return root;
    const QWidget* window = root->window();
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->window() == window && HasControlId(widget, id)) return widget;
    }
    return nullptr;
}
