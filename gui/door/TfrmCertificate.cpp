#include "gui/door/TfrmCertificate.h"

#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "ui_TfrmCertificate.h"

#include <QFontDatabase>
#include <QLayout>

namespace velmora {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString Joined(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << Q(name);
    return list.join(QStringLiteral(", "));
}

// 16 pairs a line, in a fixed-width font: two fingerprints compare column by column.
QString FingerprintText(const std::string& fingerprint)
{
    QString text = Q(fingerprint);
    if (text.size() > 48)
        text.replace(47, 1, QLatin1Char('\n'));
    return text;
}

} // namespace

TfrmCertificate::TfrmCertificate(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), m_ui(std::make_unique<Ui::TfrmCertificate>())
{
    m_ui->setupUi(this);
    setFont(DialogFont());
    // Sized by its content, and fixed: the frame offers no resizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    QFont bold = m_ui->lblProblem->font();
    bold.setBold(true);
    m_ui->lblProblem->setFont(bold);
    m_ui->lblWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QLabel* label : {m_ui->lblFingerprint, m_ui->lblOldFingerprint}) {
        label->setFont(fixed);
        label->setWordWrap(false);
    }
    // Wrapped texts take the width of the facts, at least this much.
    for (QLabel* label : {m_ui->lblProblem, m_ui->lblWarning, m_ui->lblAdvice})
        label->setMinimumWidth(460);
}

TfrmCertificate::~TfrmCertificate() = default;

void TfrmCertificate::setRefusal(const std::string& account, const std::string& host, const CertificateError& error)
{
    m_question = QuestionFor(error);
    const CertificateFacts& facts = error.facts();
    m_fingerprint = facts.sha256;
    const bool changed = m_question.changed;
    const bool byName = m_question.answer == CertificateAnswer::TrustName;

    m_ui->lblProblem->setText(Q(m_question.problem));
    m_ui->lblWarning->setVisible(changed);
    m_ui->lblAccount->setText(Q(account));
    m_ui->lblHost->setText(Q(host));
    m_ui->lblSubject->setText(Q(facts.subject));
    m_ui->lblNames->setText(Joined(facts.names));
    m_ui->lblIssuer->setText(Q(facts.issuer));
    m_ui->lblDates->setText(Q(facts.notBefore + " ～ " + facts.notAfter));
    m_ui->lblFingerprintCaption->setText(changed ? QStringLiteral("今回の証明書の SHA-256:")
                                                 : QStringLiteral("SHA-256:"));
    m_ui->lblFingerprint->setText(FingerprintText(facts.sha256));
    m_ui->lblOldFingerprintCaption->setVisible(changed);
    m_ui->lblOldFingerprint->setVisible(changed);
    m_ui->lblOldFingerprint->setText(FingerprintText(error.pinned()));

    m_ui->lblNameChoiceCaption->setVisible(byName);
    m_ui->cboName->setVisible(byName);
    m_ui->cboName->clear();
    for (const std::string& name : m_question.names)
        m_ui->cboName->addItem(Q(name));
    if (byName)
        m_ui->cboName->setCurrentIndex(m_question.preselected);

    QString advice;
    if (byName)
        advice =
            QStringLiteral("証明書は信頼できる発行者のものですが、ホスト名「%1」ではなく上の名前で発行されています。"
                           "レンタルサーバーでは普通のことです。この名前で接続すると、このアカウントだけが"
                           "その名前の証明書を受け入れます。")
                .arg(Q(error.host()));
    else if (changed)
        advice = QStringLiteral("新しい証明書を信頼すると、このアカウントは今後この証明書だけを受け入れます。");
    else
        advice = QStringLiteral("SHA-256 がサーバーの証明書のものと同じであることを確かめてから信頼してください。"
                                "このアカウントは今後この証明書だけを受け入れます。");
    m_ui->lblAdvice->setText(advice);
    m_ui->btnTrust->setText(Q(m_question.acceptCaption));
    m_ui->btnCancel->setDefault(true);
    m_ui->btnCancel->setFocus();
    adjustSize();
    setFixedSize(sizeHint()); // before it is shown: the window manager then offers no resizing
}

std::string TfrmCertificate::value() const
{
    if (m_question.answer == CertificateAnswer::TrustName)
        return m_ui->cboName->currentText().toStdString();
    return m_fingerprint;
}

} // namespace velmora
