/*
 * Shows a refused certificate and turns the user's choice into an answer and a value to store. The
 * caller constructs the dialog, calls setRefusal before showing it and, once it is accepted, reads
 * answer() and value(). Both rest on the question that setRefusal derived from the error. Nothing
 * is saved here; that is left to the caller.
 */
#include "gui/door/TfrmCertificate.h"

#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "gui/widgets/TrustDialogLayout.h"
#include "ui_TfrmCertificate.h"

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
    // A pair and its separator take 3 characters, so 16 pairs fill indexes 0 to 46 and the
    // separator at 47 becomes the line break. A print of 32 pairs has 95 characters and gives two
    // lines of 47. Text of 48 characters or fewer, an empty one included, stays as it is.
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
    ShapeTrustDialog(*this, *m_ui->lblProblem,
                     {m_ui->lblWarning, m_ui->lblAdvice, m_ui->lblAccount, m_ui->lblHost, m_ui->lblSubject,
                      m_ui->lblNames, m_ui->lblIssuer, m_ui->lblDates},
                     {m_ui->lblFingerprint, m_ui->lblOldFingerprint});
}

TfrmCertificate::~TfrmCertificate() = default;

void TfrmCertificate::setRefusal(const std::string& account, const std::string& host, const CertificateError& error)
{
    m_question = QuestionFor(error);
    const CertificateFacts& facts = error.facts();
    // Copied because value() is read after the dialog has closed and must not depend on the error
    // still existing.
    m_fingerprint = facts.sha256;
    const bool changed = m_question.changed;
    // Tested apart from changed: one shows the name choice, the other the warning and the old
    // print.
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
    // Emptied first, so a second call does not add its names to those of the first.
    m_ui->cboName->clear();
    for (const std::string& name : m_question.names)
        m_ui->cboName->addItem(Q(name));
    // The index counts the names in the order just added, so it can only be set after the loop.
    if (byName)
        m_ui->cboName->setCurrentIndex(m_question.preselected);

    // Short lines, each of which fits the dialog: Qt would break Japanese inside a word.
    QString advice;
    if (byName)
        advice = QStringLiteral("証明書は信頼できる発行者のものですが、\n"
                                "ホスト名「%1」ではなく上の名前で発行されています。\n"
                                "レンタルサーバーでは普通のことです。\n"
                                "この名前で接続すると、このアカウントだけがその名前の証明書を受け入れます。")
                     .arg(Q(error.host()));
    else
        advice = QStringLiteral("SHA-256 がサーバーの証明書のものと同じか確かめてから信頼してください。\n"
                                "サーバーでは次のコマンドで表示できます:\n"
                                "  openssl x509 -noout -fingerprint -sha256 -in 証明書ファイル\n"
                                "このアカウントは今後この証明書だけを受け入れます。");
    m_ui->lblAdvice->setText(advice);
    m_ui->btnTrust->setText(Q(m_question.acceptCaption));
    m_ui->btnCancel->setDefault(true);
    m_ui->btnCancel->setFocus();
    // Comes after all texts and visibilities are set, since they decide how much room the dialog
    // needs.
    FixTrustDialogSize(*this);
}

// Gives the name selected in the combo box for TrustName, and for another answer the fingerprint
// as the certificate facts hold it, without the line break put in for display.
std::string TfrmCertificate::value() const
{
    if (m_question.answer == CertificateAnswer::TrustName)
        return m_ui->cboName->currentText().toStdString();
    return m_fingerprint;
}

} // namespace velmora
