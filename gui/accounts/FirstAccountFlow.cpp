#include "gui/accounts/FirstAccountFlow.h"

#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/widgets/DialogFrame.h"
#include "gui/widgets/Guarded.h"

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
    while (ListAccountNamesWithoutCreating().empty()) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Guarded(nullptr, [&] { dialog.SaveAccount(); });
    }
    return true;
}

} // namespace velmora
