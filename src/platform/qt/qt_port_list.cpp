/*
 * Converts Qt's list of serial ports into ListedPort entries, in Qt's order.
 */
#include "platform/qt/qt_port_list.h"

#include <QSerialPortInfo>

namespace vx {

std::vector<ListedPort> qt_listed_ports() {
    std::vector<ListedPort> ports;
    for (const auto& info : QSerialPortInfo::availablePorts()) {
        ListedPort port{info.systemLocation().toStdString(), info.portName().toStdString(), std::nullopt};
        // The identifiers stay unset unless Qt knows both numbers, so half a pair is not passed
        // on.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.ids = UsbIds{info.vendorIdentifier(), info.productIdentifier(), -1};
        ports.push_back(std::move(port));
    }
    return ports;
}

}  // namespace vx
