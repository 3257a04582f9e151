/*
 * Drives a serial port through QSerialPort and turns its failures into negative results with a
 * text. A read or resource error closes the port, and transfers then fail until it is opened
 * again.
 */
#pragma once
// The serial port on QSerialPort. Opens device names and pseudo-terminals alike.
#include <QObject>
#include <QSerialPort>

#include "platform/serial_port.h"

namespace vx {

class QtSerialPort : public QObject, public SerialPort {
public:
    explicit QtSerialPort(QObject* parent = nullptr);

    int open(const std::string& device, const PortSettings& settings) override;
    int write(const uint8_t* bytes, int count) override;
    int bytesWaiting() override;
    int read(uint8_t* into, int count) override;
    int flushInput() override;
    int flushOutput() override;
    int drain(int timeoutMs) override;
    int close() override;
    std::string errorText() const override { return error_; }

private:
    bool usable();
    int fail(const std::string& reason);
    int failWithPortError();
    void onError(QSerialPort::SerialPortError error);

    // Owned through its QObject parent, this object, so nothing deletes it explicitly.
    QSerialPort* port_;
    // Set by onError and cleared only by open; while it is set, usable() leaves error_ alone.
    bool lost_ = false;
    std::string error_;
};

}  // namespace vx
