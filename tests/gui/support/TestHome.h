#pragma once

#include "accounts/AccountStore.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A fresh program folder for one test: VELMORA_HOME points at an empty temporary folder while
// the object lives, and is restored afterwards.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString serverDir() const { return path() + QStringLiteral("Server/"); }

    // Writes an account through the store.
    void addAccount(const QString& name, const QString& host = QStringLiteral("ftp.test"), bool secure = false);
    // The bytes of the account's file; empty when it does not exist.
    QByteArray accountFile(const QString& name) const;
    // Every file under the program folder, by relative path, with its bytes.
    QMap<QString, QByteArray> snapshot() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace velmora::test
