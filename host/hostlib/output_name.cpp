#include "host/hostlib/output_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "contract/message_ids.h"
#include "win16/string_bundle.h"

namespace ham4q::host {

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool IsBlank(char c) { return c != '\0' && std::strchr(" \t\r\n\v\f", c) != nullptr; }

std::optional<std::string> FileTypeOf(const win16::ModuleInfo& info) {
    const auto* bundle = info.FindResource(
        win16::ResourceId::Number(win16::StringBundleNumber(static_cast<std::uint16_t>(messages::kFileType))),
        win16::ResourceId::Number(6));  // RT_STRING
    if (!bundle) return std::nullopt;
    auto text = win16::StringFromBundle(bundle->data, messages::kFileType % 16);
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

}  // namespace

SavedNameRule::SavedNameRule(std::string_view fileType) {
    const std::size_t open = fileType.rfind('(');
    if (open == std::string_view::npos) return;
    // The patterns: from the last '(' to the next ')', blanks left out.
    std::string patterns;
    for (std::size_t at = open + 1; at < fileType.size() && fileType[at] != ')'; ++at)
        if (!IsBlank(fileType[at])) patterns.push_back(fileType[at]);
    for (std::size_t start = 0; start <= patterns.size();) {
        std::size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string piece = patterns.substr(start, end - start);
        if (piece.size() >= 2) extensions_.push_back(Upper(piece.substr(2)));  // after "*."
        start = end + 1;
    }
    // The default extension: up to five characters from the one before the
    // first '.' after the '(', from its third on, cut at the first '*',
    // else ';', else ' ', else ')'.
    const std::size_t dot = fileType.find('.', open);
    if (dot == std::string_view::npos) return;
    std::string area(fileType.substr(dot - 1, 5));
    std::string extension = area.size() > 2 ? area.substr(2) : std::string();
    for (char stop : {'*', ';', ' ', ')'})
        if (std::size_t cut = extension.find(stop); cut != std::string::npos) {
            extension.resize(cut);
            break;
        }
    defaultExtension_ = extension;
}

SavedNameRule SavedNameRule::Of(const LoadedModule& module) {
    auto type = FileTypeOf(module.info());
    return type ? SavedNameRule(*type) : SavedNameRule();
}

std::optional<SavedNameRule> SavedNameRule::OfModuleFile(const std::string& path, std::string* error) {
    auto info = win16::ReadModuleInfo(path, error);
    if (!info) return std::nullopt;
    auto type = FileTypeOf(*info);
    return type ? SavedNameRule(*type) : SavedNameRule();
}

std::string SavedNameRule::SavedName(const std::string& path) const {
    if (defaultExtension_.empty()) return path;
    const std::size_t nameAt = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    const std::size_t dot = path.find('.', nameAt) == std::string::npos ? std::string::npos : path.rfind('.');
    if (dot != std::string::npos &&
        std::find(extensions_.begin(), extensions_.end(), Upper(path.substr(dot + 1))) != extensions_.end())
        return path;
    // The name part stays within the file system's name length: its stem
    // is shortened to make room, as the dialog does.
    std::string stem = path.substr(nameAt, (dot == std::string::npos ? path.size() : dot) - nameAt);
    const std::size_t tail = 1 + defaultExtension_.size();
    if (tail > NAME_MAX) return path;
    if (stem.size() + tail > NAME_MAX) stem.resize(NAME_MAX - tail);
    return path.substr(0, nameAt) + stem + "." + defaultExtension_;
}

std::optional<OutputNameProblem> FindOutputNameProblem(const std::string& path) {
    using Kind = OutputNameProblem::Kind;
    const fs::path name = fs::path(path).filename();
    if (name.string().find_first_of("*?") != std::string::npos)
        return OutputNameProblem{Kind::Pattern, "a name with * or ? is read as a pattern by the Save dialog"};
    if (name.empty() || name == "." || name == "..") return OutputNameProblem{Kind::Directory, "is a directory"};
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return OutputNameProblem{Kind::Directory, "is a directory"};
        if (!S_ISREG(status.st_mode)) return OutputNameProblem{Kind::NotRegularFile, "not a regular file"};
        return std::nullopt;
    }
    if (errno != ENOENT) return OutputNameProblem{Kind::Unreachable, std::strerror(errno)};
    const fs::path directory = fs::path(path).parent_path();
    if (stat(directory.c_str(), &status) != 0) return OutputNameProblem{Kind::MissingDirectory, std::strerror(errno)};
    if (!S_ISDIR(status.st_mode)) return OutputNameProblem{Kind::MissingDirectory, std::strerror(ENOTDIR)};
    return std::nullopt;
}

}  // namespace ham4q::host
