// The configuration file's hidden attribute, which only Windows has, and a save while another
// program holds the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "config_file_fixture.h"
#include "support/temp_dir.h"

namespace tirabel::store {
namespace {

TEST_F(ConfigFileTest, MarkedHiddenAloneAndStillWritten) {
    testing::write_bytes(file_, "[zbt]\r\na=1\r\n");
    ASSERT_TRUE(::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    config_.mark_hidden();
    // Hidden alone; Wine shows every file with the archive attribute, whatever is set, so that
    // one is left out of the comparison.
    EXPECT_EQ(::GetFileAttributesW(file_.c_str()) & ~DWORD{FILE_ATTRIBUTE_ARCHIVE},
              DWORD{FILE_ATTRIBUTE_HIDDEN})
        << "read-only cleared, hidden set";

    // Every save keeps it hidden: the new file is made hidden before it takes the old one's place.
    for (const char* value : {"2", "3"}) {
        config_.write("zbt", "a", value);
        EXPECT_EQ(config_.read("zbt", "a"), value);
        EXPECT_TRUE(::GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN) << "after saving " << value;
    }
}

// A virus scanner or a sync client holds the file for a moment: the save waits for it.
TEST_F(ConfigFileTest, ASaveWaitsForAFileHeldForAMoment) {
    testing::write_bytes(file_, "[zbt]\r\na=1\r\n");
    HANDLE held = ::CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread scanner([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::CloseHandle(held);
    });
    config_.write("zbt", "a", "2");
    scanner.join();
    EXPECT_EQ(config_.read("zbt", "a"), "2");
}

}  // namespace
}  // namespace tirabel::store
