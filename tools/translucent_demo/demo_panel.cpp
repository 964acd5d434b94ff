/*
 * Fills the companion panel and passes its button press on as a signal, leaving the progress bar
 * to the dialog. The status label exists only once OnInitDialog has run, so SetStatus must not be
 * called earlier. The widgets are children of the panel, which deletes them.
 */
#include "demo_panel.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "control_id.h"
#include "demo_ids.h"
#include "event_log.h"

DemoPanel::DemoPanel(CTranslucentDialog* owner) : CStandardDialog(102, qRgb(0, 255, 0), owner) {
    setWindowTitle(QStringLiteral("Translucent demo panel"));
}

bool DemoPanel::OnInitDialog() {
    CStandardDialog::OnInitDialog();

    auto* title = new QLabel(QStringLiteral("Translucent toolkit"), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white"));
    title->setGeometry(30, 24, 300, 32);

    m_pStatus = new QLabel(QStringLiteral("Drag the skin; press Play or Step."), this);
    m_pStatus->setStyleSheet(QStringLiteral("color: #dde6ff"));
    m_pStatus->setGeometry(30, 62, 330, 22);
    SetControlId(m_pStatus, demo::kIdStatus);

    auto* step = new QPushButton(QStringLiteral("Step"), this);
    step->setGeometry(30, 100, 100, 30);
    // Push buttons in a QDialog are auto-default, so without this Enter could press Step.
    step->setAutoDefault(false);
    SetControlId(step, demo::kIdStep);
    connect(step, &QPushButton::clicked, this, [this] {
        event_log::Write(QStringLiteral("clicked %1").arg(demo::kIdStep));
        emit StepRequested();
    });
    return true;
}

void DemoPanel::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}
