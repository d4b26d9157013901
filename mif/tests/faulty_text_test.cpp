// Faulty MIF texts, most of them a few lines long: each one is judged, refused with result 2 and
// leaves a listing that names the fault where it stands; none leaves a token file or a BIF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bif_test_support.h"
#include "compile_test_fixture.h"

namespace {

// A component whose one group (lines 3 to 6) holds one attribute: its Start on line 7, then the
// attribute's lines from line 8, then End Attribute, End Group and End Component.
std::string oneAttribute(const std::string& attributeLines) {
    return "Start Component\n"
           "  Name = \"C\"\n"
           "  Start Group\n"
           "    Name = \"G\"\n"
           "    Class = \"DMTF|ComponentID|001\"\n"
           "    Id = 1\n"
           "    Start Attribute\n" +
           attributeLines +
           "    End Attribute\n"
           "  End Group\n"
           "End Component\n";
}

// A template group with one key attribute (lines 3 to 12), for a table.
const std::string kKeyedGroup =
    "  Start Group\n"
    "    Name = \"G\"\n"
    "    Class = \"DMTF|ComponentID|001\"\n"
    "    Key = 1\n"
    "    Start Attribute\n"
    "      Name = \"K\"\n"
    "      Id = 1\n"
    "      Type = Integer\n"
    "    End Attribute\n"
    "  End Group\n";

struct FaultyText {
    const char* name;
    std::string text;
    std::vector<std::string> listing;  // its lines, without CR LF
};

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> listingLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = readText(path);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + " <no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class FaultyTextTest : public CompileTest {};

TEST_F(FaultyTextTest, EachFaultIsListedAndTheTextRefused) {
    const FaultyText cases[] = {
        {"a statement without its value, a block left open, an End of another kind",
         "Start Component\n  Name\n  Start Group\nEnd Component\n",
         {"ERROR:  3612 (3, 3)     Component - Expecting '='"}},
        {"a header statement with '=' and no literal",
         "Start Component\n  Name =\nEnd Component\n",
         {"ERROR:  3613 (3, 1)     Component - Expecting a literal"}},
        {"a component with nothing after its Start",
         "Start Component\n",
         {"ERROR:  3611 (2, 1)     Component - Expecting the Class, Name or ID",
          "FATAL:  4406 (2, 1)     Source - Unexpected end of file"}},
        {"End Component without Start",
         "End Component\n",
         {"ERROR:  3608 (1, 1)     Component - Expecting component definition"}},
        {"End Group without any Start",
         "End Group\n",
         {"ERROR:  3608 (1, 1)     Component - Expecting component definition",
          "FATAL:  4406 (2, 1)     Source - Unexpected end of file"}},
        {"End Group without Start Group in the component",
         "Start Component\n  Name = \"C\"\n  End Group\nEnd Component\n",
         {"ERROR:  3615 (3, 3)     Component - Expecting a statement"}},
        {"a group left open",
         "Start Component\n  Name = \"C\"\n  Start Group\n    Name = \"G\"\n"
         "    Class = \"A|B|1\"\nEnd Component\n",
         {"ERROR:  3715 (6, 1)     Group - Expecting a statement",
          "FATAL:  4406 (7, 1)     Source - Unexpected end of file"}},
        {"a group closed by End Attribute",
         "Start Component\n  Name = \"C\"\n  Start Group\n    Name = \"G\"\n"
         "    Class = \"A|B|1\"\n  End Attribute\nEnd Component\n",
         {"ERROR:  3715 (6, 3)     Group - Expecting a statement",
          "FATAL:  4406 (8, 1)     Source - Unexpected end of file"}},
        {"an attribute left open",
         "Start Component\n  Name = \"C\"\n  Start Group\n    Name = \"G\"\n"
         "    Class = \"A|B|1\"\n    Start Attribute\n      Name = \"A\"\n      Id = 1\n"
         "  End Group\nEnd Component\n",
         {"ERROR:  3515 (9, 3)     Attribute - Expecting a statement",
          "FATAL:  4406 (11, 1)    Source - Unexpected end of file"}},
        {"an attribute Id without its number",
         oneAttribute("      Name = \"A\"\n      Id =\n      Type = Integer\n"),
         {"ERROR:  3514 (10, 7)    Attribute - Expecting an integer",
          "ERROR:  3727 (12, 7)    Group - No recognizable attributes",
          "ERROR:  3626 (13, 5)    Component - This component had no recognizable groups"}},
        {"a Type statement without its type",
         oneAttribute("      Name = \"A\"\n      Id = 1\n      Type =\n      Value = 1\n"),
         {"ERROR:  3503 (11, 7)    Attribute - Illegal value",
          "ERROR:  3523 (11, 15)   Attribute - Type statement missing",
          "ERROR:  3515 (11, 15)   Attribute - Expecting a statement",
          "ERROR:  3727 (13, 7)    Group - No recognizable attributes",
          "ERROR:  3626 (14, 5)    Component - This component had no recognizable groups"}},
        {"a Value statement without its value",
         oneAttribute("      Name = \"A\"\n      Id = 1\n      Type = Integer\n      Value =\n"),
         {"ERROR:  3519 (12, 5)    Attribute - Expecting a value, path value or \"direct-interface\"",
          "ERROR:  3524 (12, 9)    Attribute - Value missing or Id value missing in Key statement",
          "ERROR:  3727 (13, 7)    Group - No recognizable attributes",
          "ERROR:  3626 (14, 5)    Component - This component had no recognizable groups"}},
        {"an enumeration left open",
         "Start Component\n  Name = \"C\"\n  Start Enum\n    Name = \"E\"\n    1 = \"one\"\n"
         "End Component\n",
         {"ERROR:  3569 (6, 1)     Enum - Expecting a value, path value or \"direct-interface\"",
          "FATAL:  4406 (7, 1)     Source - Unexpected end of file"}},
        {"a path left open",
         "Start Component\n  Name = \"C\"\n  Start Path\n    Name = \"P\"\n"
         "    Win32 = \"x.dll\"\nEnd Component\n",
         {"ERROR:  3817 (6, 1)     Path - Expecting 'End' or multiple components in MIF file",
          "FATAL:  4406 (7, 1)     Source - Unexpected end of file"}},
        {"a table left open",
         "Start Component\n  Name = \"C\"\n" + kKeyedGroup +
             "  Start Table\n    Name = \"T\"\n    Class = \"DMTF|ComponentID|001\"\n    Id = 2\n"
             "    {1}\nEnd Component\n",
         {"ERROR:  3665 (18, 1)    Table - Expecting a statement",
          "FATAL:  4406 (19, 1)    Source - Unexpected end of file"}},
        {"a second component",
         oneAttribute("      Name = \"A\"\n      Id = 1\n      Type = Integer\n      Value = 1\n") +
             "Start Component\nEnd Component\n",
         {"ERROR:  3417 (15, 1)    Source - Expecting 'End' or multiple components in MIF file"}},
        {"a file cut inside a literal",
         "Start Component\n  Name = \"C",
         {"FATAL:  4306 (2, 12)    Literal - Unexpected end of file"}},
        {"a file cut inside a keyword",
         "Start Component\n  Name = \"C\"\n  Start Gr",
         {"ERROR:  3616 (3, 9)     Component - Expecting a block statement in body",
          "FATAL:  4406 (3, 11)    Source - Unexpected end of file"}},
        {"an empty file",
         "",
         {"ERROR:  3608 (1, 1)     Component - Expecting component definition",
          "FATAL:  4406 (1, 1)     Source - Unexpected end of file"}},
        {"only comments",
         "// only a comment\n// and another\n",
         {"ERROR:  3608 (3, 1)     Component - Expecting component definition",
          "FATAL:  4406 (3, 1)     Source - Unexpected end of file"}},
        {"only white space",
         "  \n\t\n",
         {"ERROR:  3608 (3, 1)     Component - Expecting component definition",
          "FATAL:  4406 (3, 1)     Source - Unexpected end of file"}},
    };
    for (const FaultyText& c : cases) {
        SCOPED_TRACE(c.name);
        BifScratchDir scratch;
        const std::string source = scratch.file("F.mif");
        writeFileText(source, c.text);
        EXPECT_EQ(MifCompileFile(source.c_str(), nullptr), kMifCompileTextErrors);
        EXPECT_EQ(listingLines(scratch.file("F.err")), c.listing);
        EXPECT_FALSE(std::filesystem::exists(scratch.file("F.bif")));
        EXPECT_FALSE(std::filesystem::exists(scratch.file("F.tok")));
        EXPECT_EQ(readText(source), c.text);
    }
}

}  // namespace
