#pragma once
// The fields of a reset with three prize levels, for the reset tests of every system.
#include "store/interface_reset.h"
#include "text/codec.h"

namespace tirabel::store {

inline ResetFields three_levels() {
    ResetFields f;
    f.names = {text::gbk("特等奖"), text::gbk("一等奖"), text::gbk("二等奖"), "", "", "", "", ""};
    f.quotas = {"1", "3", "10", "", "", "", "", ""};
    f.batches = {"1", "1", "5", "1", "1", "1", "1", "1"};
    f.main_title = text::gbk("某某公司年会");
    f.subtitle = text::gbk("欢迎光临");
    f.frame_delay = "30";
    f.picture_width = "270";
    f.picture_height = "220";
    return f;
}

}  // namespace tirabel::store
