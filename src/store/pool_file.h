#pragma once
// 抽奖号码库.txt: one participant entry per line, GBK. A file saved as UTF-8 or UTF-16 by a
// desktop editor is converted to GB18030 first (text::text_file_to_gbk tells which it is).
#include <filesystem>
#include <string>
#include <vector>

#include "draw/participant_pool.h"

namespace tirabel::store {

inline constexpr const char* kPoolFileName = "抽奖号码库.txt";

// Line rules: a line ends at LF, a CR right before the LF is dropped, a lone CR stays in the
// entry, the last line needs no line end. A NUL or 0x1A byte ends the line's text; the rest of
// that line is skipped and reading goes on with the next line. Lines with no visible character
// (no bytes, or only tabs, spaces and other blanks: text::is_blank) are skipped; a line with
// visible text keeps its blanks as they are. Without repeats, lines equal to a non-empty designated name
// (GBK bytes) are left out. The file is opened for reading only; a missing, unreadable or
// directory path gives an empty pool.
void load_pool_file(const std::filesystem::path& file, bool repeats_allowed,
                    const std::vector<std::string>& designated_names, draw::ParticipantPool& pool);

// The same rules on bytes already in memory (used by the loader and by tests).
void parse_pool_bytes(std::string bytes, bool repeats_allowed,
                      const std::vector<std::string>& designated_names, draw::ParticipantPool& pool);

}  // namespace tirabel::store
