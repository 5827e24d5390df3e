// The plug-in's export procedures: one for each module, each with the
// choices of that module's Save dialog as its parameters.  Plain data,
// read by both sides of the plug-in.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ham4q {
struct ScreenMode;
}

namespace ham4q::gimp {

// One value per option of a procedure, in its order; -1 leaves an option
// as the module's dialog came up with it.
using OptionValues = std::vector<int>;

// An option that another one decides: while the option named `parameter`
// has the value `when`, this one can only have `value`.
struct DecidedBy {
    const char* parameter;
    int when;
    int value;
    const char* reason;  // why another value is refused
};

// One choice of a module's Save dialog: a parameter of the procedure and a
// control of the plug-in's options dialog.  A parameter of -1 leaves the
// control as the module set it; 0 to `highest` sets it (a check box
// ticked when 1, a list's entry by its place).
struct ModuleOption {
    const char* parameter;    // the procedure's parameter name
    const char* description;  // shown in GIMP's procedure browser
    int control;              // the control's id in the module's Save dialog
    int highest;              // 1 for a check box
    bool remembered;          // the last choice is offered again next time
    const DecidedBy* decidedBy = nullptr;
    const char* tooltip = nullptr;  // the options dialog's, else the description
};

struct SaveProcedure {
    const char* name;        // the procedure's name
    const char* moduleFile;  // the module it runs, found beside the plug-in
    const char* menuLabel;   // its name in the export dialog's list of types
    const char* blurb;
    std::span<const ModuleOption> options;
    int priority;  // GIMP picks the handler of the lowest for a name ending in .ham
};

// The classic module's procedure first; GIMP picks the quality module's
// for a name ending in .ham, the classic one is chosen in the list of
// file types.
std::span<const SaveProcedure> SaveProcedures();
const SaveProcedure* FindSaveProcedure(std::string_view name);

const ModuleOption* FindOption(std::span<const ModuleOption> options, std::string_view parameter);

// What the options dialog shows when the pointer rests on the option's
// control.
const char* TooltipOf(const ModuleOption& option);

// The screen mode the "screen" option names, or none (0, -1, or no such
// option).
const ScreenMode* ChosenScreen(std::span<const ModuleOption> options, const OptionValues& values);

// Why `values` cannot be entered together (an option set otherwise than
// the one deciding it allows, or ScreenConflictIn's), or nothing when
// they can.
std::string ConflictIn(std::span<const ModuleOption> options, const OptionValues& values);
// Why a screen cannot go with the other values: a HAM8 screen without
// HAM8, Interlace set otherwise than the screen interlaces.
std::string ScreenConflictIn(std::span<const ModuleOption> options, const OptionValues& values);

}  // namespace ham4q::gimp
