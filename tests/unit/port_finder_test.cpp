#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "session/meter_port_finder.h"
#include "posix/sysfs_port_list.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A tty as sysfs shows it: ttyUSB ports sit below their USB interface,
// ttyACM ports are the interface themselves.
struct SysfsTty {
    const char* name;
    uint16_t vendor, product;
    int interfaceNumber;
    bool acm = false;
};

struct Case {
    const char* what;
    const char* variable;  // VX350_PORT, nullptr when unset
    std::vector<ListedPort> listed;
    std::vector<SysfsTty> sysfs;
    std::optional<std::string> expected;
};

// Names the case in the test list instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const UsbIds kBridge{kBridgeVendor, kBridgeProduct, -1};
const UsbIds kOther{0x0403, 0x6001, -1};

ListedPort port(const std::string& name, std::optional<UsbIds> ids = std::nullopt) {
    return {"/dev/" + name, name, ids};
}

class PortFinderTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx350-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "class/tty");
    }
    void TearDown() override {
        fs::remove_all(root_);
        unsetenv(kPortVariable);
    }

    void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

    static std::string hex(unsigned value, int width) {
        char text[8];
        std::snprintf(text, sizeof text, "%0*x", width, value);
        return text;
    }

    void addTty(const SysfsTty& tty) {
        const fs::path usbDevice = root_ / "devices/usb1" / tty.name;
        const fs::path interface = usbDevice / (std::string(tty.name) + ":1.0");
        const fs::path device = tty.acm ? interface : interface / tty.name;
        fs::create_directories(device);
        write(usbDevice / "idVendor", hex(tty.vendor, 4));
        write(usbDevice / "idProduct", hex(tty.product, 4));
        write(interface / "bInterfaceNumber", hex(static_cast<unsigned>(tty.interfaceNumber), 2));
        fs::create_directories(root_ / "class/tty" / tty.name);
        fs::create_directory_symlink(device, root_ / "class/tty" / tty.name / "device");
    }

    fs::path root_;
};

TEST_P(PortFinderTest, FindsTheMeterPortInItsOrder) {
    const Case& c = GetParam();
    if (c.variable) {
        setenv(kPortVariable, c.variable, 1);
    } else {
        unsetenv(kPortVariable);
    }
    for (const auto& tty : c.sysfs) addTty(tty);

    MeterPortFinder finder([&] { return c.listed; }, (root_ / "class/tty").string());
    std::string device = "untouched";
    const bool found = finder.findMeterPort(device);

    EXPECT_EQ(found, c.expected.has_value());
    EXPECT_EQ(device, c.expected.value_or("untouched"));
    if (c.expected) {
        EXPECT_EQ(finder.found(), *c.expected);
    }
}

// Without a serial library: the kernel's list of ttys that sit on a device.
TEST_F(PortFinderTest, FindsTheMeterAmongTheTtysTheKernelLists) {
    unsetenv(kPortVariable);
    addTty({"ttyUSB0", 0x0403, 0x6001, 0});
    addTty({"ttyUSB3", kBridgeVendor, kBridgeProduct, 0});
    fs::create_directories(root_ / "class/tty/tty0");  // a virtual terminal: no device
    const std::string sysClassTty = (root_ / "class/tty").string();

    std::vector<std::string> listed;
    for (const auto& p : sysfs_listed_ports(sysClassTty)) listed.push_back(p.device + " " + p.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"/dev/ttyUSB0 ttyUSB0", "/dev/ttyUSB3 ttyUSB3"}));

    MeterPortFinder finder([&] { return sysfs_listed_ports(sysClassTty); }, sysClassTty);
    std::string device;
    ASSERT_TRUE(finder.findMeterPort(device));
    EXPECT_EQ(device, "/dev/ttyUSB3");
}

INSTANTIATE_TEST_SUITE_P(
    Discovery, PortFinderTest,
    ::testing::Values(
        Case{"variable before a plugged-in meter", "/tmp/meter", {port("ttyUSB0", kBridge)}, {}, "/tmp/meter"},
        Case{"variable names a device that is not listed", "/nonexistent", {}, {}, "/nonexistent"},
        Case{"empty variable counts as unset", "", {port("ttyUSB0", kBridge)}, {}, "/dev/ttyUSB0"},
        Case{"the library's identifiers", nullptr, {port("ttyS0"), port("ttyUSB0", kOther), port("ttyUSB1", kBridge)},
             {}, "/dev/ttyUSB1"},
        Case{"interface 00 before a plain device",
             nullptr,
             {port("ttyUSB0", kBridge), port("ttyUSB1", kBridge)},
             {{"ttyUSB1", kBridgeVendor, kBridgeProduct, 0}},
             "/dev/ttyUSB1"},
        Case{"sysfs when the library has no identifiers",
             nullptr,
             {port("ttyS0"), port("ttyUSB0"), port("ttyUSB3")},
             {{"ttyUSB0", 0x0403, 0x6001, 0}, {"ttyUSB3", kBridgeVendor, kBridgeProduct, 0}},
             "/dev/ttyUSB3"},
        Case{"sysfs of an ACM-style port",
             nullptr,
             {port("ttyACM0")},
             {{"ttyACM0", kBridgeVendor, kBridgeProduct, 0, true}},
             "/dev/ttyACM0"},
        Case{"another interface of the bridge is not the meter",
             nullptr,
             {port("ttyUSB0")},
             {{"ttyUSB0", kBridgeVendor, kBridgeProduct, 1}},
             std::nullopt},
        Case{"first of two meters by device name", nullptr, {port("ttyUSB2", kBridge), port("ttyUSB1", kBridge)},
             {}, "/dev/ttyUSB1"},
        Case{"no meter", nullptr, {port("ttyS0"), port("ttyUSB0", kOther)}, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
}  // namespace vx
