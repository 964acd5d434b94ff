#pragma once

class QRegion;
class QWidget;

// Makes region the only part of the window that is drawn and takes the mouse. Unlike
// QWidget::setMask, an empty region leaves nothing of the window, not all of it.
void SetWindowMaskRegion(QWidget* window, const QRegion& region);
