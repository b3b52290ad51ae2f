// The demo game's system-screen pictures: the yes/no dialogs, the save and
// load screens with the "new" mark, the shortcut menu, the config screen, the
// backlog and the glossary windows, each with the masks and hit maps the
// screens load.
#pragma once

void draw_system_screens();
