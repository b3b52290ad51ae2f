// Window skin 0 for test games, made with the project's image tool: frame 0
// (800 x 200, grey 0x30), 28 small button frames, the name plate (frame 29,
// 200 x 40 at (20, 10)), masks of full ink, a hit map with button 3 over
// (100..109, 50..59), and the two choice bars (664 x 63, grey 0x50).
#pragma once
#include <string>

// Writes the skin's containers into pack_dir (sources go to pack_dir + ".src").
void write_test_skin(const std::string &pack_dir);
