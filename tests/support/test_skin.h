// Window skin 0 for test games, made with the project's image tool: frame 0
// (800 x 200, grey 0x30), 28 small button frames, the name plate (frame 29,
// 200 x 40 at (20, 10)), masks of full ink, a hit map with button 3 over
// (100..109, 50..59), and the two choice bars (664 x 63, grey 0x50).
#pragma once
#include <cstdint>
#include <string>

#include "tests/support/archive_fixtures.h"

// A picture of one colour (channels 3) or one grey value (channels 1).
TestPicture solid_picture(int w, int h, int channels, uint8_t value);

// Writes the skin's containers into pack_dir (sources go to pack_dir + ".src").
void write_test_skin(const std::string &pack_dir);
