// The 16-bit version resource (see version_block.h).
#include "win16/version_block.h"

#include "byte_io.h"

namespace win16 {

namespace {

// Converts version information to and from a tree of keyed nodes, stored as nested blocks that
// each begin with their total length and value length. SerializeVersionInfo builds the tree and
// Write lays it out; ParseVersionInfo lets Read rebuild it, then picks out the keys it knows. Both
// directions rely on the same field order and on four-byte alignment counted from the start of the
// resource.
struct Node {
    std::string key;
    std::vector<std::uint8_t> value;
    std::vector<Node> children;
};

void Write(detail::ByteWriter& out, const Node& node) {
    out.AlignTo4();
    std::size_t start = out.Size();
    // Holds the place of the block's length, known only once the children are written. The patched
    // length covers header, key, value and children, but not the padding before this block.
    out.U16(0);
    out.U16(static_cast<std::uint16_t>(node.value.size()));
    out.Text(node.key);
    out.AlignTo4();
    out.Bytes(node.value);
    for (const Node& child : node.children) Write(out, child);
    out.PatchU16(start, static_cast<std::uint16_t>(out.Size() - start));
}

std::optional<Node> Read(std::span<const std::uint8_t> all, std::size_t start) {
    if (start + 4 > all.size()) return std::nullopt;
    detail::ByteReader head(all.subspan(start));
    std::size_t length = head.U16();
    std::size_t valueLength = head.U16();
    // A length below 4 could not cover the two header words; refusing it also means the caller's
    // loop advances with each child.
    if (length < 4 || start + length > all.size()) return std::nullopt;
    // Offsets are relative to the resource, so alignment is on `all`.
    detail::ByteReader in(all.first(start + length));
    in.Skip(start + 4);
    Node node;
    node.key = in.Text();
    in.AlignTo4();
    node.value = in.Bytes(valueLength);
    if (!in.ok()) return std::nullopt;
    while (true) {
        in.AlignTo4();
        if (in.Remaining() < 4) break;
        std::size_t at = in.Offset();
        // The child sees only the bytes up to this block's end, so it cannot claim data beyond its
        // parent. One malformed child fails the whole tree.
        auto child = Read(all.first(start + length), at);
        if (!child) return std::nullopt;
        // Read returns no size, so the child's length word is read again to step over it.
        detail::ByteReader size(all.subspan(at));
        in.Skip(size.U16());
        node.children.push_back(std::move(*child));
    }
    return node;
}

std::vector<std::uint8_t> TextValue(const std::string& text) {
    std::vector<std::uint8_t> v(text.begin(), text.end());
    // The terminator counts towards the value length: "1.0" is stored as 4 bytes.
    v.push_back(0);
    return v;
}

}  // namespace

std::vector<std::uint8_t> SerializeVersionInfo(const VersionInfo& info) {
    detail::ByteWriter fixed;
    // This order must match the fields array in ParseVersionInfo, since the values carry no names.
    for (DWORD v :
         {info.fixed.signature, info.fixed.strucVersion, info.fixed.fileVersionMS, info.fixed.fileVersionLS,
          info.fixed.productVersionMS, info.fixed.productVersionLS, info.fixed.fileFlagsMask, info.fixed.fileFlags,
          info.fixed.fileOS, info.fixed.fileType, info.fixed.fileSubtype, info.fixed.fileDateMS, info.fixed.fileDateLS})
        fixed.U32(v);

    Node table{info.stringTableKey, {}, {}};
    for (const auto& s : info.strings) table.children.push_back({s.key, TextValue(s.value), {}});
    detail::ByteWriter pairs;
    for (std::uint16_t v : info.translation) pairs.U16(v);
    Node root{"VS_VERSION_INFO", fixed.Take(), {}};
    root.children.push_back({"StringFileInfo", {}, {table}});
    root.children.push_back({"VarFileInfo", {}, {{"Translation", pairs.Take(), {}}}});

    detail::ByteWriter out;
    Write(out, root);
    return out.Take();
}

std::optional<VersionInfo> ParseVersionInfo(std::span<const std::uint8_t> bytes) {
    auto root = Read(bytes, 0);
    // The fixed part is thirteen 32-bit values, 13 * 4 = 52 bytes; with that size checked, the
    // reads below cannot run short.
    if (!root || root->key != "VS_VERSION_INFO" || root->value.size() != 52) return std::nullopt;
    VersionInfo info;
    detail::ByteReader fixed(root->value);
    DWORD* fields[] = {&info.fixed.signature,     &info.fixed.strucVersion,     &info.fixed.fileVersionMS,
                       &info.fixed.fileVersionLS, &info.fixed.productVersionMS, &info.fixed.productVersionLS,
                       &info.fixed.fileFlagsMask, &info.fixed.fileFlags,        &info.fixed.fileOS,
                       &info.fixed.fileType,      &info.fixed.fileSubtype,      &info.fixed.fileDateMS,
                       &info.fixed.fileDateLS};
    for (DWORD* field : fields) *field = fixed.U32();
    for (const Node& child : root->children) {
        if (child.key == "StringFileInfo" && !child.children.empty()) {
            // Only the first string table is used; further ones are ignored.
            const Node& table = child.children.front();
            info.stringTableKey = table.key;
            for (const Node& s : table.children) {
                // Trailing zeros are dropped, which undoes the terminator TextValue adds.
                std::string value(s.value.begin(), s.value.end());
                while (!value.empty() && value.back() == '\0') value.pop_back();
                info.strings.push_back({s.key, value});
            }
        } else if (child.key == "VarFileInfo") {
            for (const Node& var : child.children) {
                if (var.key != "Translation") continue;
                // The value is taken as 16-bit words, and an odd last byte is left unread.
                detail::ByteReader pairs(var.value);
                while (pairs.Remaining() >= 2) info.translation.push_back(pairs.U16());
            }
        }
    }
    return info;
}

}  // namespace win16
