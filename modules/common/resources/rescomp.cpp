// The resource compiler: writes the module's resource section (names,
// export table, resources) and the linker version script that keeps only
// the exported names visible.  Both come from exports.list and the
// resource definitions, so neither is written twice.
//
//   rescomp [--quality] EXPORTS.LIST SECTION.BIN VERSION.SCRIPT
// --quality: the resources of the quality module, HAMX.4QE.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "modules/common/resources/module_resources.h"
#include "modules/common/resources/quality_module.h"

namespace {

bool ReadExports(const char* path, std::vector<win16::ModuleExport>& exports) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first, name;
        words >> first >> name;
        win16::ModuleExport entry;
        entry.name = name;
        if (first == "data") {
            entry.kind = win16::ModuleExport::Kind::Data;
        } else if (first == "entry") {
            entry.kind = win16::ModuleExport::Kind::Entry;
        } else {
            try {
                entry.ordinal = static_cast<std::uint16_t>(std::stoi(first));
            } catch (...) {
                entry.ordinal = 0;
            }
            if (entry.ordinal == 0) {
                std::cerr << path << ":" << lineNumber << ": bad export line: " << line << "\n";
                return false;
            }
        }
        if (name.empty()) {
            std::cerr << path << ":" << lineNumber << ": export without a name\n";
            return false;
        }
        exports.push_back(entry);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quality = argc > 1 && std::string(argv[1]) == "--quality";
    if (quality) --argc, ++argv;
    if (argc != 4) {
        std::cerr << "usage: rescomp [--quality] EXPORTS.LIST SECTION.BIN VERSION.SCRIPT\n";
        return 2;
    }
    win16::ModuleInfo info = quality ? ham4q::resources::QualityModuleResources() : ham4q::resources::ModuleResources();
    if (!ReadExports(argv[1], info.exports)) return 1;

    std::vector<std::uint8_t> section = win16::SerializeModuleInfo(info);
    std::ofstream bin(argv[2], std::ios::binary);
    bin.write(reinterpret_cast<const char*>(section.data()), static_cast<std::streamsize>(section.size()));

    std::ofstream script(argv[3]);
    script << "{\n  global:\n";
    for (const auto& entry : info.exports) script << "    " << entry.name << ";\n";
    script << "  local: *;\n};\n";
    return bin && script ? 0 : 1;
}
