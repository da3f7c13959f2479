#pragma once

#include "gui/widgets/ErrorBox.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <utility>

namespace velmora {

// Runs one event handler (or one step of it); an error it throws goes to the error box, over
// owner while owner is shown, and the program goes on. True when the handler ran to its end.
template <typename Handler> bool Guarded(QWidget* owner, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(owner && owner->isVisible() ? owner : nullptr, QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace velmora
