#include "gui/accounts/TfrmAccountEdit.h"

#include "accounts/AccountForm.h"
#include "gui/accounts/TfrmAdvanced.h"
#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "gui/widgets/DialogKeys.h"
#include "ui_TfrmAccountEdit.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace velmora {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

} // namespace

TfrmAccountEdit::TfrmAccountEdit(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), m_ui(std::make_unique<Ui::TfrmAccountEdit>()),
      m_form(std::make_unique<AccountForm>())
{
    m_ui->setupUi(this);
    setFont(DialogFont());
    setFixedSize(size()); // as designed; the frame offers no resizing
    // The form keeps its designed place; the client size is the outside size less the frame.
    move(265, 351);
    // Passive mode is a matter of FTP's data connections; SFTP has none.
    connect(m_ui->cmbProtocol, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_ui->chkPASV->setEnabled(index != static_cast<int>(Protocol::Sftp)); });
    connect(m_ui->btnAdvanced, &QPushButton::clicked, this, &TfrmAccountEdit::btnAdvancedClick);
}

TfrmAccountEdit::~TfrmAccountEdit() = default;

void TfrmAccountEdit::ResetFields()
{
    ShowFields(m_form->Reset());
    m_ui->edtTitle->setEnabled(true);
}

void TfrmAccountEdit::LoadAccount(const std::string& name, bool nameEditable)
{
    ShowFields(m_form->Load(name));
    m_ui->edtTitle->setEnabled(nameEditable);
    m_loadedName = name;
}

void TfrmAccountEdit::ShowFields(const AccountFields& fields)
{
    m_ui->edtTitle->setText(FromUtf8(fields.name));
    m_ui->edtHost->setText(FromUtf8(fields.host));
    m_ui->edtID->setText(FromUtf8(fields.user));
    m_ui->edtPass->setText(FromUtf8(fields.password));
    m_ui->chkPASV->setChecked(fields.passive);
    m_ui->cmbProtocol->setCurrentIndex(static_cast<int>(fields.protocol));
    m_ui->edtDir->setText(FromUtf8(fields.dir));
    m_ui->edtURL->setText(FromUtf8(fields.url));
}

void TfrmAccountEdit::SaveAccount()
{
    AccountFields fields;
    fields.name = accountName();
    fields.host = Utf8(m_ui->edtHost->text());
    fields.user = Utf8(m_ui->edtID->text());
    fields.password = Utf8(m_ui->edtPass->text());
    fields.passive = m_ui->chkPASV->isChecked();
    fields.protocol = static_cast<Protocol>(m_ui->cmbProtocol->currentIndex());
    fields.dir = Utf8(m_ui->edtDir->text());
    fields.url = Utf8(m_ui->edtURL->text());
    m_form->Save(fields);
}

void TfrmAccountEdit::btnAdvancedClick()
{
    TfrmAdvanced dialog(this);
    dialog.LoadSettings(m_form->advanced(), m_ui->cmbProtocol->currentIndex() == static_cast<int>(Protocol::Sftp));
    if (dialog.exec() == QDialog::Accepted)
        m_form->advanced() = dialog.settings();
}

void TfrmAccountEdit::setOkCaption(const QString& caption) { m_ui->btnOK->setText(caption); }

QString TfrmAccountEdit::okCaption() const { return m_ui->btnOK->text(); }

std::string TfrmAccountEdit::accountName() const
{
    // A name that is not UTF-8 does not survive the field's text: keep the loaded bytes.
    return m_ui->edtTitle->isEnabled() ? Utf8(m_ui->edtTitle->text()) : m_loadedName;
}

void TfrmAccountEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Every showing starts at the first field that can be typed into (the name is fixed while an
    // account is edited), not in the field the last showing was left in.
    if (!event->spontaneous())
        (m_ui->edtTitle->isEnabled() ? m_ui->edtTitle : m_ui->edtHost)->setFocus(Qt::TabFocusReason);
}

void TfrmAccountEdit::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEnterKey(*this, *event))
        QDialog::keyPressEvent(event); // Escape: reject(), i.e. Cancel
}

} // namespace velmora
