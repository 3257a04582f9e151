#include "platform/qt/qt_serial_port.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <climits>

namespace vx {
namespace {

QSerialPort::Parity to_qt_parity(Parity parity) {
    switch (parity) {
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::None: break;
    }
    return QSerialPort::NoParity;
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

bool QtSerialPort::usable() {
    if (lost_) return false;  // the reason of the loss stays
    if (port_->isOpen()) return true;
    error_ = "the port is not open";
    return false;
}

// The queue sizes are left to Qt, whose buffers grow as needed.
int QtSerialPort::open(const std::string& device, const PortSettings& settings) {
    auto unsupported = [this](const char* what, long value) {
        return fail(std::string("unsupported ") + what + " " + std::to_string(value));
    };
    if (settings.dataBits < 5 || settings.dataBits > 8) return unsupported("number of data bits", settings.dataBits);
    if (settings.stopBits != 1 && settings.stopBits != 2) return unsupported("number of stop bits", settings.stopBits);
    if (settings.baudRate <= 0 || settings.baudRate > INT_MAX) return unsupported("baud rate", settings.baudRate);
    if (port_->isOpen()) port_->close();
    lost_ = false;
    port_->setPortName(QString::fromStdString(device));
    port_->setBaudRate(static_cast<qint32>(settings.baudRate));
    port_->setParity(to_qt_parity(settings.parity));
    port_->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    port_->setStopBits(settings.stopBits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) return fail(device + ": " + port_->errorString().toStdString());
    // Whatever the device sent before anyone listened is stale.
    port_->clear(QSerialPort::Input);
    return 0;
}

int QtSerialPort::write(const uint8_t* bytes, int count) {
    if (!usable()) return -1;
    qint64 written = port_->write(reinterpret_cast<const char*>(bytes), count);
    return written == count ? count : failWithPortError();
}

int QtSerialPort::bytesWaiting() {
    if (!usable()) return -1;
    return static_cast<int>(std::min<qint64>(port_->bytesAvailable(), INT_MAX));
}

int QtSerialPort::read(uint8_t* into, int count) {
    if (!usable()) return -1;
    const qint64 got = port_->read(reinterpret_cast<char*>(into), count);
    return got < 0 ? failWithPortError() : static_cast<int>(got);
}

int QtSerialPort::flushInput() {
    if (!usable()) return -1;
    return port_->clear(QSerialPort::Input) ? 0 : failWithPortError();
}

int QtSerialPort::flushOutput() {
    if (!usable()) return -1;
    return port_->clear(QSerialPort::Output) ? 0 : failWithPortError();
}

// Also after a loss, which has closed the port already.
int QtSerialPort::close() {
    port_->close();
    return 0;
}

int QtSerialPort::drain(int timeoutMs) {
    if (!usable()) return -1;
    QDeadlineTimer deadline(timeoutMs);
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return lost_ ? -1 : fail("the bytes did not leave within " + std::to_string(timeoutMs) + " ms");
    }
    return 0;
}

}  // namespace vx
