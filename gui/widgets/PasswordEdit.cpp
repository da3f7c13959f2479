#include "gui/widgets/PasswordEdit.h"

#include <QApplication>
#include <QProxyStyle>

namespace velmora {

namespace {

class StarEchoStyle : public QProxyStyle {
public:
    // Built on the application's own style, so the field looks like its neighbours.
    StarEchoStyle() : QProxyStyle(QApplication::style()->name()) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent)
{
    auto* style = new StarEchoStyle;
    style->setParent(this); // a widget does not own the style it is given
    setStyle(style);
    setEchoMode(QLineEdit::Password);
}

} // namespace velmora
