#include "gui/door/DoorMain.h"

#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmAbout.h"
#include "gui/door/TfrmMain.h"
#include "gui/door/X11Window.h"

#include <QApplication>

namespace velmora {

int RunDoor(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpApplication(app);

    // The forms, in their order; the door's preparation runs completely before the others exist.
    TfrmMain frmMain;
    if (frmMain.startCancelled())
        return 0;
    TfrmAccountEdit frmAccountEdit;
    TfrmAccountList frmAccountList(frmAccountEdit);
    TfrmAbout frmAbout;
    frmMain.setAccountList(&frmAccountList);
    frmMain.setAboutBox(&frmAbout);

    QObject::connect(&frmMain, &TfrmMain::closed, &app, &QApplication::quit);
    // No taskbar button: the window manager must see the state before the window is mapped.
    frmMain.winId();
    SetSkipTaskbar(frmMain);
    frmMain.show();
    return app.exec();
}

} // namespace velmora
