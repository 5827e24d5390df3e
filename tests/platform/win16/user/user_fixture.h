// What the USER tests share: a scripted backend, a host window, and texts
// with far addresses.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "win16/backends.h"
#include "win16/far.h"
#include "win16/windows.h"

namespace user_test {

// A NUL-terminated text with a far address of exactly its size.
class FarText {
  public:
    explicit FarText(const std::string& text, std::size_t size = 0)
        : bytes_(std::max(size, text.size() + 1)), mapping_(std::as_writable_bytes(std::span<char>(bytes_))) {
        std::copy(text.begin(), text.end(), bytes_.begin());
    }
    LPARAM far() const { return static_cast<LPARAM>(mapping_.address()); }
    std::string text() const { return bytes_.data(); }

  private:
    std::vector<char> bytes_;
    win16::FarMapping mapping_;
};

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        script = std::make_shared<win16::ScriptedBackend>();
        win16::SetUiBackend(script);
        host = CreateWindow("HostFrame", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300, 0, 0, 0, nullptr);
        ASSERT_NE(host, 0);
    }
    void TearDown() override {
        DestroyWindow(host);
        EXPECT_TRUE(script->Errors().empty()) << ::testing::PrintToString(script->Errors());
        win16::SetUiBackend(nullptr);
    }

    std::shared_ptr<win16::ScriptedBackend> script;
    HWND host = 0;
};

}  // namespace user_test
