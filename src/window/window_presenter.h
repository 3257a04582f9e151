#pragma once
// The window as a presenter of the session: turns the user's gestures on the
// controls into the session's commands, and the session's events and state
// into the controls' texts, colours, images, dimming and blinking. The only
// code that knows the controls by their ids.
#include "record/data_files.h"
#include "session/session.h"
#include "window/data_viewer.h"
#include "window/launcher.h"
#include "window/ui.h"
#include "window/window_view.h"

namespace vx {

class WindowPresenter : public SessionObserver, public UiEvents {
public:
    // Watches `session` from now on and takes the window's events.
    WindowPresenter(Session& session, Ui& ui, DataFiles& files, Launcher& launcher);

    // Loads the window, gives the session the settings the window starts
    // with, prepares the displays and starts the tick. False when the window
    // cannot be loaded.
    bool start();
    // Where a meter whose link was lost is looked for again, every second.
    void setPortFinder(PortFinder& finder) { finder_ = &finder; }
    // "Open Data" shows the file in `viewer`, which offers the spreadsheet
    // program in turn; without one it opens the spreadsheet program.
    void setDataViewer(DataViewer* viewer) { viewer_ = viewer; }
    // Said after the window's title, such as " — demo: simulated meter".
    void setTitleNote(std::string note) { titleNote_ = std::move(note); }
    // As the window's close: a running recording is saved, the port closed and the loop ended.
    void close();
    // Shows what changed, once the window is there; the end of every tick and gesture does.
    void showChanges();

    int controlEvent(int control, int event, int eventData1, int eventData2) override;
    int windowEvent(int event, int eventData1, int eventData2) override;

    void meterStatusChanged(const MeterStatusChanged& changed) override;
    void readingShown(const ReadingShown& shown) override;
    void keySent(MeterKey key) override;
    void triggerChanged(bool armed) override;
    void captureJudged(const ResultRecord& record) override;
    void judgmentChanged(const Judgment& judgment) override;
    void runSettingsChanged(const RunSettings& settings) override;
    void runStarted(const RunSettings& settings) override;
    void fileStarted(const ResultRecord& file) override;
    void sampleStored(const ResultRecord& record) override;
    void fileWritten(const FileWritten& written) override;
    void fileFailed(const FileFailed& failed) override;
    void runEnded(RunEnd why) override;
    void linkLost(std::string_view reason) override;
    void notice(const Notice& notice) override;
    void halfSecondPassed() override;
    void tickEnded() override;

private:
    void pressControl(int control);
    void setText(int control, std::string_view text);
    void setColour(int control, int colour);
    void setImage(int control, const char* image);
    void setDimmed(int control, bool dimmed);
    void dimFunctionControls(bool dimmed);
    void greyReadingPolarity();
    void showPole(int north, int south, Pole pole);
    void showFlags(const MeterStatus& meter);
    void stopTimer();
    void tick();
    void showDisconnected(bool disconnected);
    // Asks where to save each file the data folder did not take, again and
    // again, until it is saved or the user lets its samples go.
    void askWhereToSaveKeptFiles();

    Session& session_;
    Ui& ui_;
    DataFiles& files_;
    Launcher& launcher_;
    PortFinder* finder_ = nullptr;
    DataViewer* viewer_ = nullptr;
    std::string titleNote_;
    WindowView view_;
    bool loaded_ = false;
    bool ticking_ = false;
    bool keptFilesToAsk_ = false;
    bool askingForKeptFiles_ = false;
    // The mode the indicators showed at the last status: AC stays lit through a
    // report of the same mode.
    uint8_t modeShown_ = MODE_DC_X1;
    bool triggerOnlyShown_ = false;
    int samplesInFile_ = 0;
    // REC does not stop a run that has just begun: a double click starts one run.
    bool stopLocked_ = false;
    int ticksSinceStart_ = 0;
    int ticksSinceLoss_ = 0;
    // From a lost link until the meter speaks again: a port that opens but stays silent changes nothing.
    bool meterAway_ = false;
    Judgment judgmentShown_;
    bool judgmentSeen_ = false;
    // Each blink has a phase of its own so that all blink when all apply.
    bool loadingBlank_ = false, triggerLit_ = false, recordLit_ = false, alarmLit_ = false;
};

}  // namespace vx
