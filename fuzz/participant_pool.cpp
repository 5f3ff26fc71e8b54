// The participant pool against a plain vector of strings: appends, removals at any position
// (out-of-range ones included), loading by taking a packed buffer over, clearing; after every
// step the sizes agree and the entries asked for are the same.
#include "draw/participant_pool.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

using namespace tirabel;

namespace {

void check_same(const draw::ParticipantPool& pool, const std::vector<std::string>& model) {
    FUZZ_CHECK(pool.size() == model.size());
    FUZZ_CHECK(pool.empty() == model.empty());
    for (std::size_t pos = 1; pos <= model.size(); ++pos) FUZZ_CHECK(pool.at(pos) == model[pos - 1]);
    FUZZ_CHECK(pool.at(0).empty() && pool.at(model.size() + 1).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    draw::ParticipantPool pool;
    std::vector<std::string> model;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
            case 1: {  // append, the way a list is loaded entry by entry
                std::string entry = in.ConsumeRandomLengthString(40);
                pool.append(entry);
                model.push_back(std::move(entry));
                break;
            }
            case 2:
            case 3: {  // remove a drawn entry; positions one past either end are ignored
                const std::size_t pos = in.ConsumeIntegralInRange<std::size_t>(0, model.size() + 1);
                pool.remove(pos);
                if (pos >= 1 && pos <= model.size()) model.erase(model.begin() + static_cast<long>(pos - 1));
                break;
            }
            case 4: {  // look at one entry
                const std::size_t pos = in.ConsumeIntegralInRange<std::size_t>(0, model.size() + 1);
                const std::string_view entry = pool.at(pos);
                FUZZ_CHECK(pos >= 1 && pos <= model.size() ? entry == model[pos - 1] : entry.empty());
                break;
            }
            case 5: {  // load a packed buffer: entries back to back with their offsets
                const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 20);
                std::string bytes;
                std::vector<std::uint64_t> starts{0};
                std::vector<std::string> entries;
                for (std::size_t i = 0; i < count; ++i) {
                    entries.push_back(in.ConsumeRandomLengthString(20));
                    bytes += entries.back();
                    starts.push_back(bytes.size());
                }
                // A buffer whose offsets do not end where it ends is refused and leaves the pool empty.
                const bool broken = in.ConsumeBool() && !bytes.empty();
                if (broken) bytes.pop_back();
                pool.adopt(std::move(bytes), std::move(starts));
                model = broken || count == 0 ? std::vector<std::string>{} : std::move(entries);
                break;
            }
            case 6:
                pool.reserve(in.ConsumeIntegralInRange<std::size_t>(0, 64),
                             in.ConsumeIntegralInRange<std::size_t>(0, 1024));
                break;
            case 7:
                pool.clear();
                model.clear();
                break;
        }
        FUZZ_CHECK(pool.size() == model.size());
    }
    check_same(pool, model);
    return 0;
}
