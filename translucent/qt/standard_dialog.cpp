/*
 * Ends a companion dialog together with its owner. OnOK, OnCancel and EndDialog each call
 * CloseOwner and then finish through QDialog. Since accept and reject are overridden to call OnOK
 * and OnCancel, Qt's own ways of ending the dialog take the same path.
 */
#include "standard_dialog.h"

#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

#include "child_controls_mask.h"
#include "control_id.h"
#include "translucent_dialog.h"

CStandardDialog::CStandardDialog(int templateId, QRgb colorKey, CTranslucentDialog* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint),
      m_nTemplateId(templateId),
      m_colorKey(colorKey),
      m_pControlsMask(new ChildControlsMask(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

CStandardDialog::~CStandardDialog() = default;

bool CStandardDialog::OnInitDialog() {
    UpdateInputMask();
    return true;
}

void CStandardDialog::CloseOwner() {
    // When the owner hides on closing, its SyncCompanionVisibility hides this dialog too, before
    // the caller sets the result.
    if (QWidget* owner = parentWidget()) owner->close();
}

void CStandardDialog::OnOK() {
    CloseOwner();
    // The qualified call is needed: plain accept() is overridden to call OnOK and would recurse
    // without end.
    QDialog::accept();
}

void CStandardDialog::OnCancel() {
    CloseOwner();
    QDialog::reject();
}

void CStandardDialog::EndDialog(int result) {
    CloseOwner();
    // done goes through neither accept nor reject, so the owner is closed only once.
    done(result);
}

QWidget* CStandardDialog::GetDlgItem(int id) {
    return FindControl(this, id);
}

void CStandardDialog::UpdateInputMask() {
    m_pControlsMask->Update();
}

void CStandardDialog::keyPressEvent(QKeyEvent* event) {
    // Keypad Enter carries KeypadModifier by itself, so that bit is masked out before testing for
    // other modifiers.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter &&
                        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (enter) {
        // A default push button takes Enter itself (QDialog clicks it); without one Enter means OK.
        const auto buttons = findChildren<QPushButton*>();
        const bool hasDefault = std::any_of(buttons.begin(), buttons.end(), [](QPushButton* b) {
            return b->isDefault() && b->isVisible();
        });
        if (!hasDefault) {
            OnOK();
            return;
        }
    }
    // QDialog turns Escape into reject(), which leads to OnCancel.
    QDialog::keyPressEvent(event);
}
