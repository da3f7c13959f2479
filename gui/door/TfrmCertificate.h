#pragma once

#include "app/trust/CertificateDecision.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TfrmCertificate;
}

namespace velmora {

// "サーバー証明書の確認": the facts of a refused certificate and the one narrow decision that
// would accept it for this account. Cancel is the default button and Escape; it stores nothing.
class TfrmCertificate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCertificate(QWidget* parent = nullptr);
    ~TfrmCertificate() override;

    void setRefusal(const std::string& account, const std::string& host, const CertificateError& error);

    CertificateAnswer answer() const { return m_question.answer; }
    // What the answer stores: the chosen name, or the certificate's fingerprint.
    std::string value() const;

private:
    std::unique_ptr<Ui::TfrmCertificate> m_ui;
    CertificateQuestion m_question{};
    std::string m_fingerprint;
};

} // namespace velmora
