// A box's text matched against a format: which texts fill its fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win16/user/box_strings.h"

namespace {

TEST(MatchFormatTest, FieldsAreTheTextsThatFillTheFormat) {
    struct Case {
        const char* name;
        const char* format;
        const char* text;
        bool matches;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"no field", "Save", "Save", true, {}},
        {"no field, other text", "Save", "Save as", false, {}},
        {"two strings", "Ext %s, saved as %s\r\rGo on?", "Ext bmp, saved as a.HAM\r\rGo on?", true, {"bmp", "a.HAM"}},
        {"an empty field", "Ext %s.", "Ext .", true, {""}},
        {"a field at the end", "Name: %s", "Name: a b", true, {"a b"}},
        {"a field holding the words after it",
         "%s saved as %s!",
         "x saved as y saved as z!",
         true,
         {"x", "y saved as z"}},
        {"numbers and widths", "%d of %5u (%lx)", "3 of    12 (ff)", true, {"3", "   12", "ff"}},
        {"a percent sign", "%d%% done", "40% done", true, {"40"}},
        {"a lone percent sign", "100%", "100%", true, {}},
        {"text after the format", "Ext %s.", "Ext bmp.!", false, {}},
        {"text short of the format", "Ext %s was entered", "Ext bmp", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fields{"left over"};
        const bool matches = win16::user::MatchFormat(c.format, c.text, fields);
        EXPECT_EQ(matches, c.matches) << c.name << ": expected " << c.matches << ", got " << matches;
        EXPECT_EQ(fields, c.fields) << c.name;
    }
}

}  // namespace
