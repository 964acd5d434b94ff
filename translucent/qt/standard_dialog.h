#pragma once

#include <QDialog>
#include <QRgb>

class CTranslucentDialog;
class ChildControlsMask;

// The companion of a translucent dialog: a frameless top-level owned by it, kept at its place and
// size, that carries ordinary controls. Its own background is transparent and lets the mouse
// through everywhere but on its visible controls, so only the controls appear over the skin.
// Enter or Escape in it closes both dialogs.
class CStandardDialog : public QDialog {
    Q_OBJECT
public:
    // colorKey is the colour the background stands for (ColorKey()); the background itself is
    // never painted, so it is transparent whatever the key.
    CStandardDialog(int templateId, QRgb colorKey, CTranslucentDialog* parent);
    ~CStandardDialog() override;

    // Called once by the owner's Create(), before the owner's elements are set up. Subclasses
    // build their controls here after calling this base, which starts the click-through mask.
    virtual bool OnInitDialog();
    // Each closes the owner first, then this dialog, accepted or rejected.
    virtual void OnOK();
    virtual void OnCancel();
    // Closes the owner first, then ends this dialog with result.
    void EndDialog(int result);

    // The control with this identifier in this dialog, or null.
    QWidget* GetDlgItem(int id);
    int TemplateId() const { return m_nTemplateId; }
    QRgb ColorKey() const { return m_colorKey; }

    // Brings the click-through mask up to date now (it otherwise follows the controls on the next
    // turn of the event loop).
    void UpdateInputMask();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CloseOwner();

    int m_nTemplateId;
    QRgb m_colorKey;
    ChildControlsMask* m_pControlsMask;  // owned as a QObject child
};
