#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmHostKey;
}

namespace velmora {

class HostKeyDecision;

// The question an SFTP server's untrusted host key raises: the account, the host, the key type and
// the fingerprint (for a changed key the trusted and the presented one, with a warning), and where
// the server shows the print to compare. Laid out as the certificate question is. Cancel is the
// default button and Escape's; Accepted means the user chose to trust the presented key.
class TfrmHostKey : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHostKey(const HostKeyDecision& decision, QWidget* parent = nullptr);
    ~TfrmHostKey() override;

private:
    std::unique_ptr<Ui::TfrmHostKey> ui;
};

} // namespace velmora
