/*
 * Builds the dialogs' font; the static's initialiser registers the substitute family once, before
 * the first font is made.
 */
#include "gui/widgets/DialogFont.h"

namespace velmora {

QFont DialogFont()
{
    static const bool mapped = [] {
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        return true;
    }();
    (void)mapped;
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    return font;
}

} // namespace velmora
