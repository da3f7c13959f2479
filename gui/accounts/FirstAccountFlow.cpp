#include "gui/accounts/FirstAccountFlow.h"

#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/widgets/DialogFrame.h"
#include "gui/widgets/Guarded.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace velmora {

namespace {

void ShowFirstRunNotice()
{
    // The second line's bracket is left open, as the message has always read.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"),
                    QStringLiteral("サーバーアカウント情報がないので追加してください。\r\n"
                                   "（初回起動時は必ずこのメッセージが出ます。"),
                    QMessageBox::NoButton, nullptr, kFixedDialogFlags);
    box.setObjectName(QStringLiteral("velmoraFirstRunBox"));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

bool RunFirstAccountFlow()
{
    // Looking for accounts makes no folder: one given up leaves nothing behind.
    if (!ListAccountNamesWithoutCreating().empty())
        return true;
    ShowFirstRunNotice();
    TfrmAccountEdit dialog;
    dialog.setWindowTitle(QStringLiteral("サーバーアカウントの追加"));
    dialog.setOkCaption(QStringLiteral("追加(&A)"));
    dialog.ResetFields();
    bool madeFolder = false;
    while (ListAccountNamesWithoutCreating().empty()) {
        if (dialog.exec() != QDialog::Accepted) {
            // A folder made for a save that then failed goes again (rmdir takes only an empty one).
            if (madeFolder)
                QDir().rmdir(QFile::decodeName(QByteArray::fromStdString(AccountDir())));
            return false;
        }
        Guarded(nullptr, [&] {
            madeFolder = MakeAccountFolder() || madeFolder;
            dialog.SaveAccount();
        });
    }
    return true;
}

} // namespace velmora
