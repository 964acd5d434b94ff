/*
 * Builds the settings form from a copy of the player's settings and gives the edited copy back
 * through Result. Save and Cancel only close the dialog as accepted or rejected; nothing is stored
 * here, so the caller has to read Result and act on it. Settings without a field pass through
 * unchanged. The speed box counts in KB while the setting is in bytes, so the value it opened with
 * is remembered to tell an edit from mere rounding.
 */
#include "settings_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "launcher_style.h"
#include "launcher_texts.h"

namespace {
// The limit is shown in KB/s (1024 bytes), up to 4 GB/s.
constexpr int kMaxKilobytes = 4 << 20;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}
}  // namespace

CSettingsDialog::CSettingsDialog(const PlayerSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setWindowTitle(Text(texts::kSettingsTitle));
    setStyleSheet(style::kDialog);
    QFont font(style::kFontFamily);
    font.setPixelSize(style::kFontPixels);
    setFont(font);

    m_pRate = new QSpinBox(this);
    // Zero belongs to the range because it means no limit.
    m_pRate->setRange(0, kMaxKilobytes);
    m_pRate->setSingleStep(100);
    m_pRate->setSpecialValueText(Text(texts::kSettingsNoLimit));  // shown for 0
    m_pRate->setSuffix(Text(texts::kSettingsRateUnit));
    m_pRate->setButtonSymbols(QAbstractSpinBox::NoButtons);  // typed, or Up/Down and PageUp/Down
    // Rounds to the nearest KB: 1535 bytes show as 1, 1536 as 2.
    std::uint64_t kilobytes = (settings.rateLimit + 512) / 1024;
    // A limit below 512 bytes would round to 0 and read as no limit, so it shows as 1.
    if (settings.rateLimit > 0 && kilobytes == 0) kilobytes = 1;
    // Capped before the cast, so the number fits an int and the box does not clamp it; otherwise
    // Result would take the difference for an edit. A saved 1500 shows as 1 and comes back as 1500
    // if untouched, while choosing 2 gives 2048.
    m_initialKilobytes = static_cast<int>(std::min<std::uint64_t>(kilobytes, kMaxKilobytes));
    m_pRate->setValue(m_initialKilobytes);
    m_pRate->setMinimumWidth(160);

    m_pRunner = new QLineEdit(QString::fromStdString(settings.clientRunner), this);
    m_pRunner->setPlaceholderText(Text(texts::kSettingsRunnerAutomatic));
    m_pRunner->setMinimumWidth(240);
    m_pBrowse = new QPushButton(Text(texts::kSettingsBrowse), this);
    // A focused auto-default button would take over Enter from Save.
    m_pBrowse->setAutoDefault(false);
    connect(m_pBrowse, &QPushButton::clicked, this, &CSettingsDialog::OnBrowse);
    auto* runnerRow = new QHBoxLayout;
    runnerRow->addWidget(m_pRunner, 1);
    runnerRow->addWidget(m_pBrowse);

    auto* hint = new QLabel(Text(texts::kSettingsRunnerHint), this);
    hint->setObjectName("hint");
    hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* rateLabel = new QLabel(Text(texts::kSettingsRateLimit), this);
    // The Alt letter in a label moves the focus to its buddy, so each label needs one.
    rateLabel->setBuddy(m_pRate);
    form->addRow(rateLabel, m_pRate);
    auto* runnerLabel = new QLabel(Text(texts::kSettingsRunner), this);
    runnerLabel->setBuddy(m_pRunner);
    form->addRow(runnerLabel, runnerRow);
    // The empty label puts the hint in the field column, under the runner.
    form->addRow(QString(), hint);

    auto* buttons = new QDialogButtonBox(this);
    m_pSave = buttons->addButton(Text(texts::kSettingsSave), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(Text(texts::kSettingsCancel), QDialogButtonBox::RejectRole);
    m_pSave->setDefault(true);
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Each call places its second widget right after its first, so the calls form a chain and must
    // stay in this order.
    setTabOrder(m_pRate, m_pRunner);
    setTabOrder(m_pRunner, m_pBrowse);
    setTabOrder(m_pBrowse, m_pSave);
    setTabOrder(m_pSave, cancel);
    m_pRate->setFocus();
}

PlayerSettings CSettingsDialog::Result() const {
    PlayerSettings s = m_settings;
    // A limit saved in bytes that the box shows rounded stays as it was unless changed.
    if (m_pRate->value() != m_initialKilobytes)
        s.rateLimit = static_cast<std::uint64_t>(m_pRate->value()) * 1024;
    // Text of spaces alone becomes empty, the state in which the field shows its "automatic"
    // placeholder.
    s.clientRunner = m_pRunner->text().trimmed().toStdString();
    return s;
}

void CSettingsDialog::OnBrowse() {
    const QString start =
        m_pRunner->text().trimmed().isEmpty() ? QString("/usr/bin") : m_pRunner->text().trimmed();
    const QString chosen =
        QFileDialog::getOpenFileName(this, Text(texts::kSettingsChooseRunner), start);
    // A cancelled file dialog answers an empty string; what was typed then stays.
    if (!chosen.isEmpty()) m_pRunner->setText(chosen);
    m_pRunner->setFocus();
}
