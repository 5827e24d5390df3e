// The string table: every text the module shows.  "\r" is one carriage
// return, which a message box shows as a line break.
#include "modules/common/resources/string_table.h"

#include "modules/common/resources/string_ids.h"

namespace ham4q::resources {

const std::vector<StringEntry>& StringTable() {
    static const std::vector<StringEntry> table = {
        {16005,
         "Warning:\rthe image is not a standard\rsize. Some software may not be\r"
         "able to read this file.\r\rcommon sizes are:\r320x200  320x400"},
        {20000, "Amiga HAM Export"},
        {20001, "Sorry, this filter requires\rVandrelle 2.5 specific features."},
        {20003, "Save File as Format &Type:"},
        {20005, "Save"},
        {20006,
         "File extension: %s was entered, which is not allowed.\r\rIf you continue, your "
         "file will be saved as %s\r\rDo you want to continue?"},
        {20007, "None"},
        {idsDiskError, "Disk error. Cannot continue."},
        {20013, "Amiga HAM(*.HAM)"},
    };
    return table;
}

}  // namespace ham4q::resources
