// The main of every test binary: each test process runs headless, with its own
// empty config, data and runtime folders, so nothing of the user's is touched;
// every test starts from reset_engine_state, so the order of tests never
// matters.
#include <gtest/gtest.h>

#include "tests/support/engine_reset.h"
#include "tests/support/test_support.h"

namespace {

class EngineReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { reset_engine_state(); }
};

} // namespace

int main(int argc, char **argv)
{
    prepare_test_environment();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new EngineReset);
    return RUN_ALL_TESTS();
}
