#pragma once

#include <QObject>
#include <QString>

#include <string>

class QMenu;
class QWidget;

namespace velmora {

// The door's "最近の公開(&R)" submenu: the last ten addresses of the history, newest first, each
// shown by its own name (the last part of the address, percent-escapes decoded) behind the digit
// that chooses it, with the whole address as its tooltip. Choosing one puts its address on the
// clipboard again. An empty history shows one disabled "(なし)".
class RecentUploadsMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kShown = 10;

    RecentUploadsMenu(std::string historyPath, QWidget* parent);

    QMenu* menu() const { return m_menu; }

    // Reads the history again; done each time the submenu opens.
    void Refresh();

signals:
    // The address is on the clipboard again.
    void copied(const QString& address);

private:
    std::string m_historyPath;
    QMenu* m_menu = nullptr;
};

} // namespace velmora
