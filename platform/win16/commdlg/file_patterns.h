// File-type filters and wildcard patterns of the file dialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win16/windows.h"

namespace win16::commdlg {

struct FilterPair {
    std::string description;
    std::string patterns;  // one or more patterns separated by ';'
};

// The pairs of a filter list: description NUL patterns NUL ... ending at an
// empty description.  A null list gives no pairs.
std::vector<FilterPair> ParseFilter(LPCSTR filter);

// True when the file name matches one of the ';'-separated wildcard
// patterns ('*' any run, '?' one character), ignoring letter case.
// "*.*" matches every name, also one without a dot.
bool MatchesPatterns(std::string_view name, std::string_view patterns);

bool HasWildcards(std::string_view name);

}  // namespace win16::commdlg
