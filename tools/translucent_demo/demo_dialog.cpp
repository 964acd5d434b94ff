/*
 * Runs the demo window, whose controls live partly on the skin and partly on the companion panel.
 * The constructor places the skin's controls and connects them; OnInitChildren gives them their
 * images and adds them as child elements. Play and the panel's StepRequested signal both end in
 * Step, and status text goes back to the panel through Panel().
 */
#include "demo_dialog.h"

#include <QMoveEvent>

#include "control_id.h"
#include "demo_ids.h"
#include "demo_panel.h"
#include "event_log.h"

DemoDialog::DemoDialog()
    : CTranslucentDialog(101, demo::kSkin, "PNG"),
      m_btnPlay(this),
      m_btnClose(this),
      m_progress(this) {
    setWindowTitle(QStringLiteral("Translucent demo"));
    m_btnPlay.move(40, 210);
    m_btnPlay.setText(QStringLiteral("Play"));
    SetControlId(&m_btnPlay, demo::kIdPlay);
    m_btnClose.move(436, 14);
    m_btnClose.setText(QStringLiteral("x"));
    SetControlId(&m_btnClose, demo::kIdClose);
    m_progress.setGeometry(180, 222, 260, 12);
    SetControlId(&m_progress, demo::kIdProgress);

    connect(&m_btnPlay, &QAbstractButton::clicked, this, [this] {
        event_log::Write(QStringLiteral("clicked %1").arg(demo::kIdPlay));
        Panel()->SetStatus(QStringLiteral("Play pressed."));
        Step();
    });
    connect(&m_btnClose, &QAbstractButton::clicked, this, [this] {
        event_log::Write(QStringLiteral("clicked %1").arg(demo::kIdClose));
        reject();
    });
}

// The cast is unchecked and relies on CreateStandardDialog making nothing but a DemoPanel.
DemoPanel* DemoDialog::Panel() const {
    return static_cast<DemoPanel*>(StandardDialog());
}

CStandardDialog* DemoDialog::CreateStandardDialog() {
    auto* panel = new DemoPanel(this);
    connect(panel, &DemoPanel::StepRequested, this, [this] {
        Panel()->SetStatus(QStringLiteral("Step pressed."));
        Step();
    });
    return panel;
}

void DemoDialog::OnInitChildren() {
    m_btnPlay.LoadStateImages(demo::kPlayImages, "PNG");
    AddChildElement(&m_btnPlay);
    m_btnClose.LoadStateImages(demo::kCloseImages, "PNG");
    AddChildElement(&m_btnClose);
    m_progress.SetBackgroundImage(demo::kTrack, "PNG");
    m_progress.SetForegroundImage(demo::kFill, "PNG");
    m_progress.SetPos(30);
    AddChildElement(&m_progress);
}

void DemoDialog::Step() {
    // Past the end the bar starts again, so the demo can be clicked on forever.
    if (m_progress.GetPos() == 100)
        m_progress.SetPos(0);
    else
        m_progress.OffsetPos(10);
}

void DemoDialog::LogLayout() {
    const auto point = [this](const char* name, QPoint local) {
        const QPoint global = mapToGlobal(local);
        event_log::Write(QStringLiteral("point %1 %2 %3")
                             .arg(QLatin1String(name))
                             .arg(global.x())
                             .arg(global.y()));
    };
    // The points are logged in screen coordinates, so they hold only until the window moves;
    // moveEvent reports that.
    point("corner", {2, 2});    // transparent corner of the skin
    point("hole", {420, 60});   // transparent hole inside the skin
    point("skin", {240, 160});  // opaque skin between elements and panel controls
    point("play", m_btnPlay.geometry().center());
    // Must stay inside the button that DemoPanel places at 30,100 with size 100 by 30.
    point("step", {80, 115});  // the panel's Step button
    // Comes last, so a reader that sees it already has every point.
    event_log::Write(QStringLiteral("ready"));
}

void DemoDialog::moveEvent(QMoveEvent* event) {
    CTranslucentDialog::moveEvent(event);
    event_log::Write(QStringLiteral("moved %1 %2").arg(event->pos().x()).arg(event->pos().y()));
}
