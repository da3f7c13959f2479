// velmora-door: the door window. `velmora` without a command replaces itself with this program.
#include "gui/door/DoorMain.h"

int main(int argc, char** argv) { return velmora::RunDoor(argc, argv); }
