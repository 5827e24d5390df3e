/* stb_image compiled into the fuzz targets, so that the fuzzer sees and
 * checks inside the decoder: these definitions take the place of the
 * system library's. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
