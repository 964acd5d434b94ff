#pragma once

#include "standard_dialog.h"

class QLabel;

// The companion: a title, a status line and a push button over the skin.
class DemoPanel : public CStandardDialog {
    Q_OBJECT
public:
    explicit DemoPanel(CTranslucentDialog* owner);
    bool OnInitDialog() override;

    void SetStatus(const QString& text);

signals:
    void StepRequested();

private:
    QLabel* m_pStatus = nullptr;
};
