#pragma once

#include "accounts/AdvancedSettings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAdvanced;
}

namespace velmora {

// The small dialog behind "詳細設定(&V)..." of the account form: the keys that have no room there.
// It only moves values between its controls and an AdvancedSettings; OK keeps the dialog open
// while a value is refused, with the reason in the standard error box.
class TfrmAdvanced : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdvanced(QWidget* parent = nullptr);
    ~TfrmAdvanced() override;

    // Shows the values; the key file can be changed only for an SFTP account.
    void LoadSettings(const AdvancedSettings& settings, bool sftp);
    // What the controls hold now (after OK: what the account is saved with).
    AdvancedSettings settings() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btnOKClick();
    void btnKeyFileClick();
    void btnForgetClick();
    void ShowTrust();
    void ShowExample();

    std::unique_ptr<Ui::TfrmAdvanced> m_ui;
    AdvancedSettings m_settings;
};

} // namespace velmora
