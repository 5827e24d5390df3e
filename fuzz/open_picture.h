// The picture readers behind `ham4q export`, reached the way the command
// reaches them: by OpenImage on a file holding the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/imaging/image_source.h"

namespace ham4q::fuzz {

// A name of a file holding `bytes` (the same file for each call, rewritten).
std::string PictureFile(std::span<const std::uint8_t> bytes);

// The decoded picture, or nullptr with `error` set.
std::unique_ptr<imaging::ImageSource> OpenPicture(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace ham4q::fuzz
