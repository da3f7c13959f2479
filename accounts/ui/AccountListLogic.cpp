#include "accounts/ui/AccountListLogic.h"

namespace velmora {

namespace {

// Letter case as the account store sees it, where only ASCII letters fold: a name that differs
// from a line in any other way is another account's file.
QString FoldAscii(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

} // namespace

int LineAfterNew(const QStringList& lines, const QString& name)
{
    const int exact = lines.indexOf(name);
    if (exact >= 0)
        return exact;
    const QString folded = FoldAscii(name);
    for (int i = 0; i < lines.size(); ++i) {
        if (FoldAscii(lines[i]) == folded)
            return i;
    }
    return lines.isEmpty() ? -1 : 0;
}

QString DeleteQuestion(const QString& name)
{
    return name + QStringLiteral("を削除してもよろしいですか？");
}

QString ListIndexError(int index)
{
    return QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index);
}

} // namespace velmora
