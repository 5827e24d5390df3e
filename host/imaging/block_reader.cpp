#include "host/imaging/block_reader.h"

#include <algorithm>

namespace ham4q::imaging {

std::span<const std::uint8_t> BlockReader::Bytes(std::uint64_t offset, std::size_t length) {
    const std::uint64_t size = input_.Size();
    if (offset > size || length > size - offset) return {};
    if (offset >= start_ && offset - start_ + length <= held_)
        return std::span(buffer_).subspan(static_cast<std::size_t>(offset - start_), length);
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(length, blockBytes_), size - offset));
    if (buffer_.size() < wanted) buffer_.resize(wanted);
    held_ = 0;
    start_ = offset;
    const ReadOutcome outcome = input_.ReadAt(offset, std::span(buffer_).first(wanted), error_);
    if (outcome != ReadOutcome::Ok) {
        failed_ = true;
        return {};
    }
    held_ = wanted;
    return std::span(buffer_).first(length);
}

}  // namespace ham4q::imaging
