#pragma once
// The serial port on QSerialPort. Opens device names and pseudo-terminals alike.
#include <QObject>
#include <QSerialPort>

#include "platform/serial_port.h"

namespace vx {

class QtSerialPort : public QObject, public SerialPort {
public:
    explicit QtSerialPort(QObject* parent = nullptr);

    int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity, int dataBits,
                      int stopBits, int inputQueueSize, int outputQueueSize) override;
    int SetXMode(int port, int mode) override;
    int SetCTSMode(int port, int mode) override;
    int SetComTime(int port, double timeoutSeconds) override;
    int ComWrt(int port, const uint8_t* bytes, int count) override;
    int GetInQLen(int port) override;
    int ComRdByte(int port) override;
    int FlushInQ(int port) override;
    int FlushOutQ(int port) override;
    int CloseCom(int port) override;
    int WaitOutQEmpty(int port, int timeoutMs) override;
    std::string errorText() const override { return error_; }

private:
    bool usable(int port);
    int fail(const std::string& reason);
    int failWithPortError();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort* port_;
    int number_ = -1;
    int timeoutMs_ = 1000;
    bool lost_ = false;
    std::string error_;
};

}  // namespace vx
