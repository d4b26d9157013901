// The parser of the simulated machine's settings, from their text and from the environment.
#include "drivers/sim_settings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace drivers {

namespace {

// Turns settings text into a SimSettings in three layers. The environment loader reads an optional
// file and then a variable, and hands both to the same text parser. That parser cuts the text into
// lines and items, and each item goes to one function that checks it and writes a single setting.
// Items take effect in reading order, so a later value replaces an earlier one, except that
// csr-stuck entries pile up. The first bad item stops the parse with a message, and what was
// applied before it stays in the settings, so a caller that gets false should not use them.
constexpr std::size_t kMaxSettingsFile = 64 * 1024;

// Carriage return counts as blank here, so a file with CRLF line ends parses like one with plain
// newlines. The result is a view into the caller's text and copies nothing.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Letters yield 10 to 15 whatever the number base, so a decimal caller must still compare the
// result with its base. A character that is no digit gives -1.
int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal, or hexadecimal with 0x; at most 32 bits.
bool parseNumber(std::string_view text, std::uint32_t& value)
{
    unsigned base = 10;
    // The size test leaves a bare "0x" to the decimal branch, where the x is refused as a digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        const int d = digitValue(c);
        if (d < 0 || static_cast<unsigned>(d) >= base) return false;
        v = v * base + static_cast<unsigned>(d);
        // Checked after each digit: v is at most 0xFFFFFFFF before the next step, so v * 16 + 15
        // still fits in 64 bits and cannot wrap past the check.
        if (v > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Takes exactly six two-digit groups with colons between them: 6 * 2 + 5 = 17 characters. Group i
// starts at i * 3, so the last one occupies positions 15 and 16. Bytes are stored as they are
// parsed, so a failure in a later group leaves the earlier bytes changed.
bool parseMac(std::string_view text, MacAddress& mac)
{
    if (text.size() != 17) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        const int hi = digitValue(text[i * 3]);
        const int lo = digitValue(text[i * 3 + 1]);
        // The i < 5 test comes before the colon test because no character follows the last group;
        // position 17 would be past the end.
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != ':')) return false;
        mac[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

// Returns false for an unknown key or a value outside the key's range. hasValue tells "key" from
// "key=", which both arrive with an empty value.
bool applyItem(std::string_view key, std::string_view value, bool hasValue, SimSettings& s)
{
    std::uint32_t n = 0;
    // Leaves its result in n, which is meaningful only when the call returns true. Each key passes
    // its own upper bound, so the narrowing casts below lose nothing.
    auto number = [&](std::uint32_t max) { return hasValue && parseNumber(value, n) && n <= max; };
    if (key == "driver") {
        if (value == "present") s.driver = DriverPresence::Present;
        else if (value == "missing") s.driver = DriverPresence::Missing;
        else if (value == "no-interface") s.driver = DriverPresence::NoInterface;
        else return false;
    } else if (key == "driver-open") {
        if (value != "refuse" && value != "ok") return false;
        s.driverOpenRefused = value == "refuse";
    } else if (key == "adapters") {
        if (!number(kMaxSimAdapters)) return false;
        s.adapters = n;
    } else if (key == "revision") {
        if (!number(0xFF)) return false;
        s.revision = static_cast<std::uint8_t>(n);
    } else if (key == "mac") {
        // The address is for the first adapter; the device tests expect the second one's last byte
        // to be one higher.
        return parseMac(value, s.mac);
    } else if (key == "ndis") {
        if (value != "bound" && value != "none") return false;
        s.ndisBound = value == "bound";
    } else if (key == "ndis-stop") {
        if (value != "refuse" && value != "ok") return false;
        s.ndisStopRefused = value == "refuse";
    } else if (key == "link") {
        if (value == "down") s.link = LinkPartner::Down;
        else if (value == "10half") s.link = LinkPartner::Half10;
        else if (value == "10full") s.link = LinkPartner::Full10;
        else if (value == "100half") s.link = LinkPartner::Half100;
        else if (value == "100full") s.link = LinkPartner::Full100;
        else return false;
    } else if (key == "link-delay") {
        if (!number(600000)) return false;
        s.linkDelayMs = n;
    } else if (key == "eeprom") {
        if (value != "zeros") return false;
        s.eepromZeros = true;
    } else if (key == "eeprom-bits") {
        // The bound of 8 only limits the parse; 6 and 8 are the two widths accepted.
        if (!number(8) || (n != 6 && n != 8)) return false;
        s.eepromAddressBits = n;
    } else if (key == "csr-stuck") {
        // The value is a register number and a mask, each decimal or hexadecimal: "5:0x2000" adds
        // {5, 0x2000}. Register numbers end at 20. Repeating the key adds another entry instead of
        // replacing the last.
        const auto colon = value.find(':');
        std::uint32_t csr = 0;
        std::uint32_t mask = 0;
        if (colon == std::string_view::npos || !parseNumber(value.substr(0, colon), csr) ||
            csr > 20 || !parseNumber(value.substr(colon + 1), mask)) {
            return false;
        }
        s.csrStuck.push_back({csr, mask});
    } else if (key == "txfifo-stuck") {
        if (!number(0xFFFFFFFF)) return false;
        s.txFifoStuck = n;
    } else if (key == "rxfifo-stuck") {
        if (!number(0xFFFFFFFF)) return false;
        s.rxFifoStuck = n;
    } else if (key == "loopback-drop") {
        // The bare key means from the first frame on, the same as "loopback-drop=1". With an
        // equals sign a number is required, and zero is refused.
        if (!hasValue) {
            s.loopbackDropFrom = 1;
        } else {
            if (!number(0xFFFFFFFF) || n == 0) return false;
            s.loopbackDropFrom = n;
        }
    } else if (key == "tx-hang") {
        // A pure switch: even "tx-hang=1" is refused, and no item turns it off again.
        if (hasValue) return false;
        s.txHang = true;
    } else if (key == "filter") {
        if (value != "promiscuous") return false;
        s.promiscuousFilter = true;
    } else if (key == "tx-status") {
        if (!number(0x7FFFFFFF)) return false;
        s.txStatusBits = n;
    } else if (key == "rx-status") {
        if (!number(0x7FFFFFFF)) return false;
        // Larger values are accepted but only the low 16 bits are kept: 0x00018000 becomes 0x8000.
        s.rxStatusBits = n & 0x0000FFFF;
    } else if (key == "dma-alloc") {
        if (value != "refuse") return false;
        // Writes the same field as dma-alloc-limit, so of the two keys the later one counts.
        s.dmaAllocLimit = 0;
    } else if (key == "dma-alloc-limit") {
        if (!number(1000000)) return false;
        s.dmaAllocLimit = static_cast<int>(n);
    } else if (key == "dma-free") {
        if (value != "refuse") return false;
        s.dmaFreeRefused = true;
    } else if (key == "pacing") {
        if (value != "on" && value != "off") return false;
        s.pacing = value == "on";
    } else if (key == "segment-drop") {
        if (!number(0xFFFFFFFF)) return false;
        s.segmentDropEvery = n;
    } else if (key == "segment-corrupt") {
        if (!number(0xFFFFFFFF)) return false;
        s.segmentCorruptEvery = n;
    } else if (key == "segment-delay") {
        if (!number(60000)) return false;
        s.segmentDelayMs = n;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Parses "adapters=2; ndis=none # note" as the two items "adapters=2" and "ndis=none". Empty text
// is valid and changes nothing.
bool applySimSettings(std::string_view text, SimSettings& settings, std::string& error)
{
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // The comment is cut off before the line is split, so a semicolon after # starts no item.
        // Without a #, find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        while (!line.empty()) {
            const auto semi = line.find(';');
            const std::string_view item = trim(line.substr(0, semi));
            // The line is advanced before the item is looked at; otherwise the continue for an
            // empty item, as in "a=1;;b=2", would loop for ever.
            line = semi == std::string_view::npos ? std::string_view{} : line.substr(semi + 1);
            if (item.empty()) continue;
            // Only the first equals sign splits; further ones stay in the value.
            const auto eq = item.find('=');
            const std::string_view key = trim(item.substr(0, eq));
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view{} : trim(item.substr(eq + 1));
            if (!applyItem(key, value, eq != std::string_view::npos, settings)) {
                error = "bad adapter simulation setting \"" + std::string(item) + "\"";
                return false;
            }
        }
    }
    return true;
}

// The file is applied first, so VELT_ADAPTER_SIM can override single settings from it. With
// neither variable set, the settings keep what the caller put in them and the result is true.
bool loadSimSettingsFromEnvironment(SimSettings& settings, std::string& error)
{
    if (const char* file = std::getenv("VELT_ADAPTER_SIM_FILE"); file != nullptr && *file != 0) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = std::string("cannot read the adapter simulation file ") + file;
            return false;
        }
        std::string text;
        // One byte more than the limit is asked for, so a file of exactly 65536 bytes passes,
        // while a longer one fills the extra byte and is refused instead of being cut short.
        text.resize(kMaxSettingsFile + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // A file shorter than the buffer makes read set the fail bit; that is expected, and gcount
        // tells how much really came.
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxSettingsFile) {
            error = std::string("the adapter simulation file is too long: ") + file;
            return false;
        }
        if (!applySimSettings(text, settings, error)) return false;
    }
    if (const char* text = std::getenv("VELT_ADAPTER_SIM"); text != nullptr) {
        if (!applySimSettings(text, settings, error)) return false;
    }
    return true;
}

}  // namespace drivers
