// The UI of a whole export run as with --yes: every question answered yes,
// the save dialog given the target, and the text of each box kept.  The
// back end is in use while the object lives.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "win16/backends.h"
#include "win16/windows.h"

namespace ham4q::testing {

class YesToAllUi {
  public:
    explicit YesToAllUi(const std::string& target) {
        win16::NonInteractiveOptions options;
        options.yesToAll = true;
        options.transcript = &transcript_;
        options.dialogActions = {win16::TypeText(edt1, target)};
        win16::SetUiBackend(std::make_shared<win16::NonInteractiveBackend>(options));
    }
    ~YesToAllUi() { win16::SetUiBackend(nullptr); }
    YesToAllUi(const YesToAllUi&) = delete;
    YesToAllUi& operator=(const YesToAllUi&) = delete;

    // Every box's text so far.
    std::string Boxes() const { return transcript_.str(); }

  private:
    std::ostringstream transcript_;
};

}  // namespace ham4q::testing
