// The parts images: one masked picture per sprite (plane 2021 + n) drawn
// over the visible sprite at an offset from its corner. The records
// (`parts_images`) and their saved layout belong to the save files.
#pragma once
#include "screens/save_files.h"

// The parts image of sprite n at (x, y): "<name>.gux" into plane 2021 + n
// with "<name>.msk" as its mask, kept when the name is the loaded one
// (ignoring case); then shown. A LayerLoadResult (the file that failed).
int load_parts_image(int n, int x, int y, const char *name);
void show_parts_image(int n, int on);

// Every shown parts image with a mask over its visible sprite, onto the plane.
void draw_parts_images(int plane);
