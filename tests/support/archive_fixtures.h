// Fixtures of the archive and image tests: folders of files packed with the
// arc tool, byte patches of a packed archive, PNG files written with libpng and
// containers made from them with the gux tool.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Writes each {name, contents} into a fresh folder under the test root and
// packs it with "arc pack"; returns the archive's path (the folder is
// folder_name, the archive folder_name + ".arc" beside it unless archive_path).
std::string pack_test_archive(const std::string &folder_name,
                              const std::vector<std::pair<std::string, std::string>> &files,
                              const std::string &archive_path = "");

// Byte offset of the group record whose ext is ext in the archive at path, or -1.
long find_group_record(const std::string &archive, const char *ext);

// Overwrites bytes of a file at offset (native path).
void patch_file(const std::string &path, long offset, const std::string &bytes);
void patch_u32(const std::string &path, long offset, uint32_t value);

// Reads what remains of a stream.
std::string read_stream(FILE *file);

// A decoded picture of the tests: width x height pixels, channels bytes each
// (1 grey or palette index, 3 RGB, 4 RGBA), rows top to bottom.
struct TestPicture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette; // RGB triples, for a palette PNG
};

// A picture whose pixels follow a simple pattern of (x, y, channel, seed).
TestPicture make_test_picture(int width, int height, int channels, int seed);

// Writes the picture as a PNG (palette PNG when it has a palette, 8 bits per
// channel otherwise). 16-bit asks for 16 bits per channel.
void write_test_png(const std::string &path, const TestPicture &picture, int sixteen_bit = 0);

// Reads a PNG written by the gux tool (any 8-bit PNG; palette ones keep their indices).
TestPicture read_test_png(const std::string &path);

// The colour planes of a picture as the containers store them (blue, green,
// red; or alpha, red, green, blue for RGBA; or the one plane of grey).
std::vector<uint8_t> picture_planes(const TestPicture &picture);

// Runs "gux encode" with the arguments (options, then OUT and the images);
// throws when it fails.
void encode_test_container(const std::vector<std::string> &arguments);

// A fresh folder that is both the install folder (InstallDir) and the
// current directory, as at game start-up.
std::string make_install_folder(const std::string &name);
