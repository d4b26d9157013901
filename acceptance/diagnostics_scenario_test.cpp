// The acceptance scenario of the adapter diagnostics: ovdiag as a user runs it, each station a
// process of its own on the simulated machine the settings describe (ovdiag_station drives its
// dialogs).
//   6. two stations on one simulated segment run the transmit-and-receive test (one in echo
//      mode, the other the ping-pong test); the MAC test passes on a good adapter and fails,
//      in the row of the part that is broken, with each injected fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "process_support.h"
#include "scratch_machine.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;

// The rows a station printed: control id -> text.
std::map<int, std::string> printed(const std::string& output, const std::string& kind) {
    std::map<int, std::string> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(kind + " ")) continue;
        const std::size_t blank = line.find(' ', kind.size() + 1);
        if (blank == std::string::npos) continue;
        out[std::atoi(line.c_str() + kind.size() + 1)] = line.substr(blank + 1);
    }
    return out;
}

// A rate as the dialog shows it: "%d.%03dMbps", more than nothing.
bool isRate(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || text.size() != dot + 8 || text.substr(dot + 4) != "Mbps") return false;
    const std::string digits = text.substr(0, dot) + text.substr(dot + 1, 3);
    return digits.find_first_not_of("0123456789") == std::string::npos &&
           digits.find_first_not_of('0') != std::string::npos;
}

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ready());
        segment_ = home_.path("segment");
        fs::create_directories(segment_);
    }

    // A station's environment: the simulated machine's settings and the shared segment.
    std::map<std::string, std::string> station(const std::string& settings, const std::string& screenshots) const {
        std::map<std::string, std::string> env{{"VELT_ADAPTER_SIM", settings}, {"VELT_SEGMENT_DIR", segment_},
                                               {"QT_QPA_PLATFORM", "offscreen"}};
        // Only the good adapter's pictures go to the README.
        if (screenshots.empty()) env["VELT_SCREENSHOT_DIR"] = "";
        return env;
    }

    ScratchHome home_;
    std::string segment_;
};

TEST_F(Diagnostics, TwoStationsRunTheTransmitAndReceiveTest) {
    const std::string stop = home_.path("stop-echo");
    auto env = station("mac=02:00:00:00:00:0E", "");
    env["VELT_STATION_STOP"] = stop;
    const std::string echoOutput = home_.path("echo.out");
    agenttest::ChildProcess echo(Programs::ovdiagStation(), {"--gtest_filter=Station.Echo"}, env, echoOutput);
    ASSERT_TRUE(echo.started());
    ASSERT_TRUE(eventually([&] { return agenttest::readText(echoOutput).find("echo running") != std::string::npos; }))
        << agenttest::readText(echoOutput);
    EXPECT_NE(agenttest::readText(echoOutput).find("echo running 02:00:00:00:00:0E"), std::string::npos);

    const Finished pingPong = runToEnd(Programs::ovdiagStation(), {"--gtest_filter=Station.PingPong"},
                                       home_.path("pingpong.out"), station("", "yes"));
    std::ofstream(stop) << "stop\n";
    EXPECT_EQ(pingPong.status, 0) << pingPong.output;
    EXPECT_EQ(echo.wait(120000), 0) << agenttest::readText(echoOutput);

    const std::map<int, std::string> fields = printed(pingPong.output, "field");
    EXPECT_EQ(fields.at(1061), "00:40:05:51:20:01") << "own address";
    EXPECT_EQ(fields.at(1062), "02:00:00:00:00:0E") << "the echo station found by the probes";
    EXPECT_GE(std::stol(fields.at(1053)), 2000) << "frames back";
    EXPECT_GE(std::stol(fields.at(1046)), std::stol(fields.at(1053))) << "sent at least as many as came back";
    EXPECT_EQ(fields.at(1058), "0") << "no frame came back changed";
    EXPECT_TRUE(isRate(fields.at(1092))) << fields.at(1092);
    EXPECT_TRUE(isRate(fields.at(1093))) << fields.at(1093);
}

TEST_F(Diagnostics, TheMacTestPassesOnAGoodAdapterAndFailsClearlyWithEachFault) {
    // The rows: EEPROM, internal register, transmit FIFO, receive FIFO, internal loopback, MAC
    // function (address filter).
    const std::vector<int> rows{1024, 1025, 1028, 1029, 1030, 1009};
    struct Case {
        const char* settings;
        std::map<int, std::string> failed;  // the rows that fail, with their texts; the rest pass
    };
    const std::vector<Case> cases{
        {"", {}},
        {"eeprom=zeros", {{1024, "Failure"}}},
        {"csr-stuck=3:0x2", {{1025, "Failure"}}},
        {"txfifo-stuck=0x1", {{1028, "Tx FIFO Failure"}}},
        {"rxfifo-stuck=0x1", {{1029, "Rx FIFO Failure"}}},
        {"loopback-drop=1", {{1030, "Receive error!"}}},
        {"tx-hang", {{1030, "Transmit error!"}}},
        {"filter=promiscuous", {{1009, "MAC Failure"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("settings \"") + c.settings + "\"");
        const Finished run = runToEnd(Programs::ovdiagStation(), {"--gtest_filter=Station.MacTest"},
                                      home_.path("mac.out"), station(c.settings, *c.settings ? "" : "yes"));
        EXPECT_EQ(run.status, 0) << run.output;
        const std::map<int, std::string> shown = printed(run.output, "row");
        for (int row : rows) {
            const auto failed = c.failed.find(row);
            const std::string expected = failed == c.failed.end() ? "Pass" : failed->second;
            EXPECT_EQ(shown.count(row) ? shown.at(row) : "(not shown)", expected) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace acceptance
