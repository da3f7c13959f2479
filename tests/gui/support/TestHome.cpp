/*
 * Swaps the process-wide VELMORA_HOME for the object's own temporary folder and puts the old state
 * back at the end. Objects whose lives overlap must therefore end in reverse order of creation.
 */
#include "gui/support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace velmora::test {

TestHome::TestHome()
{
    // Kept apart from the value, because qgetenv() returns empty bytes both for an unset variable
    // and for an empty one.
    m_hadPrevious = qEnvironmentVariableIsSet("VELMORA_HOME");
    m_previous = qgetenv("VELMORA_HOME");
    qputenv("VELMORA_HOME", QFile::encodeName(m_dir.path()));
}

TestHome::~TestHome()
{
    if (m_hadPrevious)
        qputenv("VELMORA_HOME", m_previous);
    else
        qunsetenv("VELMORA_HOME");
}

void TestHome::addAccount(const QString& name, const QString& host, bool secure)
{
    ListAccountNames(); // creates the account folder, which WriteAccount does not
    ServerAccount account;
    account.name = name.toStdString();
    account.host = host.toStdString();
    account.user = "user";
    account.password = "pw";
    account.passive = true;
    account.secure = secure;
    account.dir = "/pub/";
    account.url = "http://www.test/pub/";
    WriteAccount(account);
}

QByteArray TestHome::accountFile(const QString& name) const
{
    QFile file(QString::fromStdString(AccountFilePath(name.toStdString())));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> TestHome::snapshot() const
{
    QMap<QString, QByteArray> files;
    const QDir root(m_dir.path());
    // Hidden and system entries are included, while empty folders leave no trace in the result.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        // A file that cannot be read still appears, with empty bytes.
        files.insert(root.relativeFilePath(file), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

} // namespace velmora::test
