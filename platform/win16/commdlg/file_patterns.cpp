/*
 * Splits a file-type filter into pairs and tests names against wildcard patterns. MatchesPatterns
 * cuts its list at each ';', trims the pieces and hands them to MatchesPattern until one fits.
 */
#include "file_patterns.h"

#include <cctype>
#include <cstring>

namespace win16::commdlg {

namespace {

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;
    // Iterative wildcard match with one backtracking point for the last '*'.
    std::size_t n = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // The last '*' takes one more character and the rest is tried again. For "aab" and
            // "*ab", 'b' fails against the second 'a', so matching resumes at name index 1 and
            // succeeds.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<FilterPair> ParseFilter(LPCSTR filter) {
    std::vector<FilterPair> pairs;
    if (!filter) return pairs;
    const char* at = filter;
    // For "Text", "*.txt" and an empty string, at moves by 5, then by 6, and stops on the NUL. The
    // list must end in that empty description, as nothing else bounds the loop.
    while (*at) {
        FilterPair pair;
        pair.description = at;
        at += pair.description.size() + 1;
        pair.patterns = at;
        at += pair.patterns.size() + 1;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

bool MatchesPatterns(std::string_view name, std::string_view patterns) {
    while (true) {
        std::size_t end = patterns.find(';');
        std::string_view piece = Trimmed(patterns.substr(0, end));
        // Empty pieces match nothing, so an empty pattern list rejects every name.
        if (!piece.empty() && MatchesPattern(name, piece)) return true;
        if (end == std::string_view::npos) return false;
        patterns.remove_prefix(end + 1);
    }
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace win16::commdlg
