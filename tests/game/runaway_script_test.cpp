// The real program as a child process, its start script a jump to itself: a
// termination signal still ends it within seconds, and its shut-down writes
// the system save file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "archive/little_endian.h"
#include "platform/files.h"
#include "screens/save_files.h"
#include "shell/config.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

// The processor time the child has used, in clock ticks (0 when unknown).
static long used_ticks(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t at = text.rfind(')');
    if (at == std::string::npos)
        return 0;
    // After the name: state, then fields 4..13, then utime and stime.
    long utime = 0, stime = 0;
    if (sscanf(text.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2)
        return 0;
    return utime + stime;
}

TEST(RunawayScript, TerminationSignalsEndTheRealProgramAndWriteTheSystemSave)
{
    ASSERT_TRUE(setup_save_folder());
    std::string system_save;
    resolve_game_path((std::string(save_folder) + "\\save000").c_str(), &system_save);
    const int signals[] = {SIGTERM, SIGINT};
    for (int signal_number : signals) {
        SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
        remove(system_save.c_str());
        std::string dir = make_test_game("runaway-" + std::to_string(signal_number),
                                         "    var 1 1000 0 9\nspin:\n    jump spin\n");
        install_test_game(dir);
        int game = spawn_command({tool_path("sorvane")});
        // The script spins once the processor time grows past the start-up's.
        long ticks_per_second = sysconf(_SC_CLK_TCK);
        for (int waited = 0; waited < 30000 && used_ticks(game) < ticks_per_second; waited += 50)
            usleep(50000);
        ASSERT_EQ(wait_for_command(game, 0), -1) << "the program ended before the signal";
        kill(game, signal_number);
        int status = wait_for_command(game, 10000);
        if (status < 0)
            kill_command(game);
        EXPECT_EQ(status, 0);
        std::string saved = read_test_file(system_save);
        ASSERT_EQ(saved.size(), (size_t)SYSTEM_SAVE_BYTES);
        EXPECT_EQ(read_u16_le((const uint8_t *)saved.data() + 4), 9);
    }
}
