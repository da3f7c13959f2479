#include "gui/door/AppSetup.h"

#include "gui/door/AudioNoise.h"
#include "gui/widgets/DialogFont.h"

#include <QApplication>
#include <QFont>
#include <QToolTip>

namespace velmora {

void SetUpApplication(QApplication& app)
{
    // Not setApplicationDisplayName: it would add " — Velmora" to every dialog title.
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // The door is a tool window, which does not keep the application alive by itself.
    app.setQuitOnLastWindowClosed(false);
    // The forms ask for this font; without a mapping Qt falls back to a fixed-width face.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    // The door's tooltip is Japanese too.
    QToolTip::setFont(DialogFont());
    QuietAudioLibrary();
}

} // namespace velmora
