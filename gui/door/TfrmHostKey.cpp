/*
 * Puts a host key question into a dialog. The constructor copies the texts from the
 * HostKeyDecision into the widgets and keeps no reference to it, so one object serves one
 * question. The dialog only reports Accepted or not; the caller then calls Trust() on the decision
 * itself.
 */
#include "gui/door/TfrmHostKey.h"

#include "app/trust/HostKeyDecision.h"
#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "gui/widgets/TrustDialogLayout.h"
#include "ui_TfrmHostKey.h"

namespace velmora {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
} // namespace

TfrmHostKey::TfrmHostKey(const HostKeyDecision& decision, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), ui(std::make_unique<Ui::TfrmHostKey>())
{
    setObjectName(QStringLiteral("frmHostKey"));
    ui->setupUi(this);
    setFont(DialogFont());
    ShapeTrustDialog(*this, *ui->lblProblem, {ui->lblWarning, ui->lblAdvice, ui->lblAccount, ui->lblHost},
                     {ui->lblFingerprint, ui->lblOldFingerprint});
    const HostKeyQuestion& q = decision.question();
    // Switches the warning, the old print and its caption together: a key that has not changed
    // shows a single print.
    const bool changed = decision.changed();
    setWindowTitle(Q(decision.caption()));
    ui->lblProblem->setText(Q(decision.problem()));
    ui->lblWarning->setText(Q(decision.warning()));
    ui->lblWarning->setVisible(changed);
    // The same facts in the same order as the certificate question: whose, where, what, prints.
    ui->lblAccount->setText(Q(q.account));
    ui->lblHost->setText(Q(q.host));
    ui->lblKeyType->setText(Q(q.presented.type));
    ui->lblOldFingerprintCaption->setVisible(changed);
    ui->lblOldFingerprint->setVisible(changed);
    ui->lblOldFingerprint->setText(Q(q.stored));
    ui->lblFingerprintCaption->setText(changed ? QStringLiteral("今回の鍵の指紋:") : QStringLiteral("指紋:"));
    ui->lblFingerprint->setText(Q(q.presented.fingerprint));
    ui->lblAdvice->setText(Q(decision.advice()));
    ui->btnTrust->setText(Q(decision.trustCaption()));
    // With the focus on Cancel, a Space pressed as the dialog opens does not trust the key.
    ui->btnCancel->setFocus();
    // Last, because hidden rows and text lengths are final only here.
    FixTrustDialogSize(*this);
}

TfrmHostKey::~TfrmHostKey() = default;

} // namespace velmora
