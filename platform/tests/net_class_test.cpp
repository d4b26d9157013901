// The network class keys that the simulated machine's set-up writes for its adapters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/net_class.h"
#include "platform/registry.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class NetClass : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velt-netclass-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        registry_ = std::make_unique<Registry>((root_ / "registry.hive").string());
    }
    void TearDown() override { fs::remove_all(root_); }

    // The "DeviceVxDs" values of the numbered keys, in number order up to the first gap.
    std::vector<std::string> adapters() const {
        std::vector<std::string> found;
        std::string value;
        for (unsigned n = 0; registry_->queryString(netClassKey(n), kDeviceVxDsValue, value) == RegStatus::Ok; ++n)
            found.push_back(value);
        return found;
    }

    fs::path root_;
    std::unique_ptr<Registry> registry_;
};

TEST_F(NetClass, KeysAreNumberedWithFourDigits) {
    EXPECT_EQ(netClassKey(0), "System\\CurrentControlSet\\Services\\Class\\Net\\0000");
    EXPECT_EQ(netClassKey(10), "System\\CurrentControlSet\\Services\\Class\\Net\\0010");
    EXPECT_EQ(netClassKey(9999), "System\\CurrentControlSet\\Services\\Class\\Net\\9999");
}

TEST_F(NetClass, OneKeyPerAdapterAndNoneBeyond) {
    std::string error;
    ASSERT_TRUE(writeNetAdapterKeys(*registry_, 3, "OV5120.VXD", error)) << error;
    EXPECT_EQ(adapters(), (std::vector<std::string>{"OV5120.VXD", "OV5120.VXD", "OV5120.VXD"}));
    EXPECT_EQ(registry_->openKey(netClassKey(3)), RegStatus::NotFound);

    // A machine with fewer adapters keeps no keys of those it lost; another value stays.
    ASSERT_EQ(registry_->setString(netClassKey(0), "DriverDesc", "ORVA OV5120"), RegStatus::Ok);
    ASSERT_TRUE(writeNetAdapterKeys(*registry_, 1, "NEW.VXD", error)) << error;
    EXPECT_EQ(adapters(), std::vector<std::string>{"NEW.VXD"});
    EXPECT_EQ(registry_->openKey(netClassKey(1)), RegStatus::NotFound);
    EXPECT_EQ(registry_->openKey(netClassKey(2)), RegStatus::NotFound);
    std::string description;
    EXPECT_EQ(registry_->queryString(netClassKey(0), "DriverDesc", description), RegStatus::Ok);

    ASSERT_TRUE(writeNetAdapterKeys(*registry_, 0, "NEW.VXD", error)) << error;
    EXPECT_TRUE(adapters().empty());
    EXPECT_EQ(registry_->openKey(kNetClassKey), RegStatus::Ok);
}

TEST_F(NetClass, ARefusedChangeSaysWhichKey) {
    fs::create_directories(root_ / "registry.hive");  // a folder where the hive file should be
    std::string error;
    EXPECT_FALSE(writeNetAdapterKeys(*registry_, 1, "OV5120.VXD", error));
    EXPECT_NE(error.find(netClassKey(0)), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
