#include "gui/door/DoorMain.h"

#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmAbout.h"
#include "gui/door/TfrmMain.h"
#include "gui/door/X11Window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace velmora {

namespace {

// Runs a step once, after the window was first exposed (it is on the screen then).
class AfterFirstExpose : public QObject {
public:
    AfterFirstExpose(QWindow* window, std::function<void()> step)
        : QObject(window), m_step(std::move(step))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_step) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { std::exchange(m_step, nullptr)(); });
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

} // namespace

int RunDoor(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpApplication(app);

    // The forms, in their order; the door's preparation runs completely before the others exist.
    TfrmMain frmMain;
    if (frmMain.startCancelled())
        return 0;
    // The other forms are made once the door is on the screen: its first view needs none of them.
    std::unique_ptr<TfrmAccountEdit> frmAccountEdit;
    std::unique_ptr<TfrmAccountList> frmAccountList;
    std::unique_ptr<TfrmAbout> frmAbout;
    const auto makeForms = [&] {
        frmAccountEdit = std::make_unique<TfrmAccountEdit>();
        frmAccountList = std::make_unique<TfrmAccountList>(*frmAccountEdit);
        frmAbout = std::make_unique<TfrmAbout>();
        frmMain.setAccountList(frmAccountList.get());
        frmMain.setAboutBox(frmAbout.get());
    };

    QObject::connect(&frmMain, &TfrmMain::closed, &app, &QApplication::quit);
    // No taskbar button: the window manager must see the state before the window is mapped.
    frmMain.winId();
    SetSkipTaskbar(frmMain);
    new AfterFirstExpose(frmMain.windowHandle(), makeForms);
    frmMain.show();
    const int status = app.exec();
    // The dialogs go before the door they were given to.
    frmMain.setAccountList(nullptr);
    frmMain.setAboutBox(nullptr);
    return status;
}

} // namespace velmora
