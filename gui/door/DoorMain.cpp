#include "gui/door/DoorMain.h"

#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/AppSetup.h"
#include "gui/door/DialogsBesideDoor.h"
#include "gui/door/DoorListener.h"
#include "gui/door/OnTopNote.h"
#include "gui/door/PlatformChoice.h"
#include "gui/door/SessionEnd.h"
#include "gui/door/TfrmAbout.h"
#include "gui/door/TfrmMain.h"
#include "gui/door/X11Window.h"

#include <QApplication>

#include <memory>

namespace velmora {

int RunDoor(int argc, char** argv)
{
    ChooseDoorPlatform(argc, argv);
    QApplication app(argc, argv);
    SetUpApplication(app);

    // Files handed over by `velmora FILE...` are taken from the start, also during a first run,
    // and wait until the door takes drops.
    DoorListener listener(app.arguments().mid(1));
    // The forms, in their order; the door's preparation runs completely before the others exist.
    TfrmMain frmMain;
    if (frmMain.startCancelled())
        return 0;
    if (frmMain.acceptDrops())
        listener.setDoor(&frmMain);
    // The other forms are made when the menu first needs one: the door's first view needs none.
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

    // No dialog opens under the always-on-top door.
    DialogsBesideDoor besideDoor(frmMain);
    app.installEventFilter(&besideDoor);
    QObject::connect(&frmMain, &TfrmMain::closed, &app, &QApplication::quit);
    // Logout and signals to end write the settings and stop the uploads as the menu's exit does.
    SessionEnd sessionEnd(frmMain);
    // No taskbar button: the window manager must see the state before the window is mapped.
    frmMain.winId();
    SetSkipTaskbar(frmMain);
    frmMain.setFormMaker(makeForms);
    frmMain.show();
    SayOnTopNote(frmMain);
    const int status = app.exec();
    listener.Stop();
    // The dialogs go before the door they were given to.
    frmMain.setAccountList(nullptr);
    frmMain.setAboutBox(nullptr);
    return status;
}

} // namespace velmora
