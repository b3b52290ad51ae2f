// The main of every test binary: each test process runs headless, with its own
// empty config, data and runtime folders, so nothing of the user's is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

int main(int argc, char **argv)
{
    prepare_test_environment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
