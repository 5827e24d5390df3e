// The module-information section: serialising it, parsing it, and finding
// it in an ELF module file.
#include "win16/module_file.h"

#include <elf.h>
#include <strings.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "byte_io.h"

namespace win16 {

namespace {

// ParseModuleInfo accepts this number alone, so a change to the order or width of any field in
// SerializeModuleInfo needs a new one, and sections written under the old number are then refused.
constexpr std::uint16_t kLayoutVersion = 1;
// 256 MiB. ReadModuleInfo holds the whole file in memory, so the limit is tested before the buffer
// is sized.
constexpr std::size_t kLargestModuleFile = 256u << 20;

// A marker byte comes first, 1 for a name and 0 for a number, so that ReadId knows which form
// follows. The number 6 is written as the byte 0 and then 6 in 16 bits.
void WriteId(detail::ByteWriter& out, const ResourceId& id) {
    if (id.isName) {
        out.U8(1);
        out.Counted(id.name);
    } else {
        out.U8(0);
        out.U16(id.number);
    }
}

ResourceId ReadId(detail::ByteReader& in) {
    if (in.U8() == 1) return ResourceId::Name(in.Counted());
    return ResourceId::Number(in.U16());
}

// The reason is dropped when the caller passed no string to receive it.
bool Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

}  // namespace

// The integer test must come first: such a pointer carries a number and must not be dereferenced.
// Of real text, "#12" gives the number 12 and "MENU" stays a name.
ResourceId ResourceId::FromApi(LPCSTR text) {
    if (IS_INTRESOURCE(text)) return Number(static_cast<std::uint16_t>(reinterpret_cast<uintptr_t>(text)));
    if (text[0] == '#') return Number(static_cast<std::uint16_t>(std::strtoul(text + 1, nullptr, 10)));
    return Name(text);
}

// Names match without regard to case. A name never matches a number, even if its text is made of
// digits.
bool ResourceId::Matches(const ResourceId& other) const {
    if (isName != other.isName) return false;
    return isName ? strcasecmp(name.c_str(), other.name.c_str()) == 0 : number == other.number;
}

// The first match in list order wins. The result points into the resources vector, so it holds
// only while that list is neither changed nor destroyed.
const ModuleResource* ModuleInfo::FindResource(const ResourceId& resName, const ResourceId& type) const {
    for (const auto& resource : resources)
        if (resource.type.Matches(type) && resource.name.Matches(resName)) return &resource;
    return nullptr;
}

// Entries of another kind are passed over even when their ordinal matches, so an initialisation
// entry cannot be looked up this way.
const ModuleExport* ModuleInfo::FindExport(std::uint16_t ordinal) const {
    for (const auto& entry : exports)
        if (entry.kind == ModuleExport::Kind::Procedure && entry.ordinal == ordinal) return &entry;
    return nullptr;
}

// The order of the writes is the format, and ParseModuleInfo reads the fields back in the same
// order. Each list is preceded by its count in 16 bits, and each resource's data by its size in
// 32.
std::vector<std::uint8_t> SerializeModuleInfo(const ModuleInfo& info) {
    detail::ByteWriter out;
    for (char c : std::string("W16M")) out.U8(static_cast<std::uint8_t>(c));
    out.U16(kLayoutVersion);
    out.U16(info.heapSize);
    out.Counted(info.name);
    out.Counted(info.description);
    out.U16(static_cast<std::uint16_t>(info.exports.size()));
    for (const auto& entry : info.exports) {
        out.U16(entry.ordinal);
        out.U8(static_cast<std::uint8_t>(entry.kind));
        out.Counted(entry.name);
    }
    out.U16(static_cast<std::uint16_t>(info.resources.size()));
    for (const auto& resource : info.resources) {
        WriteId(out, resource.type);
        WriteId(out, resource.name);
        out.U32(static_cast<std::uint32_t>(resource.data.size()));
        out.Bytes(resource.data);
    }
    return out.Take();
}

// Past the magic and the version, reads are not checked one by one. The reader remembers a
// failure, both loops stop on it, and the test at the end discards the partly filled result.
std::optional<ModuleInfo> ParseModuleInfo(std::span<const std::uint8_t> bytes, std::string* error) {
    detail::ByteReader in(bytes);
    // The size is tested first, so that the comparison does not read past a shorter input.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "W16M", 4) != 0) {
        Fail(error, "no module information (bad magic)");
        return std::nullopt;
    }
    in.Skip(4);
    if (in.U16() != kLayoutVersion) {
        Fail(error, "module information of an unknown layout");
        return std::nullopt;
    }
    ModuleInfo info;
    info.heapSize = in.U16();
    info.name = in.Counted();
    info.description = in.Counted();
    unsigned exportCount = in.U16();
    for (unsigned i = 0; i < exportCount && in.ok(); ++i) {
        ModuleExport entry;
        entry.ordinal = in.U16();
        std::uint8_t kind = in.U8();
        // Only kinds 0 to 2 are accepted. The entry is still appended, but the failure set here
        // makes the whole parse return nothing.
        if (kind > 2) in.Fail();
        entry.kind = static_cast<ModuleExport::Kind>(kind);
        entry.name = in.Counted();
        info.exports.push_back(std::move(entry));
    }
    unsigned resourceCount = in.U16();
    for (unsigned i = 0; i < resourceCount && in.ok(); ++i) {
        ModuleResource resource;
        resource.type = ReadId(in);
        resource.name = ReadId(in);
        resource.data = in.Bytes(in.U32());
        info.resources.push_back(std::move(resource));
    }
    if (!in.ok()) {
        Fail(error, "damaged module information");
        return std::nullopt;
    }
    return info;
}

std::optional<ModuleInfo> ReadModuleInfo(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // LoadLibrary searches this message for the system's out-of-memory text to choose its
        // error code, so the strerror part has to stay.
        Fail(error, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::vector<std::uint8_t> image;
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which becomes 0 here and is refused below as too short.
    auto size = static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0));
    if (size > kLargestModuleFile) {
        Fail(error, path + ": too large to be a module");
        return std::nullopt;
    }
    file.seekg(0);
    image.resize(size);
    file.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(size));

    auto notModule = [&](const char* why) {
        Fail(error, path + ": not a module file (" + why + ")");
        return std::nullopt;
    };
    Elf64_Ehdr header;
    if (size < sizeof header) return notModule("too short");
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return notModule("not a 64-bit ELF file");
    // Comparing by subtraction and division keeps large header values from wrapping. With 1000
    // bytes and the table at 800, the 200 left hold at most 3 headers of 64 bytes. The last test
    // also refuses a file with no sections.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff > size ||
        header.e_shnum > (size - header.e_shoff) / sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return notModule("bad section table");
    // The index must be below e_shnum, whose table was checked above. The header is copied out
    // because its place in the image need not be aligned.
    auto section = [&](unsigned index) {
        Elf64_Shdr s;
        std::memcpy(&s, image.data() + header.e_shoff + index * sizeof s, sizeof s);
        return s;
    };
    Elf64_Shdr names = section(header.e_shstrndx);
    if (names.sh_offset > size || names.sh_size > size - names.sh_offset) return notModule("bad section names");
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s = section(i);
        if (s.sh_name >= names.sh_size) continue;
        const char* name = reinterpret_cast<const char*>(image.data() + names.sh_offset + s.sh_name);
        std::size_t room = names.sh_size - s.sh_name;
        // A length equal to the room means that no terminator was found, so strcmp must not run on
        // that name.
        if (strnlen(name, room) == room || std::strcmp(name, kModuleInfoSection) != 0) continue;
        // A SHT_NOBITS section takes up no bytes in the file, so its offset and size describe
        // nothing that could be parsed.
        if (s.sh_type == SHT_NOBITS || s.sh_offset > size || s.sh_size > size - s.sh_offset)
            return notModule("bad module-information section");
        return ParseModuleInfo(std::span(image).subspan(s.sh_offset, s.sh_size), error);
    }
    return notModule("it has no module-information section");
}

}  // namespace win16
