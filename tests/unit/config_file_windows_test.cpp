// The configuration file's hidden attribute, which only Windows has.
#include <windows.h>

#include <gtest/gtest.h>

#include "config_file_fixture.h"
#include "temp_dir.h"

namespace tirabel::store {
namespace {

TEST_F(ConfigFileTest, MarkedHiddenAloneAndStillWritten) {
    testing::write_bytes(file_, "[zbt]\r\na=1\r\n");
    ASSERT_TRUE(::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    config_.mark_hidden();
    // Hidden alone; Wine shows every file with the archive attribute, whatever is set, so that
    // one is left out of the comparison.
    EXPECT_EQ(::GetFileAttributesW(file_.c_str()) & ~DWORD{FILE_ATTRIBUTE_ARCHIVE}, DWORD{FILE_ATTRIBUTE_HIDDEN})
        << "read-only cleared, hidden set";

    // A hidden file is replaced like any other; the new one is plain until it is marked again.
    config_.write("zbt", "a", "2");
    EXPECT_EQ(config_.read("zbt", "a"), "2");
    EXPECT_FALSE(::GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    config_.mark_hidden();
    EXPECT_TRUE(::GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace
}  // namespace tirabel::store
