#pragma once

#include <QObject>

class QWidget;

namespace velmora {

// Keeps every dialog of the program out from under the always-on-top door: each one, as it is
// about to appear while the door is shown, is made transient for the door (window managers keep
// it above), and is moved beside the door, on the door's screen, when its own place would lie
// under the door or on another screen. Install it on the application; it must not outlive the door.
class DialogsBesideDoor : public QObject {
    Q_OBJECT
public:
    explicit DialogsBesideDoor(QWidget& door, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(QWidget& dialog) const;
    QRect DoorFrame() const;

    QWidget& m_door;
};

} // namespace velmora
