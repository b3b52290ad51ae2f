// The fixed interface and weather pictures every game start loads, for test
// games: small pictures of one colour (and the masks read with them, of full ink),
// made with the project's image tool.
#pragma once
#include <string>

// Writes the containers into pack_dir (sources go to pack_dir + ".start").
void write_test_start_pictures(const std::string &pack_dir);

// The start-up masks: "SaveEf.msk" (800 x 600) rises from 0 at the left
// edge to 255 at the right; "fog.msk" (800 x 600) is 128 everywhere.
inline int test_rule_mask_value(int x)
{
    return x * 255 / 799;
}
