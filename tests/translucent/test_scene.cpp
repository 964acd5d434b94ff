/*
 * Implements the dialog, companion and button that the tests share. During Create() the dialog
 * supplies its companion and runs the test's initChildren hook; both steps write to one log owned
 * by the dialog, from which a test can read their order.
 */
#include "test_scene.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

TestCompanion::TestCompanion(CTranslucentDialog* owner, std::vector<std::string>* log)
    : CStandardDialog(102, qRgb(0, 255, 0), owner), m_log(log) {
    resize(200, 100);  // the companion takes its owner's size whatever it starts with
}

bool TestCompanion::OnInitDialog() {
    CStandardDialog::OnInitDialog();
    label = new QLabel(QStringLiteral("panel"), this);
    label->setGeometry(4, 4, 12, 5);
    SetControlId(label, 1008);
    button = new QPushButton(QStringLiteral("go"), this);
    button->setGeometry(20, 12, 12, 8);
    button->setAutoDefault(false);  // Enter in the companion is then the dialog's, not the button's
    SetControlId(button, 1100);
    m_log->push_back("companion");
    return true;
}

TestDialog::TestDialog(int skinId, bool withCompanion)
    : CTranslucentDialog(101, skinId, "PNG"), m_bWithCompanion(withCompanion) {}

ProbeButton* TestDialog::AddButton(QPoint pos, const int* ids) {
    // The dialog is the Qt parent and so deletes the button; callers only borrow the pointer.
    auto* button = new ProbeButton(this);
    button->move(pos);
    button->LoadStateImages(ids, "PNG");
    AddChildElement(button);
    return button;
}

CStandardDialog* TestDialog::CreateStandardDialog() {
    // A null answer stands for a dialog without a companion.
    return m_bWithCompanion ? new TestCompanion(this, &log) : nullptr;
}

void TestDialog::OnInitChildren() {
    log.push_back("children");
    // The hook is optional, and the step is logged before it runs.
    if (initChildren) initChildren();
}

bool ShowAndExpose(QWidget& window) {
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}
