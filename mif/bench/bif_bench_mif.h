// A generated MIF text of about the given size: one path, and repeated chunks of a shared
// enumeration, an ordinary group using it, and a keyed template with two tables of rows.
#pragma once

#include <cstddef>
#include <string>

// Builds the text by appending whole chunks until it is at least the requested size, then closes
// the component. The result depends on the size alone, so runs with equal sizes measure equal
// input. Each chunk declares its enumeration before the groups that name it, and its template
// before the two tables that share the template's class. The chunk number goes into the names and
// classes to keep them distinct.
inline std::string MifBenchGenerateMif(std::size_t bytes) {
    std::string t;
    // Size is tested only between chunks, so the text ends somewhat past the request; the slack
    // reduces regrowth.
    t.reserve(bytes + 4096);
    t += "// Generated component for the compile benchmark.\nStart Component\n"
         "  Name = \"Benchmark Component\"\n  Description = \"generated\"\n"
         "  Start Path\n    Name = \"Drv\"\n    Win32 = \"drv.dll\"\n  End Path\n"
         "  Start Group\n    Name = \"ComponentID\"\n    Class = \"DMTF|ComponentID|001\"\n"
         "    Id = 1\n    Start Attribute\n      Id = 1\n      Name = \"Manufacturer\"\n"
         "      Type = Displaystring\n      Value = \"Bench\"\n    End Attribute\n  End Group\n";
    // The ComponentID group above has id 1. Each chunk uses three ids, one for its ordinary group
    // and one per table: chunk 0 takes 2 to 4, chunk 1 starts at 5.
    unsigned groupId = 2;
    for (unsigned chunk = 0; t.size() < bytes; ++chunk) {
        std::string n = std::to_string(chunk);
        t += "  Start Enum\n    Name = \"States" + n + "\"\n";
        // Values 0 to 7; the table rows below rely on there being eight.
        for (int v = 0; v < 8; ++v)
            t += "    " + std::to_string(v) + " = \"State " + std::to_string(v) + "\"\n";
        t += "  End Enum\n";
        t += "  Start Group\n    Name = \"Group " + n + "\"\n    Class = \"Bench|Group" + n +
             "|1.0\"\n    Id = " + std::to_string(groupId++) + "\n    Description = \"chunk " + n + "\"\n";
        // The position in this list gives the attribute id. The nine bodies take 1 to 9, and the
        // enumerated attribute after the loop has 10 written out, so adding a body means changing
        // that number. The last body refers to the path Drv declared at the top.
        static const char* const kAttributes[] = {
            "      Type = Counter\n      Value = 12345\n",
            "      Type = Counter64\n      Value = 0x123456789ABC\n",
            "      Type = Gauge\n      Value = 99\n",
            "      Type = Integer\n      Value = -42\n",
            "      Type = Integer64\n      Value = -1234567890123\n",
            "      Type = Octetstring(16)\n      Value = \"octets\"\n",
            "      Type = Displaystring(64)\n      Value = \"a display string value\"\n",
            "      Type = Date\n      Value = \"19991231235959.000000+060\"\n",
            ("      Access = Read-write\n      Storage = Common\n      Type = String(32)\n"
             "      Value = *\"Drv\"\n"),
        };
        unsigned id = 1;
        for (const char* body : kAttributes) {
            t += "    Start Attribute\n      Id = " + std::to_string(id) + "\n      Name = \"Attr " +
                 std::to_string(id) + "\"\n" + body + "    End Attribute\n";
            ++id;
        }
        t += "    Start Attribute\n      Id = 10\n      Name = \"State\"\n      Type = \"States" + n +
             "\"\n      Value = \"State 3\"\n    End Attribute\n  End Group\n";
        // The template has a key but no Id, and the tables find it by its class string, so the two
        // strings must stay the same.
        t += "  Start Group\n    Name = \"Template " + n + "\"\n    Class = \"Bench|Table" + n +
             "|1.0\"\n    Key = 1, 2\n"
             "    Start Attribute\n      Id = 1\n      Name = \"Index\"\n      Type = Integer\n"
             "      Value = 0\n    End Attribute\n"
             "    Start Attribute\n      Id = 2\n      Name = \"Name\"\n      Type = String(32)\n"
             "      Value = \"none\"\n    End Attribute\n"
             "    Start Attribute\n      Id = 3\n      Name = \"Bytes\"\n      Type = Counter64\n"
             "      Value = 0\n    End Attribute\n"
             "    Start Attribute\n      Id = 4\n      Name = \"State\"\n      Type = \"States" + n +
             "\"\n      Value = \"State 0\"\n    End Attribute\n  End Group\n";
        for (int table = 0; table < 2; ++table) {
            t += "  Start Table\n    Name = \"Table " + n + "." + std::to_string(table) +
                 "\"\n    Class = \"Bench|Table" + n + "|1.0\"\n    Id = " +
                 std::to_string(groupId++) + "\n";
            // The cells follow the template's attribute order. Row 9 becomes {9, "row 9", 9000027,
            // "State 1"}, and the row number keeps the keys of a table distinct.
            for (int row = 0; row < 40; ++row)
                t += "    {" + std::to_string(row) + ", \"row " + std::to_string(row) + "\", " +
                     std::to_string(row * 1000003) + ", \"State " + std::to_string(row % 8) + "\"}\n";
            t += "  End Table\n";
        }
    }
    t += "End Component\n";
    return t;
}
