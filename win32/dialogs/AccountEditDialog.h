#pragma once

#include "accounts/AccountForm.h"

#include <windows.h>

#include <functional>
#include <string>

namespace velmora::win32 {

// The account form: one server account entered or changed. `form` holds what the fields do not
// show (Reset or Load it first); `fields` are shown and, after OK, what was typed. `save` writes
// them; when it throws, the error box shows why and the form stays open to be mended or
// cancelled. True when saved. While the name cannot be edited, `fields.name` is kept as given.
struct AccountEditCaptions {
    std::string title;
    std::string ok;
};
bool EditAccount(HWND owner, const AccountEditCaptions& captions, AccountForm& form, AccountFields& fields,
                 bool nameEditable, const std::function<void(const AccountFields&)>& save);

} // namespace velmora::win32
