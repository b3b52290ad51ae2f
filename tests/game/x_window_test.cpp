// The path of a player's desktop: the real program in a real X window under
// Xvfb, its start-up dialog shown and accepted with the Return key (xdotool),
// the game window's frame taken with xwd and checked, and its icon read with
// xprop.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/registry.h"
#include "shell/config.h"
#include "shell/display_settings.h"
#include "shell/program_icon.h"
#include "tests/game/demo_frames.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

namespace {

// The first line a shell command prints (under timeout), or "".
std::string first_line(const std::string &command)
{
    std::string out;
    run_command({"/bin/sh", "-c", command}, &out);
    size_t end = out.find('\n');
    return end == std::string::npos ? out : out.substr(0, end);
}

uint32_t read_be32(const std::string &data, size_t at)
{
    const uint8_t *p = (const uint8_t *)data.data() + at;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// A window dump of xwd (ZPixmap, 32 bits per pixel) as an XRGB frame.
int parse_xwd(const std::string &data, DemoFrame *frame)
{
    if (data.size() < 100)
        return 0;
    uint32_t header_size = read_be32(data, 0), format = read_be32(data, 8);
    uint32_t width = read_be32(data, 16), height = read_be32(data, 20), byte_order = read_be32(data, 28);
    uint32_t bits = read_be32(data, 44), line = read_be32(data, 48), colours = read_be32(data, 76);
    size_t start = header_size + (size_t)colours * 12;
    if (format != 2 || bits != 32 || data.size() < start + (size_t)line * height)
        return 0;
    frame->width = (int)width;
    frame->height = (int)height;
    frame->pixels.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t *p = (const uint8_t *)data.data() + start + (size_t)y * line + 4 * x;
            uint32_t v = byte_order ? (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                    : (uint32_t)p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0];
            frame->pixels[(size_t)y * width + x] = v & 0x00FFFFFF;
        }
    return 1;
}

class XWindow : public testing::Test {
protected:
    void TearDown() override
    {
        kill_command(game);
        stop_server();
    }

    // Asked to end, the server removes its lock and socket (killed, it would
    // leave them, and every run would take one more display number).
    void stop_server()
    {
        if (server <= 0)
            return;
        kill(server, SIGTERM);
        for (int waited = 0; waited < 5000; waited += 50) {
            if (waitpid(server, nullptr, WNOHANG) == server) {
                server = -1;
                return;
            }
            usleep(50000);
        }
        kill_command(server);
        server = -1;
    }

    // Xvfb on the first free display from a number of this process's own.
    bool start_server()
    {
        for (int n = 100 + getpid() % 300, tries = 0; tries < 20; n++, tries++) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            struct stat st;
            if (stat(socket.c_str(), &st) == 0 || stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0)
                continue;
            display = ":" + std::to_string(n);
            server = spawn_command({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
            for (int waited = 0; waited < 5000; waited += 50) {
                if (stat(socket.c_str(), &st) == 0)
                    return true;
                if (waitpid(server, nullptr, WNOHANG) == server) {
                    server = -1; // the display was taken after all
                    break;
                }
                usleep(50000);
            }
            kill_command(server);
            server = -1;
        }
        return false;
    }

    std::string xdotool(const std::string &arguments)
    {
        return first_line("DISPLAY=" + display + " timeout 20 xdotool " + arguments);
    }

    std::string display;
    pid_t server = -1, game = -1;
};

TEST_F(XWindow, DialogAcceptedAndTheTitleFramePresented)
{
    ASSERT_TRUE(start_server()) << "Xvfb did not start";
    install_test_game(SORVANE_BINARY_DIR "/game");
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    int32_t position[2] = {0, 400};
    write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
    close_registry_key(key);

    // /s shows the dialog although DisableDialog is set. Under the sanitizers
    // the X, GL and D-Bus libraries keep memory to the end of the process, so
    // leaks are not looked for here (the headless runs look for the game's).
    game = spawn_command({tool_path("sorvane"), "/s"},
                 {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                  "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    std::string dialog = xdotool("search --sync --name 'startup settings'");
    ASSERT_NE(dialog, "") << "no start-up dialog";
    // A key that arrives before the dialog's first frame is lost, as it would
    // be on a loaded desktop: Return again while the dialog is still there.
    for (int tries = 0; tries < 50 && xdotool("search --name 'startup settings'") == dialog; tries++) {
        xdotool("windowfocus --sync " + dialog + " key Return");
        usleep(200000);
    }

    // The dialog's OK stored its choices: a window at step 0, the 1024 back
    // buffer (read once the game window is up, below).
    // The game window is the 800 x 600 window of the game's class (the dialog
    // carries the class too). Its title's text is revealed on the real clock:
    // the window is taken until the text shows.
    std::string dump = test_root() + "/window.xwd";
    DemoFrame frame;
    std::string game_window;
    int text = 0;
    for (int tries = 0; tries < 60 && text < 40; tries++) {
        usleep(200000);
        std::string list;
        run_command({"/bin/sh", "-c", "DISPLAY=" + display + " xdotool search --onlyvisible --classname sorvane_c"},
                    &list);
        size_t at = 0;
        while (at < list.size() && text < 40) {
            size_t end = list.find('\n', at);
            std::string id = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? list.size() : end + 1;
            DemoFrame taken;
            if (id.empty() || id == dialog ||
                run_command({"/bin/sh", "-c", "DISPLAY=" + display + " xwd -silent -id " + id + " -out " + dump}) != 0 ||
                !parse_xwd(read_test_file(dump), &taken) || taken.width != 800 || taken.height != 600)
                continue;
            frame = taken;
            game_window = id;
            text = count_text_pixels(frame, 0, 400, 800, 600);
        }
    }
    DisplaySettings settings;
    load_display_settings(&settings);
    EXPECT_EQ(settings.full_screen, 0);
    EXPECT_EQ(settings.back_buffer_width, 1024);
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    EXPECT_GE(text, 40) << "the title's text is not on the window";
    // Nothing of the message lies above the window's band: there the frame
    // shows the title picture (its bright lantern included) as it is.
    DemoFrame title;
    ASSERT_TRUE(read_demo_picture("title", &title));
    EXPECT_EQ(count_text_pixels(frame, 0, 0, 800, 380), count_text_pixels(title, 0, 0, 800, 380));

    // The window carries the program's own icon, drawn at both sizes: per
    // picture its width, its height and its ARGB pixels.
    std::string property;
    run_command({"/bin/sh", "-c",
                 "DISPLAY=" + display + " xprop -id " + game_window + " -notype -f _NET_WM_ICON 32c '=$0+' _NET_WM_ICON"},
                &property);
    std::vector<uint32_t> values;
    size_t at = property.find('=');
    while (at != std::string::npos && at + 1 < property.size()) {
        values.push_back((uint32_t)strtoul(property.c_str() + at + 1, nullptr, 10));
        at = property.find(',', at + 1);
    }
    std::vector<uint32_t> expected;
    for (int size : {PROGRAM_ICON_LARGE, PROGRAM_ICON_SMALL}) {
        std::vector<uint32_t> pixels((size_t)size * size);
        ASSERT_EQ(draw_program_icon(size, pixels.data()), 1);
        expected.push_back((uint32_t)size);
        expected.push_back((uint32_t)size);
        expected.insert(expected.end(), pixels.begin(), pixels.end());
    }
    EXPECT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size() && i < expected.size(); i++)
        if (values[i] != expected[i]) { ADD_FAILURE() << i << ": " << values[i] << " vs " << expected[i]; break; }

    // A termination signal closes the game like a fatal error: no question, exit 0.
    kill(game, SIGTERM);
    EXPECT_EQ(wait_for_command(game, 10000), 0);
    game = -1;
}

} // namespace
