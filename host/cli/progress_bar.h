// A one-line progress bar on standard error, redrawn in place.
#pragma once

#include <cstdint>
#include <string>

namespace ham4q::cli {

class ProgressBar {
  public:
    explicit ProgressBar(std::string label) : label_(std::move(label)) {}
    ~ProgressBar() { Finish(); }
    void Update(std::int32_t done, std::int32_t total);
    void Finish();  // ends the line, if one was drawn

  private:
    std::string label_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};

}  // namespace ham4q::cli
