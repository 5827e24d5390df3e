// The save dialog's initial name: the document's name without its extension.
#pragma once

namespace ham4q {

// Cuts name at the last "." of its file-name part; a "." in a directory
// name is not an extension.  Both '/' and '\' separate directories.
void CutExtension(char* name);

}  // namespace ham4q
