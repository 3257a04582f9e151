/*
 * Stands between the session and the window. User events come in through controlEvent and
 * windowEvent and become session calls; the session answers through the observer methods, which
 * write the new look into view_. What they write there reaches the toolkit when showChanges
 * flushes it, so a change has to be followed by a flush, and one is made before a dialog opens.
 * The tick timer drives the session and, while the meter is away, the retries of its port. Flags
 * such as ticking_ and askingForKeptFiles_ guard against events that arrive while a dialog runs
 * the event loop.
 */
#include "window/window_presenter.h"

#include <string>

#include "meter/reading_text.h"
#include "window/colours.h"
#include "window/control_groups.h"
#include "window/images.h"
#include "window/spreadsheet_opener.h"
#include "window/window_table.h"

namespace vx {
namespace {

constexpr std::string_view kClearedText = " ";      // one blank clears a display
// Shown in turn with kNoValueText while the meter loads, which makes the reading blink.
constexpr std::string_view kLoadingBlank = "     ";
constexpr std::string_view kNoFileText = "   ";
constexpr std::string_view kAcSymbol = "~";
constexpr std::string_view kDcSymbol = " ";
// How long REC cannot stop a run that has brought no reading yet: 0.5 s.
constexpr int kStopLockTicks = 5;
// How often the port of a lost meter is tried again: every second.
constexpr int kRetryPortTicks = 10;
// Keys that mean nothing without a meter on the line.
constexpr int kMeterKeys[] = {SW_POWER, SW_HOLD, SW_MODE, SW_ZERO};
constexpr const char* kDiscardTitle = "Samples not saved";

// Locked while a run goes on; SW_POWER, SW_TRIGGER and SW_RECORD stay operable.
constexpr int kDimmedAtStart[] = {SW_HOLD,        SW_MODE, SW_ZERO, SW_OPEN_DATA,    NUM_RECORD_CYCLE, CHECK_TRIG_ONLY,
                                  CHECK_JUDGMENT, NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE};
// Given back at the end; NUM_RECORD_CYCLE and CHECK_TRIG_ONLY follow the kind of run.
constexpr int kUndimmedAtEnd[] = {SW_HOLD, SW_MODE, SW_ZERO,         SW_OPEN_DATA,    CHECK_JUDGMENT,
                                  NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE};

// Flips a blink phase and tells the new one.
bool flip(bool& phase) {
    // The phase lives with the caller, so each blinking item keeps its own: false becomes true and
    // picks the first look of the caller's pair, the next call picks the second.
    phase = !phase;
    return phase;
}

}  // namespace

// The session and the toolkit are both given this very object to report to, so it has to stay in
// place for as long as they deliver events.
WindowPresenter::WindowPresenter(Session& session, Ui& ui, DataFiles& files, Launcher& launcher)
    : session_(session), ui_(ui), files_(files), launcher_(launcher) {
    session_.addObserver(*this);
    ui_.setEventHandler(this);
}

bool WindowPresenter::start() {
    // On failure loaded_ is not set, and showChanges does nothing without it.
    if (ui_.loadWindow() < 0) {
        ui_.discardWindow();
        return false;
    }
    loaded_ = true;
    // The settings the window is made with are the session's to hold from now on.
    // Trigger-only first: every settings event sets triggerOnlyShown_ to what the session holds.
    const bool triggerOnly = find_control(CHECK_TRIG_ONLY)->boxValue != 0;
    triggerOnlyShown_ = triggerOnly;
    session_.setTriggerOnly(triggerOnly);
    session_.setRecordCycle(static_cast<float>(find_control(NUM_RECORD_CYCLE)->numeric.initial));
    session_.setJudgmentOn(find_control(CHECK_JUDGMENT)->boxValue != 0);
    ui_.setAttribute(DISPLAY_READING, ATTR_TEXT_JUSTIFY, JUSTIFY_RIGHT);
    setText(DISPLAY_READING, kClearedText);
    setText(DISPLAY_CAPTURE, kClearedText);
    showChanges();
    // Enabled last, so that the first tick finds the settings handed over and the window filled.
    ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
    return true;
}

// The order matters. The timer stops first, so that no tick reaches a session being closed.
// Closing the session may end a run whose file cannot be written, so the question about kept files
// comes after it. The event loop is told to quit last, because those dialogs still need it.
void WindowPresenter::close() {
    stopTimer();
    session_.close();
    showChanges();
    askWhereToSaveKeptFiles();
    ui_.quitEventLoop(0);
}

void WindowPresenter::stopTimer() { ui_.setAttribute(TICK_TIMER, ATTR_ENABLED, 0); }

// Brings the window up to date with view_. The title is worked out afresh each time: a lost meter
// outranks an armed trigger, which outranks the plain title, and titleNote_ is added to whichever
// is chosen. Before the window is loaded there is nothing to flush to, so calls made by early
// session events return at once.
void WindowPresenter::showChanges() {
    if (!loaded_) return;
    if (meterAway_) view_.setTitle(std::string(kDisconnectedWindowTitle) + titleNote_);
    else view_.setTitle(std::string(session_.triggerArmed() ? kArmedWindowTitle : kWindowTitle) + titleNote_);
    view_.flush(ui_);
}

int WindowPresenter::controlEvent(int control, int event, int, int) {
    if (control == TICK_TIMER && event == EVENT_TIMER_TICK) {
        // A popup that waits for the user runs the event loop: no tick inside a tick.
        if (ticking_) return 0;
        ticking_ = true;
        tick();
        ticking_ = false;
    } else if (control != TICK_TIMER && event == EVENT_COMMIT) {
        pressControl(control);
        showChanges();
    }
    // Asked here and not inside tick(): ticking_ is already cleared, so the timer keeps driving
    // the session while the dialog is open. A nested tick has returned above and does not get this
    // far.
    askWhereToSaveKeptFiles();
    return 0;
}

void WindowPresenter::tick() {
    // Frees REC at the fifth tick after runStarted: the count goes 1, 2, 3, 4 with the lock held
    // and lifts it at 5, unless a good reading did so earlier in readingShown.
    if (stopLocked_ && ++ticksSinceStart_ >= kStopLockTicks) stopLocked_ = false;
    // With the link up the session does the work, and tickEnded flushes the view. With the link
    // lost the session is not ticked, so the flush is made below.
    if (session_.linkLoss().empty()) return session_.tick();
    // Tries at ticks 10, 20, 30 and so on after the loss. Without a finder the count stands still
    // and no port is tried.
    if (finder_ && ++ticksSinceLoss_ % kRetryPortTicks == 0) session_.reconnectMeterPort(*finder_);
    showChanges();
}

void WindowPresenter::askWhereToSaveKeptFiles() {
    // The dialogs run the event loop: ticks go on meanwhile, and may add files.
    if (!keptFilesToAsk_ || askingForKeptFiles_) return;
    askingForKeptFiles_ = true;
    // Cleared before the loop, so that a file failing while a dialog is open can set it again. The
    // loop reads the list anew each round and takes such a file in as well.
    keptFilesToAsk_ = false;
    while (!session_.keptFiles().empty()) {
        const KeptFile& kept = session_.keptFiles().front();
        // Copied before any dialog opens: a tick during the dialog may add to the list, and the
        // reference `kept` need not survive that.
        const std::string name = kept.name;
        const std::string samples = std::to_string(kept.samples) + (kept.samples == 1 ? " sample" : " samples");
        FileSelectSettings settings;
        // The list of fallback directories must not be empty, since front() is taken unchecked.
        settings.directory = files_.fallbackDirectories().front();
        settings.pattern = "*.csv";
        settings.title = "Save the " + samples + " of " + name + " (the data folder could not take them)";
        settings.fileName = name;
        std::string path;
        const int chosen = ui_.chooseSaveFile(settings, path);
        if (chosen < 0) break;  // no dialog: they stay, in the journal too
        if (chosen > 0) {
            // Index 0 is the front file the dialog asked about; askingForKeptFiles_ keeps a nested
            // call from dealing with it in the meantime. If the write fails the problem is shown,
            // and the next round offers the dialog again.
            const SaveOutcome outcome = session_.writeKeptFileAs(0, path);
            if (outcome.result != SaveResult::Written)
                ui_.showMessage(kFileErrorTitle, outcome.problem + "\nChoose another place to save the samples.");
            continue;
        }
        // Reached when the save dialog was cancelled. Samples are dropped here on an explicit
        // "Discard" alone: closing the question counts as "Save..." and leads back to the save
        // dialog.
        const std::string question = "The " + samples + " of " + name +
                                     " are not saved anywhere yet. Discard them, or choose where to save them?";
        if (ui_.ask(kDiscardTitle, question, "Discard", "Save...")) session_.discardKeptFile(0);
    }
    askingForKeptFiles_ = false;
}

void WindowPresenter::pressControl(int control) {
    float number = 0.0f;
    int box = 0;
    switch (control) {
    case SW_POWER: session_.pressKey(MeterKey::Power); break;
    case SW_HOLD: session_.pressKey(MeterKey::Hold); break;
    case SW_MODE: session_.pressKey(MeterKey::Mode); break;
    case SW_ZERO: session_.pressKey(MeterKey::Zero); break;
    case SW_TRIGGER: session_.toggleTrigger(); break;
    case SW_RECORD:
        // One key for both directions: it starts a run when none is going and otherwise stops it.
        // A press while stopLocked_ holds is dropped, not kept for later.
        if (!session_.recording()) session_.startRun();
        else if (!stopLocked_) session_.stopRun();
        break;
    case SW_OPEN_DATA:
        // Flushed now because the file dialog opens before controlEvent gets to its own flush.
        showChanges();
        if (viewer_) open_in_viewer(ui_, files_, *viewer_);
        else open_in_spreadsheet(ui_, files_, launcher_);
        break;
    case NUM_RECORD_CYCLE:
    case NUM_MIN:
    case NUM_MAX:
        // The field holds what the user entered until it shows what the session keeps.
        view_.forgetValue(control);
        ui_.getValue(control, number);
        if (control == NUM_RECORD_CYCLE) session_.setRecordCycle(number);
        else if (control == NUM_MIN) session_.enterMinimum(number);
        else session_.enterMaximum(number);
        break;
    case CHECK_TRIG_ONLY:
    case CHECK_JUDGMENT:
        view_.forgetValue(control);
        ui_.getValue(control, box);
        if (control == CHECK_TRIG_ONLY) session_.setTriggerOnly(box != 0);
        else session_.setJudgmentOn(box != 0);
        break;
    case OPTION_POLARITY:
    case OPTION_MAGNITUDE:
        // Both boxes are forgotten, whichever was pressed, because they show one choice:
        // judgmentChanged sets them as a pair, 1 and 0 or 0 and 1.
        view_.forgetValue(OPTION_POLARITY);
        view_.forgetValue(OPTION_MAGNITUDE);
        if (control == OPTION_POLARITY) session_.judgeSignedValues();
        else session_.judgeMagnitudes();
        break;
    default: break;
    }
}

int WindowPresenter::windowEvent(int event, int eventData1, int) {
    switch (event) {
    case EVENT_RIGHT_CLICK: session_.capture(); break;
    case EVENT_KEYPRESS:
        // The trigger key captures just as a right click does; other keys reach the session in no
        // way from here.
        if (eventData1 == kTriggerKeyCode) session_.capture();
        break;
    // close() has already flushed the view and asked about kept files, so the steps after the
    // switch are skipped.
    case EVENT_CLOSE: return close(), 0;
    default: break;
    }
    showChanges();
    askWhereToSaveKeptFiles();
    return 0;
}

// These setters change view_ and not the window, so several calls on one control before a flush
// leave just the last value to show. The text is copied, which lets callers pass temporaries such
// as the result of std::to_string.
void WindowPresenter::setText(int control, std::string_view text) { view_[control].text = std::string(text); }
void WindowPresenter::setColour(int control, int colour) { view_[control].textColor = colour; }
void WindowPresenter::setImage(int control, const char* image) { view_[control].image = image; }
void WindowPresenter::setDimmed(int control, bool dimmed) { view_[control].dimmed = dimmed; }

void WindowPresenter::dimFunctionControls(bool dimmed) {
    for (int control : kFunctionControls) setDimmed(control, dimmed);
}

void WindowPresenter::greyReadingPolarity() {
    setColour(INDICATOR_READING_N, kGrey);
    setColour(INDICATOR_READING_S, kGrey);
}

// Greys both lamps before lighting one, so the earlier pole cannot stay lit; a pole that is
// neither N nor S leaves both grey.
void WindowPresenter::showPole(int north, int south, Pole pole) {
    setColour(north, kGrey);
    setColour(south, kGrey);
    if (pole == Pole::N) setColour(north, kBlue);
    if (pole == Pole::S) setColour(south, kRed);
}

void WindowPresenter::meterStatusChanged(const MeterStatusChanged& changed) {
    // A status report of whatever kind ends the away state. The controls dimmed for it are given
    // back before the change itself is applied, so that the change has the last word on them.
    if (meterAway_) {
        meterAway_ = false;
        showDisconnected(false);
    }
    switch (changed.change) {
    case MeterChange::SwitchedOn: setImage(SW_POWER, img::kPowerOn); break;
    case MeterChange::SwitchedOff:
        setImage(SW_POWER, img::kPowerOff);
        // The unlit image is set outright, since the blinking may have stopped on the lit one.
        setImage(SW_TRIGGER, img::kTrigger);
        dimFunctionControls(true);
        for (int control : kIndicatorTexts) setColour(control, kGrey);
        // The File Name box keeps the file the run just wrote.
        for (int control : {DISPLAY_READING, DISPLAY_CAPTURE, DISPLAY_DATA_COUNT}) setText(control, kClearedText);
        setColour(TITLE_RECORD, kWhite);
        break;
    case MeterChange::ReportedOff:
        // A meter already off at start-up is dimmed once, here.
        if (changed.firstOffReport) dimFunctionControls(true);
        break;
    case MeterChange::Loading:
        setColour(INDICATOR_LOADING, kOrange);
        setText(DISPLAY_READING, kNoValueText);
        break;
    case MeterChange::Ready:
        setColour(INDICATOR_LOADING, kGrey);
        dimFunctionControls(false);
        // Comes after the general undimming, which must not free the cycle field in a trigger-only
        // setting. A run still going then dims it again below.
        setDimmed(NUM_RECORD_CYCLE, session_.runSettings().triggerOnly);
        // A meter back after a lost link finds its run still going.
        if (session_.recording())
            for (int control : kDimmedAtStart) setDimmed(control, true);
        break;
    case MeterChange::FlagsApplied: showFlags(changed.meter); break;
    }
}

void WindowPresenter::showFlags(const MeterStatus& meter) {
    setColour(meter.hold ? INDICATOR_REAL : INDICATOR_HOLD, kGrey);
    setColour(meter.hold ? INDICATOR_HOLD : INDICATOR_REAL, kGreen);
    // The AC lamp and the control mode of the two judgment options are touched on a change of mode
    // alone, while the DC lamps are set again on every report.
    const bool modeChanged = meter.mode != modeShown_;
    const bool ac = is_ac_mode(meter.mode);
    setColour(INDICATOR_DC, kGrey);
    setColour(INDICATOR_DC10, kGrey);
    if (modeChanged) setColour(INDICATOR_AC, kGrey);
    setText(SYMBOL_AC_DC, ac ? kAcSymbol : kDcSymbol);
    // The greys set above are overwritten in view_ before any flush. In MODE_DC_X1, for example,
    // INDICATOR_DC goes grey and then light blue without the grey being shown.
    if (meter.mode == MODE_DC_X1) setColour(INDICATOR_DC, kLightBlue);
    if (meter.mode == MODE_DC_X10) setColour(INDICATOR_DC10, kLightBlue);
    if (modeChanged) {
        if (ac) setColour(INDICATOR_AC, kLightBlue);
        // Judgment by polarity means nothing for AC magnitudes.
        const int boxMode = ac ? CONTROL_INDICATOR : CONTROL_OPERABLE;
        view_[OPTION_POLARITY].controlMode = boxMode;
        view_[OPTION_MAGNITUDE].controlMode = boxMode;
    }
    modeShown_ = meter.mode;
}

void WindowPresenter::readingShown(const ReadingShown& shown) {
    // The first reading without an error lets REC stop the run, even before the five ticks are
    // over.
    if (shown.errorCode == 0) stopLocked_ = false;
    greyReadingPolarity();
    if (shown.errorCode != 0) {
        setText(DISPLAY_READING, error_text(shown.errorCode));
        return;
    }
    showPole(INDICATOR_READING_N, INDICATOR_READING_S, shown.pole);
    // An over-range reading is always written. Another one is written if valueShown is set;
    // otherwise the old text stays, although the pole lamps already follow the new reading.
    if (shown.reading.overRange || shown.valueShown) setText(DISPLAY_READING, shown_text(shown.reading));
}

void WindowPresenter::keySent(MeterKey key) {
    if (key == MeterKey::Mode) {
        // Blank until the new mode's readings come.
        setText(DISPLAY_READING, kClearedText);
        greyReadingPolarity();
    } else if (key == MeterKey::Zero) {
        // ZERO also clears the last capture and its verdict.
        setColour(INDICATOR_CAPTURE_N, kGrey);
        setColour(INDICATOR_CAPTURE_S, kGrey);
        setText(DISPLAY_CAPTURE, kNoValueText);
        setColour(INDICATOR_OK, kGrey);
        setColour(INDICATOR_NG, kGrey);
    }
}

// Arming needs nothing here: halfSecondPassed starts the blinking and showChanges picks the title.
// Disarming has to put the unlit image back, as the blinking may stop on the lit one.
void WindowPresenter::triggerChanged(bool armed) {
    if (!armed) setImage(SW_TRIGGER, img::kTrigger);
}

void WindowPresenter::captureJudged(const ResultRecord& record) {
    showPole(INDICATOR_CAPTURE_N, INDICATOR_CAPTURE_S, pole_of(record.reading));
    const bool over = record.reading.overRange;
    setText(DISPLAY_CAPTURE, shown_text(record.reading));
    // Over range the verdict is cleared even without judgment; a capture without
    // judgment leaves the last verdict as it was.
    if (record.verdict == Verdict::None && !over) return;
    // An over-range capture without a verdict gets here too; it matches neither Ok nor Ng, so both
    // lamps turn grey.
    setColour(INDICATOR_OK, record.verdict == Verdict::Ok ? kBlue : kGrey);
    setColour(INDICATOR_NG, record.verdict == Verdict::Ng ? kRed : kGrey);
}

void WindowPresenter::judgmentChanged(const Judgment& judgment) {
    // Every check of the limits shows the alarm as it now stands; switching
    // judgment on or off checks nothing.
    Judgment beforeSwitch = judgment;
    // Takes over the old switch position, so that the comparison sees the other members alone. If
    // `on` went from false to true and the limits are the same, beforeSwitch equals judgmentShown_
    // and the alarm picture is left alone. If a limit changed as well, they differ and the picture
    // is set. The first call always sets it, since judgmentSeen_ is still false.
    beforeSwitch.on = judgmentShown_.on;
    const bool onlySwitched = judgmentSeen_ && judgment.on != judgmentShown_.on && beforeSwitch == judgmentShown_;
    judgmentShown_ = judgment;
    judgmentSeen_ = true;
    for (int control : {NUM_MIN, NUM_MAX}) view_[control].range = judgment.range;
    view_[NUM_MIN].value = static_cast<double>(judgment.minimum);
    view_[NUM_MAX].value = static_cast<double>(judgment.maximum);
    view_[OPTION_POLARITY].box = judgment.byPolarity ? 1 : 0;
    view_[OPTION_MAGNITUDE].box = judgment.byPolarity ? 0 : 1;
    view_[CHECK_JUDGMENT].box = judgment.on ? 1 : 0;
    if (!onlySwitched) setImage(PICTURE_LIMITS_ALARM, judgment.crossed ? img::kLimitsCrossed : img::kLimitsInOrder);
}

// The dimming is touched when the kind of run changes and not on every event: a new cycle time
// arriving during a timed run would otherwise free the field that runStarted dimmed.
void WindowPresenter::runSettingsChanged(const RunSettings& settings) {
    view_[NUM_RECORD_CYCLE].value = static_cast<double>(settings.cycleSeconds);
    view_[CHECK_TRIG_ONLY].box = settings.triggerOnly ? 1 : 0;
    // The cycle field follows the kind of run.
    if (settings.triggerOnly != triggerOnlyShown_) setDimmed(NUM_RECORD_CYCLE, settings.triggerOnly);
    triggerOnlyShown_ = settings.triggerOnly;
}

void WindowPresenter::runStarted(const RunSettings&) {
    // Set anew for each run, together with the count that tick() measures the lock by.
    stopLocked_ = true;
    ticksSinceStart_ = 0;
    for (int control : kDimmedAtStart) setDimmed(control, true);
    setImage(SW_RECORD, img::kRecordRunning);
    setText(CAPTION_RECORD_ACTION, "STOP");
    setColour(TITLE_RECORD, kRed);
    // SW_RECORD stays operable during a run, whereas the control that had the focus may be among
    // those just dimmed.
    view_.setFocus(SW_RECORD);
}

void WindowPresenter::fileStarted(const ResultRecord& file) {
    setText(DISPLAY_FILE_NAME, file.dataFile);
    // runEnded reads this count, so it has to start from zero with each file and not with each
    // run.
    samplesInFile_ = 0;
    setText(DISPLAY_DATA_COUNT, "0");
}

void WindowPresenter::sampleStored(const ResultRecord& record) {
    // The record's index serves as the count of samples in the file.
    samplesInFile_ = record.index;
    setText(DISPLAY_DATA_COUNT, std::to_string(record.index));
}

// The box names a file only once it is written.
void WindowPresenter::fileWritten(const FileWritten& written) { setText(DISPLAY_FILE_NAME, written.record.dataFile); }
// Opens no dialog itself, because it may be called in the middle of a tick. The flag makes
// controlEvent, windowEvent or close ask once the session call is done.
void WindowPresenter::fileFailed(const FileFailed&) {
    setText(DISPLAY_FILE_NAME, kClearedText);
    keptFilesToAsk_ = true;
}

// Undoes runStarted, with two exceptions. The cycle field stays dimmed in a trigger-only setting,
// where it has no use, and CHECK_TRIG_ONLY stays dimmed when the run ended because the session
// closed. A last file with no samples has its name blanked.
void WindowPresenter::runEnded(RunEnd why) {
    if (samplesInFile_ == 0) setText(DISPLAY_FILE_NAME, kNoFileText);
    for (int control : kUndimmedAtEnd) setDimmed(control, false);
    setText(CAPTION_RECORD_ACTION, "START");
    setImage(SW_RECORD, img::kRecordIdle);
    setColour(TITLE_RECORD, kWhite);
    if (!session_.runSettings().triggerOnly) setDimmed(NUM_RECORD_CYCLE, false);
    if (why != RunEnd::Closed) setDimmed(CHECK_TRIG_ONLY, false);
}

// Told once; the window stays and looks for the meter.
void WindowPresenter::linkLost(std::string_view reason) {
    // Restarted even for a loss already told, so the next try of the port comes a full ten ticks
    // later.
    ticksSinceLoss_ = 0;
    if (meterAway_) return;
    meterAway_ = true;
    showDisconnected(true);
    std::string text = std::string(kConnectErrorText) + "\nThe link to the meter was lost: " + std::string(reason) + ".";
    if (session_.recording())
        text += "\nThe samples so far are saved. The recording goes on in a new file when the meter is back; REC "
                "ends it.";
    text += finder_ ? "\nThe port is tried again every second." : "";
    // The dimmed controls and the new title are put on screen before the notice appears over them.
    showChanges();
    ui_.showNotice(kConnectErrorTitle, text);
}

// The other keys come back with the meter's first report, as at the start.
void WindowPresenter::showDisconnected(bool disconnected) {
    setDimmed(SW_POWER, disconnected);
    setDimmed(DISPLAY_READING, disconnected);
    if (!disconnected) return;
    for (int control : kMeterKeys) setDimmed(control, true);
    greyReadingPolarity();
}

// The view is flushed first, so that the window behind the message shows the state it speaks of.
// programGoesOn chooses the kind that holds nothing up; showMessage may wait for the user, and
// ticks arriving during a tick are then dropped by controlEvent.
void WindowPresenter::notice(const Notice& notice) {
    showChanges();
    if (notice.programGoesOn) ui_.showNotice(notice.title, notice.text);
    else ui_.showMessage(notice.title, notice.text);
}

// Moves each active blink on by one step, so two calls make a full blink. An item whose condition
// has ended is no longer touched here; its resting look comes from the handler of that change:
// runEnded for the title, triggerChanged for the trigger key and judgmentChanged for the alarm.
void WindowPresenter::halfSecondPassed() {
    const MeterStatus& meter = session_.meter();
    if (meter.poweredOn && meter.loading)
        setText(DISPLAY_READING, flip(loadingBlank_) ? kLoadingBlank : kNoValueText);
    if (session_.recording()) setColour(TITLE_RECORD, flip(recordLit_) ? kRed : kWhite);
    if (session_.triggerArmed()) setImage(SW_TRIGGER, flip(triggerLit_) ? img::kTriggerLit : img::kTrigger);
    if (session_.judgment().crossed)
        setImage(PICTURE_LIMITS_ALARM, flip(alarmLit_) ? img::kLimitsCrossed : img::kLimitsInOrder);
}

// Gathers what the observer methods wrote during one tick into a single flush.
void WindowPresenter::tickEnded() { showChanges(); }

}  // namespace vx
