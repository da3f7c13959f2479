#pragma once

namespace velmora {

// The first run: when the account folder holds no account, tells the user so and leads them
// through creating one in an edit dialog of its own ("サーバーアカウントの追加"). The dialog
// keeps what was typed from one showing to the next; a save that fails is shown in the error
// box and the dialog comes back. Returns false when the user cancelled (Cancel, Escape or the
// close box): the program is then to end without showing the door and without writing anything.
// Returns true at once when an account exists. Throws Error when the folder cannot be listed.
bool RunFirstAccountFlow();

} // namespace velmora
