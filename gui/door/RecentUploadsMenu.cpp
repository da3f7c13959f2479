#include "gui/door/RecentUploadsMenu.h"

#include "app/history/History.h"
#include "platform/Error.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStringDecoder>
#include <QUrl>

namespace velmora {

namespace {

// "&1 name" … "&9 name", "1&0 name": the digit chooses the item from the keyboard; an "&" of the
// name itself is shown as it is.
QString Caption(int index, const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString number = index < 9 ? QStringLiteral("&%1").arg(index + 1) : QStringLiteral("1&0");
    return number + QLatin1Char(' ') + escaped;
}

} // namespace

RecentUploadsMenu::RecentUploadsMenu(std::string historyPath, QWidget* parent)
    : QObject(parent), m_historyPath(std::move(historyPath))
{
    m_menu = new QMenu(QStringLiteral("最近の公開(&R)"), parent);
    m_menu->setObjectName(QStringLiteral("mnuRecentMenu"));
    m_menu->menuAction()->setObjectName(QStringLiteral("mnuRecent"));
    m_menu->setToolTipsVisible(true);
    connect(m_menu, &QMenu::aboutToShow, this, &RecentUploadsMenu::Refresh);
    Refresh();
}

QString RecentUploadsMenu::OwnName(const QString& address)
{
    QString last = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty())
        return address;
    const QByteArray bytes = QByteArray::fromPercentEncoding(last.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    // Shift-JIS bytes of a server that did not speak UTF-8: the escapes say more than mojibake.
    return utf8.hasError() ? last : decoded;
}

void RecentUploadsMenu::Refresh()
{
    m_menu->clear();
    std::vector<HistoryEntry> entries;
    QString problem;
    try {
        entries = RecentUploads(m_historyPath, kShown);
    } catch (const Error& e) {
        problem = QString::fromStdString(e.what());
    }
    if (entries.empty()) {
        QAction* none = m_menu->addAction(QStringLiteral("(なし)"));
        none->setEnabled(false);
        none->setToolTip(problem);
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString address = QString::fromStdString(entries[i].address);
        QAction* item = m_menu->addAction(Caption(static_cast<int>(i), OwnName(address)));
        item->setToolTip(address);
        connect(item, &QAction::triggered, this, [this, address] {
            QGuiApplication::clipboard()->setText(address);
            emit copied(address);
        });
    }
}

} // namespace velmora
