/*
 * Fills a submenu from the upload history and turns a click into a clipboard copy. The constructor
 * builds the menu and fills it once; after that aboutToShow drives Refresh, which drops the old
 * items and reads the history anew. A chosen item sets the clipboard first and then emits copied,
 * so a receiver finds the address already there.
 */
#include "gui/door/RecentUploadsMenu.h"

#include "app/history/History.h"
#include "app/history/RecentUploadName.h"
#include "platform/Error.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace velmora {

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

void RecentUploadsMenu::Refresh()
{
    m_menu->clear();
    std::vector<HistoryEntry> entries;
    QString problem;
    try {
        entries = RecentUploads(m_historyPath, kShown);
    } catch (const Error& e) {
        // An Error leaves the entries empty, so its reason becomes the tooltip of the disabled
        // item below.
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
        QAction* item =
            m_menu->addAction(QString::fromStdString(RecentUploadCaption(i, AddressOwnName(entries[i].address))));
        item->setToolTip(address);
        // The address is captured by value: entries is gone when the item is clicked.
        connect(item, &QAction::triggered, this, [this, address] {
            QGuiApplication::clipboard()->setText(address);
            emit copied(address);
        });
    }
}

} // namespace velmora
