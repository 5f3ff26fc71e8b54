// Reading the configuration at startup: every key the startup sequence consults, from a
// realistic peizhi.a (a show that was set up, styled and laid out), each read opening the file
// afresh as the program does. Also the first start, when there is no file at all.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/config_file.h"
#include "store/text_scrambler.h"
#include "text/codec.h"

namespace {

namespace fs = std::filesystem;
using tirabel::store::ConfigFile;
using tirabel::text::gbk;

enum class Kind { text, flag, title };

struct Key {
    const char* section;
    std::string key;
    std::string value;  // UTF-8; scrambled values are ASCII already
    Kind kind = Kind::text;
};

const char* const kLevels[] = {"特等奖", "一等奖", "二等奖", "三等奖",
                               "四等奖", "五等奖", "六等奖", "七等奖"};

// A show with five named levels, the options set, a styled title and moved elements.
std::vector<Key> realistic_keys() {
    std::vector<Key> keys;
    const char* names[] = {"特等奖", "一等奖", "二等奖", "三等奖", "幸运奖", "", "", ""};
    const char* quotas[] = {"1", "3", "10", "20", "50", "", "", ""};
    const char* batches[] = {"1", "3", "5", "10", "10", "1", "1", "1"};

    // Designated winners, scrambled the way they are prepared outside the program.
    const char* surnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄"};
    const char* given[] = {"伟", "芳", "晓东"};
    int r = 0;
    const auto next_r = [&r] { return r = (r + 5) % 6; };
    for (int k = 0; k < 24; ++k) {
        char ticket[8];
        std::snprintf(ticket, sizeof ticket, "A%04d", 17 * k + 3);
        const std::string plain = gbk(std::string(ticket) + " " + surnames[k % 8] + given[k / 8]);
        keys.push_back({"zbt", std::string(1, static_cast<char>('a' + k)),
                        tirabel::store::TextScrambler::scramble(plain, next_r)});
    }
    keys.push_back({"zbt", "禁用特效", "假", Kind::flag});
    for (int i = 0; i < 8; ++i) keys.push_back({"zbt", std::string(kLevels[i]) + "一次抽取人数", batches[i]});
    keys.push_back({"zbt", "滚动速度", "30"});
    keys.push_back({"zbt", "是否允许重复", "假", Kind::flag});
    keys.push_back({"zbt", "不显示按钮", "假", Kind::flag});
    for (int i = 0; i < 8; ++i) keys.push_back({"zbt", std::string(kLevels[i]) + "人数", quotas[i]});
    for (int i = 0; i < 8; ++i) keys.push_back({"zbt", kLevels[i], names[i]});
    keys.push_back({"zbt", "奖品图片宽", "320"});
    keys.push_back({"zbt", "奖品图片高", "240"});

    const char* labels[] = {"主标题", "副标题", "中奖人", "恭喜"};
    const char* faces[] = {"黑体", "幼圆", "宋体", "宋体"};
    const char* sizes[] = {"48", "26", "40", "36"};
    const char* colours[] = {"16777215", "65535", "65535", "33023"};
    for (int i = 0; i < 4; ++i) {
        keys.push_back({"yanse", std::string(labels[i]) + "字体", faces[i]});
        keys.push_back({"yanse", std::string(labels[i]) + "字体大小", sizes[i]});
        keys.push_back({"yanse", std::string(labels[i]) + "字体颜色", colours[i]});
    }

    keys.push_back({"zbt", "背景音乐", "真", Kind::flag});

    const char* elements[] = {"标签1",
                              "标签2",
                              "标签_中奖人",
                              "透明标签_恭喜",
                              "组合框1",
                              "透明标签_抽取进度",
                              "透明标签_奖项等级",
                              "超级按钮_开始",
                              "超级按钮_停止",
                              "透明标签_按钮移动",
                              "图片框_奖品"};
    int n = 0;
    for (const char* element : elements) {
        keys.push_back({"zweizhi", std::string(element) + "左边", std::to_string(40 + 37 * n)});
        keys.push_back({"zweizhi", std::string(element) + "顶边", std::to_string(20 + 61 * n)});
        ++n;
    }

    keys.push_back({"zbt", "zbt", "星河科技2026年度盛典抽奖", Kind::title});
    keys.push_back({"zbt", "fbt", "—— 幸运大抽奖 ——", Kind::title});
    return keys;
}

// The file as the program leaves it: sections in the order their first key was written,
// GBK, CR LF. The password is stored but startup does not read it.
std::string file_bytes(const std::vector<Key>& keys) {
    std::string out;
    for (const char* section : {"zbt", "yanse", "zweizhi"}) {
        out += "[" + std::string(section) + "]\r\n";
        for (const Key& k : keys) {
            if (std::string_view(k.section) == section) out += gbk(k.key) + "=" + gbk(k.value) + "\r\n";
        }
        if (std::string_view(section) == "zbt") out += "password=" + gbk("Q1wR2eT3") + "\r\n";
    }
    return out;
}

class Fixture {
public:
    Fixture() : keys_(realistic_keys()) {
        std::string pattern = (fs::temp_directory_path() / "tirabel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        std::ofstream(dir_ / "peizhi.a", std::ios::binary) << file_bytes(keys_);
        file_size_ = fs::file_size(dir_ / "peizhi.a");
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::vector<Key>& keys() const { return keys_; }
    fs::path present() const { return dir_ / "peizhi.a"; }
    fs::path missing() const { return dir_ / "absent" / "peizhi.a"; }
    std::uintmax_t file_size() const { return file_size_; }

private:
    std::vector<Key> keys_;
    fs::path dir_;
    std::uintmax_t file_size_ = 0;
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// range(0): 1 = a configured show, 0 = first start without a file.
void BM_StartupReadsEveryKey(benchmark::State& state) {
    const Fixture& f = fixture();
    const ConfigFile config(state.range(0) ? f.present() : f.missing());
    const std::string default_title = gbk("某某公司现场抽奖仪式");
    // A figure for keys that are not found would flatter the reader: check every value first.
    if (state.range(0)) {
        for (const Key& k : f.keys()) {
            const bool ok = k.kind == Kind::flag ? config.read_flag(k.section, k.key) == (k.value == "真")
                                                 : config.read(k.section, k.key) == gbk(k.value);
            if (!ok) {
                state.SkipWithError(("key reads back wrong: " + k.key).c_str());
                return;
            }
        }
    }
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const Key& k : f.keys()) {
            switch (k.kind) {
                case Kind::flag:
                    bytes += config.read_flag(k.section, k.key);
                    break;
                case Kind::title:
                    bytes += config.read(k.section, k.key, default_title).size();
                    break;
                case Kind::text:
                    bytes += config.read(k.section, k.key).size();
                    break;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.keys().size()));
    state.counters["keys"] = static_cast<double>(f.keys().size());
    state.counters["file_bytes"] = state.range(0) ? static_cast<double>(f.file_size()) : 0.0;
}
BENCHMARK(BM_StartupReadsEveryKey)->ArgName("file")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
