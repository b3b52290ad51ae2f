// The demo game's system-screen pictures: the yes/no dialogs, the save and
// load screens with the "new" mark, the shortcut menu and the config screen,
// each with the masks and hit maps the screens load.
#pragma once

void draw_system_screens();
