// A fixture for one command class against the in-process SP: a registered handle, a request
// block on it, and the SP-log lines captured from the Test Monitor channel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dmi/dmilink.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "run/request_block.h"
#include "sp_fixture_engine.h"
#include "splog/sp_log.h"

namespace enginetest {

inline std::vector<std::string>& capturedLines()
{
    static std::vector<std::string> captured;
    return captured;
}

inline std::uint16_t captureLine(const char* line)
{
    capturedLines().emplace_back(line);
    return 1;
}

// Whether `run` appears in `all` as consecutive lines.
inline bool contains(const std::vector<std::string>& all, const std::vector<std::string>& run)
{
    return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

class CommandLogTest : public ::testing::Test {
protected:
    LocalSp sp;
    DmiHandle handle = 0;
    DteRequestBlock block;

    void SetUp() override
    {
        ASSERT_TRUE(sp.running()) << sp.error();
        ASSERT_EQ(DmiRegister(&handle), 0u);
        block.target = handle;
        capturedLines().clear();
        DteSetMonitorSender(&captureLine);
        DteLogOptions o;
        o.showVolatile = 0;
        o.logToMonitor = 1;
        DteSetLogOptions(&o);
    }
    void TearDown() override
    {
        DteFreeRequestBlock(&block, kDteFreeAllMembers);
        DmiUnregister(handle);
        DteSetMonitorSender(nullptr);
        DteLogOptions off;
        DteSetLogOptions(&off);
    }
    static DteTelCommand record(DteCommandCode code, std::uint32_t intended)
    {
        DteTelCommand r;
        r.count = 1;
        r.repeat = 1;
        r.command = code;
        r.userIntendedError = intended;
        return r;
    }
    // The lines captured since the last call.
    static std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(capturedLines());
        return out;
    }
};

}  // namespace enginetest
