// A generated MIF text of a given size for the front-half benchmark: one component with many
// groups of attributes of every common kind, comments and multi-line descriptions.
#pragma once

#include <cstddef>
#include <string>

// Builds the text in one string: a fixed head with a path and an enumeration, then numbered groups
// until the size is reached, then the closing line. The head is written whatever the size, so a
// small or zero size gives a component with no groups, and the result usually runs somewhat past
// the size asked for.
inline std::string FrontBenchMif(std::size_t bytes)
{
    std::string text;
    // The spare 4096 bytes hold the last group, which may start just below the limit, and the
    // closing line, so a large text grows without reallocation.
    text.reserve(bytes + 4096);
    text += "// Generated for the compiler benchmark\n";
    text += "Start Component\n  Name = \"Benchmark Component\"\n";
    text += "  Description = \"A component with many groups, \"\n                \"for timing the compiler\"\n";
    text += "  Start Path\n    Name = \"Agent\"\n    Win32 = \"agent.dll\"\n  End Path\n";
    text += "  Start Enum\n    Name = \"Level\"\n    Type = Integer\n    0 = \"Low\"\n    1 = \"High\"\n  End Enum\n";
    for (unsigned id = 1; text.size() < bytes; ++id) {
        const std::string n = std::to_string(id);
        text += "  Start Group\n";
        text += "    Name = \"Group " + n + "\"\n";
        // Group 1 alone takes the ComponentID class; the number keeps the other class names
        // distinct, as in Velt|Bench2|001.
        text += id == 1 ? std::string("    Class = \"DMTF|ComponentID|001\"\n")
                        : "    Class = \"Velt|Bench" + n + "|001\"\n";
        text += "    Id = " + n + "\n";
        text += "    Description = \"Group number " + n + " of the benchmark, with a longer text \"\n";
        text += "                  \"that runs on over two literals\"\n";
        text += "    // Attributes of every common kind\n";
        text += "    Start Attribute\n      Name = \"Label\"\n      Id = 1\n      Access = Read-Only\n"
                "      Storage = Common\n      Type = String(64)\n      Value = \"Label of group " + n + "\"\n"
                "    End Attribute\n";
        text += "    Start Attribute\n      Name = \"Count\"\n      Id = 2\n      Access = Read-Write\n"
                "      Type = Counter64\n      Value = 0x" + std::to_string(id * 7) + "\n    End Attribute\n";
        text += "    Start Attribute\n      Name = \"Offset\"\n      Id = 3\n      Access = Read-Only\n"
                "      Type = Integer\n      Value = -" + n + "\n    End Attribute\n";
        // The type names the enumeration in the head, and "High" is its text for 1, so both must
        // stay in step with it.
        text += "    Start Attribute\n      Name = \"Level\"\n      Id = 4\n      Access = Read-Only\n"
                "      Type = \"Level\"\n      Value = \"High\"\n    End Attribute\n";
        text += "    Start Attribute\n      Name = \"Served\"\n      Id = 5\n      Access = Read-Only\n"
                "      Type = Gauge\n      Value = *\"Agent\"\n    End Attribute\n";
        text += "  End Group\n";
    }
    text += "End Component\n";
    return text;
}
