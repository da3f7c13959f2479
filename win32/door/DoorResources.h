#pragma once

// Identifiers shared by door.rc and the door's code.

#define IDB_DOOR_CLOSED 101
#define IDB_DOOR_OPEN 102
#define IDR_CHIME 103
#define IDR_DOOR_MENU 110
#define IDR_DOOR_KEYS 111

#define IDM_EDIT_SERVER_LIST 1001
#define IDM_UP 1002
#define IDM_PASTE 1003
#define IDM_ABOUT 1004
#define IDM_EXIT 1005

// The server submenu's items and the recent addresses' items take ranges of their own.
#define IDM_SERVER_FIRST 2000
#define IDM_SERVER_LAST 2999
#define IDM_RECENT_FIRST 3000
#define IDM_RECENT_LAST 3009
