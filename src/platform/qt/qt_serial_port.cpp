#include "platform/qt/qt_serial_port.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace vx {
namespace {

// Parity as the serial library numbers it: none, odd, even, mark, space.
bool toQtParity(int parity, QSerialPort::Parity& out) {
    static constexpr QSerialPort::Parity kParities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                        QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                        QSerialPort::SpaceParity};
    if (parity < 0 || parity >= static_cast<int>(std::size(kParities))) return false;
    out = kParities[parity];
    return true;
}

}  // namespace

QtSerialPort::QtSerialPort(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(e); });
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // A device that goes away may report a read error rather than a resource
    // error, over and over, and still count as open: either one ends the link,
    // and closing stops the reads before they flood the event loop.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    if (!lost_) error_ = "the connection was lost: " + port_->errorString().toStdString();
    lost_ = true;
    port_->close();
}

int QtSerialPort::fail(const std::string& reason) {
    error_ = reason;
    return -1;
}

int QtSerialPort::failWithPortError() { return fail(port_->errorString().toStdString()); }

bool QtSerialPort::usable(int port) {
    if (lost_) return false;  // the reason of the loss stays
    if (!port_->isOpen()) error_ = "the port is not open";
    else if (port != number_) error_ = "port " + std::to_string(port) + " is not open";
    else return true;
    return false;
}

// The queue sizes are left to Qt, whose buffers grow as needed.
int QtSerialPort::OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                                int dataBits, int stopBits, int, int) {
    auto unsupported = [this](const char* what, long value) {
        return fail(std::string("unsupported ") + what + " " + std::to_string(value));
    };
    QSerialPort::Parity qtParity{};
    if (!toQtParity(parity, qtParity)) return unsupported("parity", parity);
    if (dataBits < 5 || dataBits > 8) return unsupported("number of data bits", dataBits);
    if (stopBits != 1 && stopBits != 2) return unsupported("number of stop bits", stopBits);
    if (baudRate <= 0 || baudRate > INT_MAX) return unsupported("baud rate", baudRate);
    if (port_->isOpen()) port_->close();
    lost_ = false;
    port_->setPortName(QString::fromStdString(deviceName));
    port_->setBaudRate(static_cast<qint32>(baudRate));
    port_->setParity(qtParity);
    port_->setDataBits(static_cast<QSerialPort::DataBits>(dataBits));
    port_->setStopBits(stopBits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite))
        return fail(deviceName + ": " + port_->errorString().toStdString());
    // Whatever the device sent before anyone listened is stale.
    port_->clear(QSerialPort::Input);
    number_ = port;
    return 0;
}

int QtSerialPort::SetXMode(int port, int mode) {
    if (!usable(port)) return -1;
    return port_->setFlowControl(mode ? QSerialPort::SoftwareControl : QSerialPort::NoFlowControl)
               ? 0
               : failWithPortError();
}

int QtSerialPort::SetCTSMode(int port, int mode) {
    if (!usable(port)) return -1;
    return port_->setFlowControl(mode ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl)
               ? 0
               : failWithPortError();
}

int QtSerialPort::SetComTime(int port, double timeoutSeconds) {
    if (!usable(port)) return -1;
    if (!(timeoutSeconds >= 0 && timeoutSeconds <= INT_MAX / 1000))
        return fail("unsupported time-out " + std::to_string(timeoutSeconds) + " s");
    timeoutMs_ = static_cast<int>(std::lround(timeoutSeconds * 1000));
    return 0;
}

int QtSerialPort::ComWrt(int port, const uint8_t* bytes, int count) {
    if (!usable(port)) return -1;
    qint64 written = port_->write(reinterpret_cast<const char*>(bytes), count);
    return written == count ? count : failWithPortError();
}

int QtSerialPort::GetInQLen(int port) {
    if (!usable(port)) return -1;
    return static_cast<int>(std::min<qint64>(port_->bytesAvailable(), INT_MAX));
}

int QtSerialPort::ComRdByte(int port) {
    if (!usable(port)) return -1;
    if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(timeoutMs_))
        return lost_ ? -1 : fail("no byte arrived within the time-out");
    char byte = 0;
    if (!port_->getChar(&byte)) return failWithPortError();
    return static_cast<uint8_t>(byte);
}

int QtSerialPort::FlushInQ(int port) {
    if (!usable(port)) return -1;
    return port_->clear(QSerialPort::Input) ? 0 : failWithPortError();
}

int QtSerialPort::FlushOutQ(int port) {
    if (!usable(port)) return -1;
    return port_->clear(QSerialPort::Output) ? 0 : failWithPortError();
}

int QtSerialPort::CloseCom(int port) {
    if (port != number_) return fail("port " + std::to_string(port) + " is not open");
    port_->close();
    return 0;
}

int QtSerialPort::WaitOutQEmpty(int port, int timeoutMs) {
    if (!usable(port)) return -1;
    QDeadlineTimer deadline(timeoutMs);
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return lost_ ? -1 : fail("the bytes did not leave within " + std::to_string(timeoutMs) + " ms");
    }
    return 0;
}

}  // namespace vx
