/*
 * Shortens the path in place, without allocating.
 */
#include "plugin/default_name.h"

#include <cstring>

namespace ham4q {

void CutExtension(char* name) {
    char* fileName = name;
    for (char* at = name; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\') fileName = at + 1;
    // A leading dot counts too: "dir/.x" becomes "dir/".
    if (char* dot = std::strrchr(fileName, '.')) *dot = '\0';
}

}  // namespace ham4q
