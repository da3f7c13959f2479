#pragma once

#include <QObject>

#include <functional>

namespace velmora {

// A tooltip shown in answer to a key (Ctrl+V, a menu's accelerator) is hidden again by Qt when
// that key is released. This runs `show` once more right after that release: the first key
// release that comes before any new key or mouse press. It ends itself after that press or
// release; a paste chosen with the mouse never gets a second show.
class ShowAfterKeys : public QObject {
    Q_OBJECT
public:
    explicit ShowAfterKeys(std::function<void()> show, QObject* parent = nullptr);

    // Waits for the release of the keys held now (installs itself on the application).
    void Arm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_show;
    bool m_armed = false;
};

} // namespace velmora
