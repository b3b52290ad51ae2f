// The parts images: one masked picture per sprite (plane 2021 + n) drawn
// over the visible sprite at an offset from its corner. The records
// (`parts_images`) and their saved layout belong to the save files.
#pragma once
#include "screens/save_files.h"

// The parts image of sprite n at (x, y): "<name>.gux" into plane 2021 + n
// with "<name>.msk" as its mask, kept when the name is the loaded one
// (ignoring case); then shown. A LayerLoadResult (the file that failed).
int load_parts_image(int n, int x, int y, const char *name);

// What a parts image of name would read (the picture with its size rule as
// a slot's restore reads it, and the mask), checked without touching the
// loaded ones: 1, or 0 with the failing file's name in failed
// (CHECKED_NAME_BYTES of archive/image_loader.h).
int check_parts_image_files(const char *name, char *failed);
void show_parts_image(int n, int on);

// Every shown parts image with a mask over its visible sprite, onto the plane.
void draw_parts_images(int plane);
