// libFuzzer target: the BIF readers over arbitrary bytes must never read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mif/bif.h"

namespace {

// Follows the offsets and counts of the image from the root down to single values. The results are
// thrown away: what matters is that the readers touch each place the input points to.
void walk(const BifImage& image) {
    BifRoot root;
    if (BifReadRoot(image, root) != BifStatus::Ok) return;
    std::string text;
    BifReadString(image, root.name, text);
    for (std::uint32_t p = 0; p < root.pathCount; ++p) {
        BifPath path;
        // Counts come straight from the input and may be huge, so the first record that cannot be
        // read ends the whole walk.
        if (BifReadPath(image, BifElementOffset(root.pathTable, p, kBifPathSize), path) != BifStatus::Ok) return;
        for (std::uint32_t e = 0; e < path.environmentCount; ++e) {
            BifPathEnvironment env;
            if (BifReadPathEnvironment(image, BifElementOffset(path.environments, e, kBifPathEnvironmentSize), env) != BifStatus::Ok) return;
            BifReadString(image, env.value, text);
        }
    }
    // The cap bounds the time spent on one input, as each group brings its own keys, attributes
    // and rows.
    for (std::uint32_t g = 0; g < root.groupCount && g < 4096; ++g) {
        BifGroup group;
        if (BifReadGroup(image, BifElementOffset(root.groupTable, g, kBifGroupSize), group) != BifStatus::Ok) return;
        BifReadString(image, group.className, text);
        for (std::uint32_t k = 0; k < group.keyCount; ++k) {
            std::uint32_t id;
            BifReadKeyId(image, BifElementOffset(group.keyList, k, kBifKeyIdSize), id);
        }
        for (std::uint32_t a = 0; a < group.attributeCount; ++a) {
            BifAttribute attribute;
            if (BifReadAttribute(image, BifElementOffset(group.attributeTable, a, kBifAttributeSize), attribute) != BifStatus::Ok) return;
            for (std::uint32_t e = 0; e < attribute.enumCount; ++e) {
                BifEnumEntry entry;
                BifReadEnumEntry(image, BifElementOffset(attribute.enumTable, e, kBifEnumEntrySize), entry);
                BifReadString(image, entry.name, text);
            }
            BifValue value;
            // Type and instrumented flag are passed on just as read, so odd combinations reach the
            // value reader too.
            BifReadValue(image, attribute.value, attribute.dataType, attribute.instrumented != 0, value);
        }
        std::vector<std::vector<BifTableCell>> rows;
        BifReadTableRows(image, group, rows);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process; the process id keeps fuzzers running side by side from overwriting
    // each other's file.
    static const std::string path = "/tmp/bif_fuzz_" + std::to_string(::getpid()) + ".bif";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes, so the image opened next sees the whole input.
    std::fclose(file);
    // Input that gives no image is skipped. The handle lives only as long as this if statement, so
    // it is released before the file is removed.
    if (BifImageHandle image = BifOpenImage(path)) walk(*image);
    std::remove(path.c_str());
    return 0;
}
