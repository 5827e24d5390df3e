/*
 * Moves text between strings and dialog controls through local buffers. Where a message carries a
 * text address, the buffer is mapped to a far address that stays mapped until the message has been
 * answered.
 */
#include "control_text.h"

#include <climits>
#include <cstddef>
#include <span>
#include <vector>

#include "win16/far.h"

namespace win16::commdlg {

namespace {

// A name field may hold a whole path.
constexpr int kItemTextSize = PATH_MAX + 1;

}  // namespace

std::string ItemText(HWND dialog, int id) {
    std::vector<char> buffer(kItemTextSize, '\0');
    int length = GetDlgItemText(dialog, id, buffer.data(), kItemTextSize);
    if (length < 0) length = 0;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void AddItemString(HWND dialog, int id, UINT addMessage, const std::string& text) {
    // The mapping needs writable bytes, which the const text cannot give, hence the copy with its
    // own terminator.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    FarMapping far(std::as_writable_bytes(std::span(buffer)));
    SendDlgItemMessage(dialog, id, addMessage, 0, static_cast<LPARAM>(far.address()));
}

std::string ItemEntry(HWND dialog, int id, UINT lengthMessage, UINT textMessage, int index) {
    LRESULT length = SendDlgItemMessage(dialog, id, lengthMessage, static_cast<WPARAM>(index), 0);
    // Without a selection the index is -1; a negative length must not reach the buffer size below.
    if (index < 0 || length < 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    FarMapping far(std::as_writable_bytes(std::span(buffer)));
    SendDlgItemMessage(dialog, id, textMessage, static_cast<WPARAM>(index), static_cast<LPARAM>(far.address()));
    return std::string(buffer.data());
}

}  // namespace win16::commdlg
