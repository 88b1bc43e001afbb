#include "KvLastingText.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if __has_include(<link.h>)
#include <link.h>
#define KV_HAVE_PROGRAM_HEADERS 1
#endif

namespace {

struct CReadOnlyRange
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

// The read-only segments of the executable and of the libraries loaded with
// it, by address. A library loaded later is not among them: its texts are
// only taken for texts that may change.
std::vector<CReadOnlyRange> readOnlySegments()
{
    std::vector<CReadOnlyRange> ranges;
#ifdef KV_HAVE_PROGRAM_HEADERS
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* found = static_cast<std::vector<CReadOnlyRange>*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0)
                    continue;
                const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                found->push_back({begin, begin + segment.p_memsz});
            }
            return 0;
        },
        &ranges);
#endif
    std::sort(ranges.begin(), ranges.end(),
              [](const CReadOnlyRange& a, const CReadOnlyRange& b) { return a.begin < b.begin; });
    return ranges;
}

} // namespace

bool KvIsLastingText(const void* text, std::size_t bytes)
{
    static const std::vector<CReadOnlyRange> ranges = readOnlySegments();
    const auto first = reinterpret_cast<std::uintptr_t>(text);
    // The last range that begins at or before the text.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), first,
                                  [](std::uintptr_t address, const CReadOnlyRange& r) { return address < r.begin; });
    if (after == ranges.begin())
        return false;
    const CReadOnlyRange& range = *(after - 1);
    return first < range.end && bytes <= range.end - first;
}
