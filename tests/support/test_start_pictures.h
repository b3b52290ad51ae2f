// The fixed interface and weather pictures every game start loads, for test
// games: small pictures of one colour (and the weather's masks of full ink),
// made with the project's image tool.
#pragma once
#include <string>

// Writes the containers into pack_dir (sources go to pack_dir + ".start").
void write_test_start_pictures(const std::string &pack_dir);
