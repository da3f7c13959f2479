#include "gui/door/TfrmHostKey.h"

#include "app/trust/HostKeyDecision.h"
#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "ui_TfrmHostKey.h"

namespace velmora {

TfrmHostKey::TfrmHostKey(const HostKeyDecision& decision, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), ui(std::make_unique<Ui::TfrmHostKey>())
{
    setObjectName(QStringLiteral("frmHostKey"));
    ui->setupUi(this);
    setFont(DialogFont());
    setFixedSize(size());
    setWindowTitle(QString::fromStdString(decision.caption()));
    ui->lblFacts->setText(QString::fromStdString(decision.facts()));
    ui->lblWarning->setText(QString::fromStdString(decision.warning()));
    ui->lblWarning->setVisible(decision.changed());
    ui->btnTrust->setText(QString::fromStdString(decision.trustCaption()));
    ui->btnCancel->setFocus();
}

TfrmHostKey::~TfrmHostKey() = default;

} // namespace velmora
