// The detail form's texts.
#include "workbench/browse_texts.h"

#include <cstdio>
#include <cstring>


namespace workbench {

std::string BrowseTypeText(std::uint32_t dataType) {
    switch (dataType) {
        case dmi_type::kCounter: return "Counter32";
        case dmi_type::kCounter64: return "Counter64";
        case dmi_type::kGauge: return "Gauge";
        case dmi_type::kInteger: return "Integer32";
        case dmi_type::kInteger64: return "Integer64";
        case dmi_type::kOctetString: return "Octet String";
        case dmi_type::kDisplayString: return "Display String";
        case dmi_type::kDate: return "Date";
        default: return "Unknown";
    }
}

std::string BrowseAccessText(std::uint32_t access) {
    static const char* const kTexts[] = {"Unknown", "Read-Only", "Read-Write", "Write-Only", "Unsupported"};
    return access < std::size(kTexts) ? kTexts[access] : "";
}

std::string BrowseStorageText(std::uint32_t storage) { return storage == 1 ? "Specific" : "Common"; }

std::string AccessStorageText(std::uint32_t access, std::uint32_t storage) {
    return BrowseAccessText(access) + ", " + BrowseStorageText(storage);
}

std::string NameWithId(const char* name, std::uint32_t id) {
    return std::string(name ? name : "") + " [ID = " + std::to_string(id) + "]";
}

std::string GroupKeysText(const DteGroupInfo& group) {
    std::string out;
    for (std::uint32_t i = 0; group.keys && i < group.keyCount; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(group.keys[i].attributeId);
    }
    return out;
}

std::string BrowseValueText(const DmiDataUnion& value) {
    switch (value.type) {
        case dmi_type::kCounter: return std::to_string(value.value.counter);
        case dmi_type::kGauge: return std::to_string(value.value.gauge);
        case dmi_type::kInteger: return std::to_string(value.value.integer);
        case dmi_type::kCounter64:
        case dmi_type::kInteger64: {
            const std::uint64_t v = value.value.counter64;
            char text[32];
            std::snprintf(text, sizeof text, "0x%X:0x%X", static_cast<unsigned>(v >> 32),
                          static_cast<unsigned>(v & 0xFFFFFFFFu));
            return text;
        }
        case dmi_type::kOctetString:
        case dmi_type::kDisplayString: {
            const DmiString* s = value.value.str;
            if (!s || !s->body) return {};
            std::string bytes(s->body, s->size);
            EscapeForDisplay(bytes, value.type);
            return bytes;
        }
        case dmi_type::kDate: {
            const DmiDate* d = value.value.date;
            if (!d) return {};
            return std::string(d->bytes, strnlen(d->bytes, 25));
        }
        default: return {};
    }
}

std::uint32_t EnumNumberOf(const DmiDataUnion& value) {
    switch (value.type) {
        case dmi_type::kCounter:
        case dmi_type::kGauge:
        case dmi_type::kInteger: return value.value.counter;
        case dmi_type::kCounter64:
        case dmi_type::kInteger64: return static_cast<std::uint32_t>(value.value.counter64);
        default: return 0;
    }
}

int EnumEntryIndexOf(std::span<const EnumEntry> entries, std::uint32_t number) {
    int found = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == number) found = static_cast<int>(i);
    }
    return found;
}

std::size_t ValueBoxLimit(std::uint32_t dataType) { return dataType == dmi_type::kDate ? kDateBufferSize : 0; }

}  // namespace workbench
