#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The line to select after a new account was saved: the one equal to its name without regard
// to letter case, else the first line (-1 when there is none).
int LineAfterNew(const QStringList& lines, const QString& name);

// The question asked before an account is deleted.
QString DeleteQuestion(const QString& name);

// The message of reading a list line that does not exist (no line selected gives -1).
QString ListIndexError(int index);

} // namespace velmora
