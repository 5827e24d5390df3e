// make_sample OUTPUT.png: draws the sample picture and writes it.
#include <cstdio>
#include <string>

#include "host/imaging/png_writer.h"
#include "tools/sample_picture.h"

// Draws the picture in memory and writes it to the single path given, returning 2 for wrong usage,
// 1 for a failed write and 0 for success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.png\n");
        return 2;
    }
    std::string error;
    if (!ham4q::imaging::WritePng(argv[1], ham4q::tools::MakeSamplePicture(), error)) {
        std::fprintf(stderr, "make_sample: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
