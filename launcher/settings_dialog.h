// The player's settings, in the launcher's look: the download speed limit and the program that
// runs client.exe. Keyboard: each field has its Alt letter, Enter saves, Escape cancels.
#pragma once

#include <QDialog>

#include "player_settings.h"

class QLineEdit;
class QPushButton;
class QSpinBox;

class CSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CSettingsDialog(const PlayerSettings& settings, QWidget* parent = nullptr);

    // The settings as the fields now hold them.
    PlayerSettings Result() const;

    QSpinBox* RateLimitBox() const { return m_pRate; }
    QLineEdit* RunnerEdit() const { return m_pRunner; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QPushButton* SaveButton() const { return m_pSave; }

private:
    void OnBrowse();

    PlayerSettings m_settings;
    int m_initialKilobytes = 0;
    QSpinBox* m_pRate = nullptr;
    QLineEdit* m_pRunner = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pSave = nullptr;
};
