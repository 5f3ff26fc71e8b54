// The participant list where only POSIX systems can put something else in its place: a FIFO,
// a device.
#include <gtest/gtest.h>

#include <filesystem>

#include "draw/participant_pool.h"
#include "hostile_files.h"
#include "store/file_io.h"
#include "store/pool_file.h"
#include "support/temp_dir.h"

namespace tirabel::store {
namespace {

using testing::TempDir;

// A list that cannot be read counts as empty, and nothing may make the start wait or read on
// without end.
TEST(PoolFile, WhatCannotBeReadAsAListGivesAnEmptyPool) {
    const struct {
        const char* what;
        void (*prepare)(const std::filesystem::path& file);
    } cases[] = {
        {"missing", [](const std::filesystem::path&) {}},
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
        {"a FIFO", [](const std::filesystem::path& f) { testing::make_fifo(f); }},
        {"a link to /dev/zero", [](const std::filesystem::path& f) { testing::make_device_link(f); }},
        {"one byte over the size limit",
         [](const std::filesystem::path& f) { testing::make_sparse_file(f, kListLimit + 1, "A0001\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / kPoolFileName;
        c.prepare(file);
        draw::ParticipantPool pool;
        testing::FifoRelease guard({file});
        load_pool_file(file, true, {}, pool);
        EXPECT_FALSE(guard.blocked()) << "the start waited in the open of a FIFO";
        EXPECT_TRUE(pool.empty());
    }
}

}  // namespace
}  // namespace tirabel::store
