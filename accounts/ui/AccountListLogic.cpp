#include "accounts/ui/AccountListLogic.h"

namespace velmora {

int LineAfterNew(const QStringList& lines, const QString& name)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(name, Qt::CaseInsensitive) == 0)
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
