/*
 * Moves the advanced settings between an AdvancedSettings copy and the dialog's controls.
 * LoadSettings must come first; settings() then lays the control values over that copy, and the
 * example line, the check on OK and the caller all read this same result. Changes reach the
 * account only when the caller takes settings() after the dialog was accepted.
 */
#include "gui/accounts/TfrmAdvanced.h"

#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "gui/widgets/DialogKeys.h"
#include "gui/widgets/ErrorBox.h"
#include "ui_TfrmAdvanced.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

namespace velmora {

namespace {

// The own name the example is shown for.
const std::string kExampleFile = "report.pdf";

} // namespace

TfrmAdvanced::TfrmAdvanced(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), m_ui(std::make_unique<Ui::TfrmAdvanced>())
{
    m_ui->setupUi(this);
    setFont(DialogFont());
    setFixedSize(size());
    // OK goes through the pattern check, and only btnOKClick calls accept().
    connect(m_ui->btnOK, &QPushButton::clicked, this, &TfrmAdvanced::btnOKClick);
    connect(m_ui->btnKeyFile, &QPushButton::clicked, this, &TfrmAdvanced::btnKeyFileClick);
    connect(m_ui->btnForget, &QPushButton::clicked, this, &TfrmAdvanced::btnForgetClick);
    connect(m_ui->edtNamePattern, &QLineEdit::textChanged, this, &TfrmAdvanced::ShowExample);
}

TfrmAdvanced::~TfrmAdvanced() = default;

void TfrmAdvanced::LoadSettings(const AdvancedSettings& settings, bool sftp)
{
    // Stored before any control is touched: setting the pattern can fire textChanged, and
    // ShowExample then builds on this copy.
    m_settings = settings;
    m_ui->edtNamePattern->setText(QString::fromStdString(settings.namePattern));
    ShowExample(); // also when the text was already the same
    m_ui->chkEncodeAddress->setChecked(settings.encodeAddress);
    m_ui->edtKeyFile->setText(QString::fromStdString(settings.keyFile));
    // Without SFTP the key controls are only disabled; the path stays in the field and settings()
    // still returns it, so it is not lost.
    for (QWidget* keyControl : {static_cast<QWidget*>(m_ui->lblKeyFile), static_cast<QWidget*>(m_ui->edtKeyFile),
                                static_cast<QWidget*>(m_ui->btnKeyFile)})
        keyControl->setEnabled(sftp);
    ShowTrust();
    m_ui->edtNamePattern->setFocus(Qt::TabFocusReason);
}

AdvancedSettings TfrmAdvanced::settings() const
{
    // Starting from the loaded copy carries along what no control edits, such as the trust data,
    // including its removal by btnForgetClick.
    AdvancedSettings settings = m_settings;
    settings.namePattern = m_ui->edtNamePattern->text().toStdString();
    settings.encodeAddress = m_ui->chkEncodeAddress->isChecked();
    settings.keyFile = m_ui->edtKeyFile->text().toStdString();
    return settings;
}

void TfrmAdvanced::ShowTrust()
{
    const std::string text = m_settings.TrustText();
    m_ui->edtTrust->setPlainText(text.empty() ? QStringLiteral("なし") : QString::fromStdString(text));
    // Follows the settings, so the button goes dead as soon as the trust has been forgotten.
    m_ui->btnForget->setEnabled(m_settings.HasTrust());
}

void TfrmAdvanced::ShowExample()
{
    // While the pattern is refused the reason stands where the example would.
    const AdvancedSettings now = settings();
    // An empty problem means the pattern is accepted; ExampleName is asked only then.
    const std::string problem = now.PatternProblem();
    m_ui->lblExample->setText(problem.empty() ? QStringLiteral("次の名前の例: ") +
                                                    QString::fromStdString(now.ExampleName(kExampleFile))
                                              : QString::fromStdString(problem));
}

void TfrmAdvanced::btnOKClick()
{
    // Refused here, where it can be mended, rather than when the account is written.
    const std::string problem = settings().PatternProblem();
    if (!problem.empty()) {
        ShowErrorBox(this, QString::fromStdString(problem));
        m_ui->edtNamePattern->setFocus(Qt::OtherFocusReason);
        // Returning without accept() keeps the dialog open with everything typed still in place.
        return;
    }
    accept();
}

void TfrmAdvanced::btnKeyFileClick()
{
    const QString current = m_ui->edtKeyFile->text();
    // With a key already chosen the file dialog opens at that file, otherwise in the .ssh folder
    // of the user's home.
    const QString start = current.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh") : current;
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("鍵ファイルの選択"), start, QString(),
                                                        nullptr, QFileDialog::DontUseNativeDialog);
    // An empty result means the choice was cancelled, and the old path stays.
    if (!chosen.isEmpty())
        m_ui->edtKeyFile->setText(QDir::toNativeSeparators(chosen));
}

void TfrmAdvanced::btnForgetClick()
{
    // Changes only this dialog's copy, so Cancel still leaves the account's trust as it was.
    m_settings.ForgetTrust();
    ShowTrust();
    // The focus leaves the button that is now disabled for the next control, not for nowhere.
    m_ui->btnOK->setFocus(Qt::TabFocusReason);
}

void TfrmAdvanced::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEnterKey(*this, *event))
        QDialog::keyPressEvent(event); // Escape: reject(), i.e. Cancel
}

} // namespace velmora
