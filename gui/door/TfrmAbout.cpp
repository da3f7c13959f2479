/*
 * Builds a fixed-size dialog from its generated form and fills one label with three lines: name
 * and version, credit, web address. The constructor calls FormCreate after setupUi, which creates
 * the label it writes to. The button and reject() both end in accept(), so exec() returns Accepted
 * either way.
 */
#include "gui/door/TfrmAbout.h"

#include "app/Version.h"
#include "gui/door/DoorPictures.h"
#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogFrame.h"
#include "ui_TfrmAbout.h"

#include <QApplication>

namespace velmora {

namespace {
const char* const kCredit = "© Velmora 開発チーム";
const char* const kWebAddress = "https://velmora.example/";
} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, kFixedDialogFlags), ui(std::make_unique<Ui::TfrmAbout>())
{
    setObjectName(QStringLiteral("frmAbout"));
    ui->setupUi(this);
    setFont(DialogFont());
    setFixedSize(279, 112);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    ui->imgIcon->setPixmap(AboutPicture());
    // A bottom-line bevel: the divider lies on the frame's lower edge, not in its middle.
    ui->Bevel2->setFrameRect(QRect(0, ui->Bevel2->height() - 2, ui->Bevel2->width(), 2));
    ui->btnClose->setAutoDefault(true);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

// Defined here because the unique_ptr needs the complete Ui::TfrmAbout to delete it, and the
// header only declares that type.
TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormCreate()
{
    // The title and the version, as "velmora --version" prints it.
    const QString title = QApplication::applicationName() + QLatin1Char(' ') + QString::fromUtf8(kVersion);
    ui->lbl->setText(title + QLatin1Char('\n') + QString::fromUtf8(kCredit) + QLatin1Char('\n') +
                     QString::fromUtf8(kWebAddress));
    // The label takes its size from the text just set, so this has to follow setText.
    ui->lbl->adjustSize();
}

QString TfrmAbout::labelText() const { return ui->lbl->text(); }

void TfrmAbout::reject() { accept(); }

} // namespace velmora
