#include "accounts/AccountStore.h"
#include "platform/WideText.h"
#include "win32/dialogs/AccountEditDialog.h"
#include "win32/dialogs/Dialogs.h"

namespace velmora::win32 {

bool RunFirstAccount(HWND owner)
{
    // Looking for accounts makes no folder: one given up leaves nothing behind.
    if (!ListAccountNamesWithoutCreating().empty())
        return true;
    // The second line's bracket is left open, as the message has always read.
    MessageBoxW(owner,
                L"サーバーアカウント情報がないので追加してください。\r\n"
                L"（初回起動時は必ずこのメッセージが出ます。",
                L"Velmora", MB_OK);
    AccountForm form;
    AccountFields fields = form.Reset();
    bool madeFolder = false;
    const auto save = [&](const AccountFields& typed) {
        madeFolder = MakeAccountFolder() || madeFolder;
        form.Save(typed);
    };
    if (EditAccount(owner, {"サーバーアカウントの追加", "追加(&A)"}, form, fields, true, save))
        return true;
    // A folder made for a save that then failed goes again (only an empty one is removed).
    if (madeFolder)
        RemoveDirectoryW(Utf8ToWide(AccountDir()).c_str());
    return false;
}

} // namespace velmora::win32
