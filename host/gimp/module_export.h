// The host library's side of the plug-in: loads a module, runs one export
// of the picture GIMP hands over, and answers the module's Save dialog
// with the path GIMP's own file chooser gave.  What needs a person (the
// module's boxes, the options) goes to the GIMP side through
// ExportAnswers.  Neither this header nor the GIMP side's include the
// platform's windows.h, whose TRUE and FALSE glib defines too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/gimp/save_procedures.h"
#include "host/imaging/image_source.h"

namespace ham4q::gimp {

// A message box of the module or of its Save dialog.
struct ModuleBox {
    enum class Icon { None, Stop, Question, Warning, Information };
    struct Button {
        int id;             // the answer it gives
        std::string label;  // "OK", "Cancel", "Yes", ...
    };
    std::string caption;
    std::string text;  // lines separated by '\n'
    Icon icon = Icon::None;
    std::vector<Button> buttons;  // left to right
    int defaultAnswer = 0;        // the button Return chooses
    int closeAnswer = 0;          // the answer when the box is closed
};

// One option as the module's Save dialog came up with it.
struct OptionState {
    const ModuleOption* option = nullptr;
    std::string label;               // the module's text, '&' before the mnemonic
    std::vector<std::string> items;  // a list's entries; none for a check box
    int value = 0;                   // 1 ticked, or the entry selected
};

// What the GIMP side answers, interactively or in batch.
class ExportAnswers {
  public:
    virtual ~ExportAnswers() = default;
    // The id of the button chosen.
    virtual int Ask(const ModuleBox& box) = 0;
    // Called once the Save dialog is up, with its options as it shows
    // them; changes them to the choices made.  False: cancelled.
    virtual bool Choose(std::vector<OptionState>& options) = 0;
    virtual void Progress(std::int32_t done, std::int32_t total) = 0;
};

struct ModuleExport {
    std::string modulePath;
    std::string outputPath;    // the file to write, ending in .ham
    std::string documentName;  // what the module derives its proposal from
    std::span<const ModuleOption> options;
    // The Screen list's entry the picture is made for before the module
    // gets it (scaled, padded with black, as ham4q export --mode does);
    // 0 as it is.
    int screen = 0;
};

struct ExportOutcome {
    bool written = false;
    bool declined = false;  // a Cancel or No was chosen
    std::string error;      // why nothing was written, on one line
};

// A name the module writes as it stands: one ending in .ham, in any case.
bool HasHamExtension(std::string_view path);

// One export of `image`.  A screen chosen in the options dialog that the
// picture is not made for starts the export again, the picture made for
// it and the dialog answered with the same choices; the module's size
// warning about a picture made for a screen is answered OK, as the
// command answers it.
ExportOutcome RunModuleExport(const ModuleExport& request, imaging::ImageSource& image, ExportAnswers& answers);

}  // namespace ham4q::gimp
