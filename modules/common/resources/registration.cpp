// The resources a host reads to register the module: PIMI 1 (what kind of
// module it is and which image modes it takes) and _4QEM 1 (its command in
// the host's Export menu), each a 64-byte block; and the version block.
#include "modules/common/resources/registration.h"

#include <cstring>

namespace ham4q::resources {

namespace {

void PutWord(std::vector<std::uint8_t>& block, std::size_t offset, std::uint16_t value) {
    block[offset] = static_cast<std::uint8_t>(value & 0xFF);
    block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutText(std::vector<std::uint8_t>& block, std::size_t offset, const char* text) {
    std::memcpy(block.data() + offset, text, std::strlen(text) + 1);
}

}  // namespace

std::vector<std::uint8_t> ModuleInformationBlock() {
    std::vector<std::uint8_t> block(64, 0);
    PutWord(block, 0, 3);
    PutText(block, 2, "&Export");  // the kind of module, as a menu label
    PutWord(block, 10, 4);
    PutWord(block, 16, 16);
    PutWord(block, 20, 0x000E);  // bits 1, 2, 3: grayscale, indexed, RGB
    std::memcpy(block.data() + 22, "    ", 4);
    return block;
}

std::vector<std::uint8_t> ExportCommandBlock(const char* command) {
    std::vector<std::uint8_t> block(64, 0);
    PutWord(block, 0, 3);
    PutText(block, 2, command);
    return block;
}

win16::VersionInfo VersionBlock() {
    win16::VersionInfo info;
    info.fixed.fileVersionMS = 0x00020050;
    info.fixed.fileVersionLS = 0x00800000;
    info.fixed.productVersionMS = 0x00020050;
    info.fixed.productVersionLS = 0x00800000;
    info.fixed.fileFlagsMask = 0x3F;
    info.fixed.fileFlags = 0x03;
    info.fixed.fileOS = win16::VOS_DOS_WINDOWS16;
    info.fixed.fileType = win16::VFT_DLL;
    info.stringTableKey = "040904E4";
    info.strings = {
        {"CompanyName", "The ham4q developers"},
        {"FileDescription", "Vandrelle Ham Export Plugin"},
        {"FileVersion", "2.5"},
        {"InternalName", "Ham"},
        {"LegalCopyright", "Free to use, change and share"},
        {"OriginalFilename", "HAM.4QE"},
        {"ProductName", "Vandrelle Ham Export Plugin"},
        {"ProductVersion", "2.5"},
    };
    info.translation = {0x0409, 0x04E4};
    return info;
}

}  // namespace ham4q::resources
