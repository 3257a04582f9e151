#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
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

struct Case {
    const char* what;
    const char* variable;  // VX350_PORT, nullptr when unset
    std::vector<ListedPort> listed;
    std::optional<std::string> expected;
};

// Names the case in the test list instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const UsbIds kBridge{kBridgeVendor, kBridgeProduct, -1};
const UsbIds kBridge00{kBridgeVendor, kBridgeProduct, 0};
const UsbIds kBridge01{kBridgeVendor, kBridgeProduct, 1};
const UsbIds kOther{0x0403, 0x6001, 0};

ListedPort port(const std::string& name, std::optional<UsbIds> ids = std::nullopt) { return {"/dev/" + name, ids}; }

class PortFinderTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { unsetenv(kPortVariable); }
};

TEST_P(PortFinderTest, FindsTheMeterPortInItsOrder) {
    const Case& c = GetParam();
    if (c.variable) {
        setenv(kPortVariable, c.variable, 1);
    } else {
        unsetenv(kPortVariable);
    }

    MeterPortFinder finder([&] { return c.listed; });
    std::string device = "untouched";
    const bool found = finder.findMeterPort(device);

    EXPECT_EQ(found, c.expected.has_value());
    EXPECT_EQ(device, c.expected.value_or("untouched"));
    if (c.expected) {
        EXPECT_EQ(finder.found(), *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Discovery, PortFinderTest,
    ::testing::Values(
        Case{"variable before a plugged-in meter", "/tmp/meter", {port("ttyUSB0", kBridge00)}, "/tmp/meter"},
        Case{"variable names a device that is not listed", "/nonexistent", {}, "/nonexistent"},
        Case{"empty variable counts as unset", "", {port("ttyUSB0", kBridge00)}, "/dev/ttyUSB0"},
        Case{"the bridge among other ports",
             nullptr,
             {port("ttyS0"), port("ttyUSB0", kOther), port("ttyUSB1", kBridge00)},
             "/dev/ttyUSB1"},
        Case{"interface 00 before a plain device",
             nullptr,
             {port("ttyUSB0", kBridge), port("ttyUSB1", kBridge00)},
             "/dev/ttyUSB1"},
        Case{"a plain device when no interface 00", nullptr, {port("ttyUSB0", kOther), port("ttyUSB1", kBridge)},
             "/dev/ttyUSB1"},
        Case{"another interface of the bridge is not the meter", nullptr, {port("ttyUSB0", kBridge01)}, std::nullopt},
        Case{"first of two meters by device name",
             nullptr,
             {port("ttyUSB2", kBridge00), port("ttyUSB1", kBridge00)},
             "/dev/ttyUSB1"},
        Case{"no meter", nullptr, {port("ttyS0"), port("ttyUSB0", kOther)}, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The kernel's list of ttys, on a sysfs tree built in a temporary folder.
class SysfsPortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vx350-sysfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "class/tty");
        unsetenv(kPortVariable);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string sysClassTty() const { return (root_ / "class/tty").string(); }

    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

    static std::string hex(unsigned value, int width) {
        char text[8];
        std::snprintf(text, sizeof text, "%0*x", width, value);
        return text;
    }

    void link(const std::string& name, const fs::path& device) {
        fs::create_directories(root_ / "class/tty" / name);
        fs::create_directory_symlink(device, root_ / "class/tty" / name / "device");
    }

    // ttyUSB ports sit below their USB interface, ttyACM ports are the interface itself.
    void addUsbTty(const std::string& name, uint16_t vendor, uint16_t product, int interfaceNumber, bool acm = false) {
        const fs::path usbDevice = root_ / "devices/usb1" / name;
        const fs::path interface = usbDevice / (name + ":1.0");
        const fs::path device = acm ? interface : interface / name;
        fs::create_directories(device);
        write(usbDevice / "idVendor", hex(vendor, 4));
        write(usbDevice / "idProduct", hex(product, 4));
        write(interface / "bInterfaceNumber", hex(static_cast<unsigned>(interfaceNumber), 2));
        link(name, device);
    }

    // A port of the machine itself: a device, but no USB above it.
    void addPlatformTty(const std::string& name) {
        const fs::path device = root_ / "devices/platform/serial8250" / name;
        fs::create_directories(device);
        link(name, device);
    }

    fs::path root_;
};

// The bridge serves many devices: with several, the meter is the first that answers.
TEST(PortFinderListening, TakesTheBridgeThatAnswersAmongSeveral) {
    struct Listening {
        const char* what;
        std::vector<ListedPort> listed;
        std::vector<std::string> answering;
        std::string expected;
        std::vector<std::string> others;
        std::vector<std::string> heard;  // listened to, in order
    };
    const Listening cases[] = {
        {"one bridge is taken unheard", {port("ttyUSB3", kBridge00)}, {}, "/dev/ttyUSB3", {}, {}},
        {"the silent one passed over",
         {port("ttyUSB0", kBridge00), port("ttyUSB1", kBridge00)},
         {"/dev/ttyUSB1"},
         "/dev/ttyUSB1",
         {},
         {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
        {"several meters: the first, the others named",
         {port("ttyUSB2", kBridge00), port("ttyUSB0", kBridge), port("ttyUSB1", kBridge00)},
         {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"},
         "/dev/ttyUSB1",
         {"/dev/ttyUSB2", "/dev/ttyUSB0"},
         {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB0"}},
        {"none answers: the first, for its error",
         {port("ttyUSB0", kBridge), port("ttyUSB1", kBridge)},
         {},
         "/dev/ttyUSB0",
         {},
         {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
    };
    unsetenv(kPortVariable);
    for (const Listening& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> heard;
        MeterPortFinder finder([&] { return c.listed; }, [&](const std::string& device) {
            heard.push_back(device);
            return std::find(c.answering.begin(), c.answering.end(), device) != c.answering.end();
        });
        std::string device;
        ASSERT_TRUE(finder.findMeterPort(device));
        EXPECT_EQ(device, c.expected);
        EXPECT_EQ(finder.otherMeters(), c.others);
        EXPECT_EQ(heard, c.heard);
    }
}

// "No meter found" says what was looked at: the variable and every port listed, sorted.
TEST(PortFinderReport, SaysWhatWasLookedAt) {
    struct Report {
        const char* variable;
        std::vector<ListedPort> listed;
        std::string report;
    };
    const Report cases[] = {
        {nullptr, {}, "VX350_PORT is not set; the system lists no serial port."},
        {nullptr, {port("ttyUSB1", kOther), port("ttyS0")},
         "VX350_PORT is not set; the serial ports: /dev/ttyS0 (not on USB), /dev/ttyUSB1 (USB 0403:6001)."},
        {"/dev/ttyACM7", {port("ttyS0")}, "VX350_PORT names /dev/ttyACM7."},
    };
    for (const Report& c : cases) {
        if (c.variable) setenv(kPortVariable, c.variable, 1);
        else unsetenv(kPortVariable);
        MeterPortFinder finder([&] { return c.listed; });
        std::string device;
        finder.findMeterPort(device);
        EXPECT_EQ(finder.searchReport(), c.report);
    }
    unsetenv(kPortVariable);
}

TEST_F(SysfsPortListTest, ListsTheTtysOnADeviceWithTheirUsbIds) {
    addUsbTty("ttyUSB0", 0x0403, 0x6001, 0);
    addUsbTty("ttyUSB3", kBridgeVendor, kBridgeProduct, 1);
    addUsbTty("ttyACM0", kBridgeVendor, kBridgeProduct, 0, true);
    addPlatformTty("ttyS0");
    fs::create_directories(root_ / "class/tty/tty0");  // a virtual terminal: no device

    auto ports = sysfs_listed_ports(sysClassTty());
    std::sort(ports.begin(), ports.end(), [](const ListedPort& a, const ListedPort& b) { return a.device < b.device; });

    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].device, "/dev/ttyACM0");
    ASSERT_TRUE(ports[0].ids);
    EXPECT_EQ(ports[0].ids->vendor, kBridgeVendor);
    EXPECT_EQ(ports[0].ids->product, kBridgeProduct);
    EXPECT_EQ(ports[0].ids->interfaceNumber, 0);
    EXPECT_EQ(ports[1].device, "/dev/ttyS0");
    EXPECT_FALSE(ports[1].ids);
    EXPECT_EQ(ports[2].device, "/dev/ttyUSB0");
    ASSERT_TRUE(ports[2].ids);
    EXPECT_EQ(ports[2].ids->vendor, 0x0403);
    EXPECT_EQ(ports[2].ids->product, 0x6001);
    EXPECT_EQ(ports[2].ids->interfaceNumber, 0);
    EXPECT_EQ(ports[3].device, "/dev/ttyUSB3");
    ASSERT_TRUE(ports[3].ids);
    EXPECT_EQ(ports[3].ids->vendor, kBridgeVendor);
    EXPECT_EQ(ports[3].ids->interfaceNumber, 1);
}

TEST_F(SysfsPortListTest, AMissingFolderListsNothing) {
    EXPECT_TRUE(sysfs_listed_ports((root_ / "absent").string()).empty());
}

TEST_F(SysfsPortListTest, TheFinderTakesTheBridgesInterface00FromSysfs) {
    addUsbTty("ttyUSB0", 0x0403, 0x6001, 0);
    addUsbTty("ttyUSB1", kBridgeVendor, kBridgeProduct, 1);
    addUsbTty("ttyUSB3", kBridgeVendor, kBridgeProduct, 0);
    addPlatformTty("ttyS0");

    MeterPortFinder finder([&] { return sysfs_listed_ports(sysClassTty()); });
    std::string device;
    ASSERT_TRUE(finder.findMeterPort(device));
    EXPECT_EQ(device, "/dev/ttyUSB3");
}

}  // namespace
}  // namespace vx
