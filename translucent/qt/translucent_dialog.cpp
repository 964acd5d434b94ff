#include "translucent_dialog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "alpha_region.h"
#include "centred_placement.h"
#include "control_id.h"
#include "image_resources.h"
#include "standard_dialog.h"
#include "window_mask.h"

namespace {

// Captions are sized in points; the composed picture counts 96 dots per inch, like the screen
// of a system at 100 % scale, so a 12-point caption is 16 pixels high.
constexpr int kDotsPerMeter96Dpi = 3780;

}  // namespace

CTranslucentDialog::CTranslucentDialog(int templateId, int imageId, const char* type,
                                       QWidget* parent)
    : QDialog(parent),
      m_nTemplateId(templateId),
      m_background(LoadImageFromResource(imageId, type)) {
    InitWindow();
}

CTranslucentDialog::CTranslucentDialog(int templateId, const QString& imageFile, QWidget* parent)
    : QDialog(parent), m_nTemplateId(templateId), m_background(LoadImageFromFile(imageFile)) {
    InitWindow();
}

CTranslucentDialog::~CTranslucentDialog() {
    // The widget part outlives this: hiding the children as it goes sends them a last leave,
    // which must not ask this half-destroyed dialog for a pass.
    for (CTranslucentWnd* element : m_children)
        if (element) element->m_pRenderListener = nullptr;
    m_children.clear();
}

void CTranslucentDialog::InitWindow() {
    // Both must be in place before the native window exists. Without an owner, a plain window
    // rather than a dialog window: X11 window managers keep a dialog without an owner above every
    // other window of the application, which would bury the companion beneath it.
    setWindowFlags((parentWidget() ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool CTranslucentDialog::Create() {
    if (m_bCreated) return false;
    m_bCreated = true;

    QPoint origin = pos();
    if (m_bCenterAligned) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect workArea = screen ? screen->availableGeometry() : QRect();
        origin = CentredOrigin(workArea, m_background.size(), kCaptionFrameAllowance);
    }

    // The native window comes first, so that the companion's window is owned by it.
    winId();
    m_pStandardDlg.reset(CreateStandardDialog());
    if (m_pStandardDlg) m_pStandardDlg->OnInitDialog();

    setGeometry(QRect(origin, m_background.size()));
    if (m_pStandardDlg) m_pStandardDlg->setGeometry(geometry());
    SyncCompanionVisibility();

    OnInitChildren();
    UpdateView();
    return true;
}

int CTranslucentDialog::DoModal() {
    if (!m_bCreated) Create();
    return exec();
}

void CTranslucentDialog::AddChildElement(CTranslucentWnd* element) {
    element->m_pRenderListener = this;
    m_children.emplace_back(element);
}

void CTranslucentDialog::RemoveChildElement(CTranslucentWnd* element) {
    element->m_pRenderListener = nullptr;
    const auto found = std::find(m_children.begin(), m_children.end(), element);
    if (found != m_children.end()) m_children.erase(found);
}

void CTranslucentDialog::BeginBatchUpdate() {
    if (m_bBatchUpdate) EndBatchUpdate();
    m_bBatchUpdate = true;
}

void CTranslucentDialog::EndBatchUpdate() {
    if (!m_bBatchUpdate) return;
    UpdateView();  // a request made during this pass is part of it
    m_bBatchUpdate = false;
}

void CTranslucentDialog::OnRenderRequest(CTranslucentWnd*) {
    if (!m_bBatchUpdate) UpdateView();
}

void CTranslucentDialog::UpdateView() {
    ++m_nRenderPasses;
    const QSize size = m_background.size();
    if (size.isEmpty()) {
        m_composed = QImage();
        return;
    }
    if (m_composed.size() != size) {
        m_composed = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_composed.setDotsPerMeterX(kDotsPerMeter96Dpi);
        m_composed.setDotsPerMeterY(kDotsPerMeter96Dpi);
    }
    m_composed.fill(Qt::transparent);
    {
        QPainter painter(&m_composed);
        painter.drawImage(QPoint(0, 0), m_background);
        for (CTranslucentWnd* element : m_children) {
            if (!element || !element->m_bVisible) continue;
            painter.save();
            painter.setClipRect(element->RectInDialog());
            element->Render(painter);
            painter.restore();
        }
    }
    UpdateMask();
    update();
}

void CTranslucentDialog::UpdateMask() {
    if (!m_bSkinCoverageKnown) {
        m_skinCoverage = CreateRegionFromBitmap(m_background, 0);
        m_bSkinCoverageKnown = true;
    }
    // Drawing over the skin never lowers alpha, so the picture covers exactly the skin's pixels
    // unless an element lies partly where the skin is transparent; only then is the picture
    // itself scanned.
    QRegion elements;
    for (CTranslucentWnd* element : m_children) {
        if (element && element->m_bVisible) elements += element->RectInDialog();
    }
    const bool withinSkin = (elements - m_skinCoverage).isEmpty();
    SetWindowMaskRegion(this, withinSkin ? m_skinCoverage : CreateRegionFromBitmap(m_composed, 0));
}

QWidget* CTranslucentDialog::GetDlgItem(int id) {
    return FindControl(this, id);
}

void CTranslucentDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    if (!m_composed.isNull()) painter.drawImage(event->rect().topLeft(), m_composed, event->rect());
}

void CTranslucentDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_pStandardDlg) m_pStandardDlg->move(geometry().topLeft());
}

void CTranslucentDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_pStandardDlg) m_pStandardDlg->resize(size());
}

void CTranslucentDialog::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // The companion is shown after its owner's window is mapped: a window manager that meets an
    // owned window before its owner does not keep it above the owner.
    SyncCompanionVisibility();
}

void CTranslucentDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_pStandardDlg) return;
    // Minimised and restored with the dialog. (Hiding it instead would keep some X11 window
    // managers from restoring the dialog at all.)
    if (isMinimized() && !m_bCompanionMinimized) {
        m_bCompanionMinimized = true;
        m_pStandardDlg->showMinimized();
    } else if (!isMinimized() && m_bCompanionMinimized) {
        m_bCompanionMinimized = false;
        m_pStandardDlg->setGeometry(geometry());
        if (isVisible()) m_pStandardDlg->showNormal();
    }
}

void CTranslucentDialog::SyncCompanionVisibility() {
    if (!m_pStandardDlg) return;
    const bool shown = isVisible();
    if (shown == m_pStandardDlg->isVisible()) return;
    if (shown) {
        m_pStandardDlg->setGeometry(geometry());
        m_pStandardDlg->show();
        m_pStandardDlg->raise();
    } else {
        m_pStandardDlg->hide();
    }
}

void CTranslucentDialog::mousePressEvent(QMouseEvent* event) {
    // Presses on elements go to the elements; this one landed on the skin between them.
    if (event->button() == Qt::LeftButton && m_bDraggable) {
        m_drag.Press(event->globalPosition());
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CTranslucentDialog::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && m_drag.Move(this, event->globalPosition())) {
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CTranslucentDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_drag.Release()) {
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}
