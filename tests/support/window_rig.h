#pragma once
// The real window, offscreen, on a session whose other services are fakes.
#include <QFileInfo>
#include <memory>

#include "desktop/qt_ui.h"
#include "tests/support/fakes.h"

namespace vx::test {

struct WindowRig {
    OpLog log;
    FakeSerial com{&log};
    FixedClock clock;
    MemoryFiles files;
    FakeLauncher launcher;
    // The build's image folder holds what the build adds, the program's icon.
    QtUi ui{QStringList{QFileInfo(VX_MONITOR_PATH).absolutePath() + "/icon", VX_SOURCE_DIR "/icon"}};
    std::unique_ptr<Session> session = std::make_unique<Session>(SessionServices{com, clock, files});
    WindowPresenter presenter{*session, ui, files, launcher};

    WindowRig() {
        presenter.start();
        // The tests tick by hand.
        ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
        ui.showWindow();
    }
    QWidget& window() { return *ui.window(); }
    QWidget& widget(int id) { return *ui.widget(id); }
    // Meter frames, parsed as a read tick parses them.
    void receive(const std::vector<uint8_t>& bytes) {
        parse_batch(*session, bytes);
        presenter.showChanges();
    }
};

}  // namespace vx::test
