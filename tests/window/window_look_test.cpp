// The real window under the offscreen platform: its look at start-up and
// the events its widgets deliver.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <memory>

#include "desktop/numeric_field.h"
#include "desktop/qt_ui.h"
#include "tests/support/window_rig.h"
#include "window/control_groups.h"

namespace vx {
namespace {

struct Seen {
    int control;  // 0 for the window's own events
    int event;
    int data1;
    bool operator==(const Seen&) const = default;
};

// Notes every event; the window's own events go on to the session. Control
// events belong to other parts and stay out of this test.
class RecordingEvents : public UiEvents {
public:
    explicit RecordingEvents(UiEvents& panel) : panel_(panel) {}
    int controlEvent(int control, int event, int data1, int) override {
        seen.push_back({control, event, data1});
        return 0;
    }
    int windowEvent(int event, int data1, int data2) override {
        seen.push_back({0, event, data1});
        return panel_.windowEvent(event, data1, data2);
    }
    int count(const Seen& s) const { return static_cast<int>(std::count(seen.begin(), seen.end(), s)); }
    std::vector<Seen> seen;

private:
    UiEvents& panel_;
};

struct Rig : test::WindowRig {
    RecordingEvents recorder{presenter};

    Rig() { ui.setEventHandler(&recorder); }
    QPoint centre(int id) { return widget(id).geometry().center(); }
    // A click where the user would make it: the window finds the widget under it.
    void click(Qt::MouseButton button, QPoint at) { QTest::mouseClick(window().windowHandle(), button, {}, at); }
    // A key as the user presses it: it goes to the widget with the focus.
    void press(Qt::Key key) { QTest::keyClick(window().windowHandle(), key); }
    QAbstractButton& box(int id) { return static_cast<QAbstractButton&>(widget(id)); }
    // The control whose widget, or whose field's editor, has the focus; 0 for none.
    int focusedControl() {
        QWidget* focus = QApplication::focusWidget();
        for (int id : tab_order())
            if (focus && (&widget(id) == focus || widget(id).focusProxy() == focus)) return id;
        return 0;
    }
    // The tooltip that shows when the mouse rests at `at`.
    QString toolTipAt(QPoint at) {
        QWidget* under = window().childAt(at);
        if (!under) return {};
        QHelpEvent rest(QEvent::ToolTip, under->mapFrom(&window(), at), window().mapToGlobal(at));
        QApplication::sendEvent(under, &rest);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // The controls Tab reaches, one press each.
    QList<int> tabWalk(int presses) {
        QList<int> reached;
        for (int i = 0; i < presses; ++i, reached << focusedControl()) press(Qt::Key_Tab);
        return reached;
    }
};

QColor text_color(QWidget& w) { return w.palette().color(QPalette::WindowText); }
QString text_of(QWidget& w) { return static_cast<QLabel&>(w).text(); }
NumericField& field(Rig& rig, int id) { return dynamic_cast<NumericField&>(rig.widget(id)); }

}  // namespace

class WindowLookTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Rig> rig;

private slots:
    void init() {
        rig = std::make_unique<Rig>();
        QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    }
    void cleanup() { rig.reset(); }

    void windowHasItsTitleAndClientArea() {
        QCOMPARE(rig->window().windowTitle(), QString("VX-350lab"));
        QCOMPARE(rig->window().size(), QSize(512, 384));
        QCOMPARE(rig->window().palette().color(QPalette::Window), QColor(0xECE9D8));
    }

    void windowHasTheProgramsIconInItsSizes() {
        const QList<QSize> sizes = rig->window().windowIcon().availableSizes();
        for (int side : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }

    void controlsAndTheirLabelsCarryTheTablesTooltips() {
        for (const auto& d : window_table()) {
            for (QWidget* part : {rig->ui.widget(d.id), rig->ui.label(d.id)})
                if (part) QCOMPARE(part->toolTip(), QString::fromUtf8(d.toolTip));
        }
    }

    void restingTheMouseShowsWhatIsUnderIt_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QPoint>("at");
        // A few pixels into the text or field where the table puts it.
        const auto into = [](int id) { return QPoint(find_control(id)->left + 5, find_control(id)->top + 5); };
        const ControlDef& judg = *find_control(CHECK_JUDGMENT);
        QTest::newRow("TRIGGER's caption") << int{SW_TRIGGER} << into(CAPTION_TRIGGER);
        QTest::newRow("the Judg. label") << int{CHECK_JUDGMENT} << QPoint(judg.labelLeft + 5, judg.labelTop + 5);
        QTest::newRow("the lower limit's digits") << int{NUM_MIN} << into(NUM_MIN) + QPoint(30, 5);
        QTest::newRow("the dCount label") << int{LABEL_DATA_COUNT} << into(LABEL_DATA_COUNT);
    }
    void restingTheMouseShowsWhatIsUnderIt() {
        QFETCH(int, control);
        QFETCH(QPoint, at);
        QCOMPARE(rig->toolTipAt(at), QString::fromUtf8(find_control(control)->toolTip));
    }

    void functionButtonsAreDimmedWhileFieldsAndBoxesCanBeOperated() {
        for (int id : {SW_HOLD, SW_MODE, SW_ZERO, SW_TRIGGER, SW_RECORD, SW_OPEN_DATA}) {
            QVERIFY2(!rig->widget(id).isEnabled(), find_control(id)->constant);
            int dimmed = 0;
            rig->ui.getAttribute(id, ATTR_DIMMED, dimmed);
            QCOMPARE(dimmed, 1);
        }
        QVERIFY(rig->widget(SW_POWER).isEnabled());
        for (int id : {NUM_RECORD_CYCLE, NUM_MIN, NUM_MAX, CHECK_TRIG_ONLY, CHECK_JUDGMENT, OPTION_POLARITY, OPTION_MAGNITUDE}) {
            QVERIFY2(rig->widget(id).isEnabled(), find_control(id)->constant);
            int mode = -1;
            rig->ui.getAttribute(id, ATTR_CONTROL_MODE, mode);
            QCOMPARE(mode, CONTROL_OPERABLE);
        }
    }

    void displaysAreBlankAndIndicatorsGrey() {
        QCOMPARE(text_of(rig->widget(DISPLAY_READING)), QString(" "));
        QCOMPARE(text_of(rig->widget(DISPLAY_CAPTURE)), QString(" "));
        QVERIFY(static_cast<QLabel&>(rig->widget(DISPLAY_READING)).alignment() & Qt::AlignRight);
        for (int id : kIndicatorTexts) {
            const bool mode = id == INDICATOR_DC || id == INDICATOR_DC10 || id == INDICATOR_AC;
            QCOMPARE(text_color(rig->widget(id)), QColor(mode ? 0xC0C0C0 : 0xB0B0B0));
        }
        QCOMPARE(text_color(rig->widget(CAPTION_POWER)), QColor(0xCC6633));
    }

    void fieldsAndBoxesStartWithTheirValues() {
        QCOMPARE(field(*rig, NUM_RECORD_CYCLE).shownText(), QString("1.0"));
        QCOMPARE(field(*rig, NUM_MIN).shownText(), QString("0.0"));
        int value = -1;
        const std::pair<int, int> boxes[] = {{CHECK_JUDGMENT, 0}, {CHECK_TRIG_ONLY, 0}, {OPTION_POLARITY, 0}, {OPTION_MAGNITUDE, 1}};
        for (auto [id, expected] : boxes) {
            rig->ui.getValue(id, value);
            QCOMPARE(value, expected);
        }
    }

    void buttonsAndPicturesShowTheirImages() {
        for (int id : {SW_POWER, SW_HOLD, SW_ZERO, SW_TRIGGER, SW_RECORD, SW_OPEN_DATA, PICTURE_PROBE, PICTURE_BANNER})
            QVERIFY2(!rig->ui.imageFile(id).isEmpty(), find_control(id)->constant);
        QVERIFY(rig->ui.imageFile(SW_MODE).isEmpty());
        QVERIFY(rig->ui.imageFile(PICTURE_LIMITS_ALARM).endsWith("/limits-in-order.png"));
    }

    void controlsStandWhereTheLayoutPutsThem() {
        QCOMPARE(rig->widget(SW_POWER).geometry(), QRect(412, 3, 91, 37));
        QCOMPARE(rig->widget(NUM_MIN).geometry(), QRect(105, 343, 71, 24));
        QCOMPARE(rig->widget(PICTURE_BANNER).geometry(), QRect(241, 19, 156, 29));
        // Texts above the boxes drawn around them; captions let clicks through to their button.
        QCOMPARE(rig->window().childAt(rig->centre(INDICATOR_REAL)), &rig->widget(INDICATOR_REAL));
        QCOMPARE(rig->window().childAt(rig->centre(CAPTION_POWER)), &rig->widget(SW_POWER));
    }

    void rightClickAndTriggerKeyReachThePanel() {
        rig->click(Qt::RightButton, QPoint(300, 370));
        rig->click(Qt::RightButton, rig->centre(DISPLAY_READING));
        QCOMPARE(rig->recorder.count({0, EVENT_RIGHT_CLICK, 0}), 2);

        QTest::keyClick(&rig->window(), Qt::Key_F9);
        field(*rig, NUM_MIN).editor()->setFocus();
        QTest::keyClick(field(*rig, NUM_MIN).editor(), Qt::Key_F9);
        QCOMPARE(rig->recorder.count({0, EVENT_KEYPRESS, kTriggerKeyCode}), 2);

        QTest::keyClick(&rig->window(), Qt::Key_F8);
        QCOMPARE(rig->recorder.seen.back().event, static_cast<int>(EVENT_KEYPRESS));
        QVERIFY(rig->recorder.seen.back().data1 != kTriggerKeyCode);
    }

    void aDimmedButtonDeliversNothing() {
        QTest::mouseClick(&rig->widget(SW_HOLD), Qt::LeftButton);
        QCOMPARE(rig->recorder.count({SW_HOLD, EVENT_COMMIT, 0}), 0);
        rig->ui.setAttribute(SW_HOLD, ATTR_DIMMED, 0);
        QTest::mouseClick(&rig->widget(SW_HOLD), Qt::LeftButton);
        QCOMPARE(rig->recorder.count({SW_HOLD, EVENT_COMMIT, 0}), 1);
        // A click on a caption is a click on its button.
        rig->click(Qt::LeftButton, rig->centre(CAPTION_POWER));
        QCOMPARE(rig->recorder.count({SW_POWER, EVENT_COMMIT, 0}), 1);
    }

    void numericFieldKeepsItsValueApartFromTheDigitsShown() {
        rig->ui.setValue(NUM_MIN, 12.34);
        const std::pair<int, const char*> digits[] = {{1, "12.3"}, {0, "12"}, {2, "12.34"}};
        for (auto [n, shown] : digits) {
            rig->ui.setAttribute(NUM_MIN, ATTR_PRECISION, n);
            QCOMPARE(field(*rig, NUM_MIN).shownText(), QString(shown));
            QCOMPARE(field(*rig, NUM_MIN).editor()->text(), QString(shown));
            float value = 0;
            rig->ui.getValue(NUM_MIN, value);
            QCOMPARE(value, 12.34f);
        }
        // Narrowing the range brings an outside value to the nearest bound.
        rig->ui.setAttribute(NUM_MIN, ATTR_MAX_VALUE, 10.0);
        QCOMPARE(field(*rig, NUM_MIN).value(), 10.0f);
        rig->ui.setAttribute(NUM_MIN, ATTR_MIN_VALUE, 11.0);
        QCOMPARE(field(*rig, NUM_MIN).value(), 10.0f);  // min above max: left alone until the range is whole
        rig->ui.setAttribute(NUM_MIN, ATTR_MAX_VALUE, 20.0);
        QCOMPARE(field(*rig, NUM_MIN).value(), 11.0f);
    }

    void numericFieldCommitsOnEnterOnLeavingAfterAnEditAndOnAnArrowStep() {
        const Seen commit{NUM_MAX, EVENT_COMMIT, 0};
        QLineEdit* editor = field(*rig, NUM_MAX).editor();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "5.25");
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(rig->recorder.count(commit), 1);
        QCOMPARE(field(*rig, NUM_MAX).value(), 5.25f);

        rig->widget(SW_POWER).setFocus();  // leaving without an edit
        QCOMPARE(rig->recorder.count(commit), 1);

        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "-7");
        rig->widget(SW_POWER).setFocus();
        QCOMPARE(rig->recorder.count(commit), 2);
        QCOMPARE(field(*rig, NUM_MAX).value(), -7.0f);

        QTest::mouseClick(field(*rig, NUM_MAX).upArrow(), Qt::LeftButton);
        QCOMPARE(rig->recorder.count(commit), 3);
        QCOMPARE(field(*rig, NUM_MAX).value(), -6.0f);

        // Text that is no number is put back, not committed.
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, "-");
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(rig->recorder.count(commit), 3);
        QCOMPARE(editor->text(), QString("-6.0"));
    }

    void optionBoxesCheckOnClickAndIgnoreTheUserAsIndicators() {
        auto& ns = static_cast<QAbstractButton&>(rig->widget(OPTION_POLARITY));
        const Seen commit{OPTION_POLARITY, EVENT_COMMIT, 0};
        QTest::mouseClick(&ns, Qt::LeftButton);
        QTest::mouseClick(&ns, Qt::LeftButton);
        QVERIFY(ns.isChecked());
        QCOMPARE(rig->recorder.count(commit), 2);

        rig->ui.setValue(OPTION_POLARITY, 0);
        rig->ui.setAttribute(OPTION_POLARITY, ATTR_CONTROL_MODE, CONTROL_INDICATOR);
        rig->click(Qt::LeftButton, rig->centre(OPTION_POLARITY));
        QVERIFY(!ns.isChecked());
        QCOMPARE(rig->recorder.count(commit), 2);
        QVERIFY(ns.isEnabled());  // shown as it is, not dimmed

        auto& judge = static_cast<QAbstractButton&>(rig->widget(CHECK_JUDGMENT));
        QTest::mouseClick(&judge, Qt::LeftButton);
        QTest::mouseClick(&judge, Qt::LeftButton);
        QVERIFY(!judge.isChecked());
        QCOMPARE(rig->recorder.count({CHECK_JUDGMENT, EVENT_COMMIT, 0}), 2);
    }

    void tabVisitsTheControlsRowByRowTheLowerLimitBeforeTheUpper() {
        rig->receive(test::statusFrame(test::onFlags(MODE_DC_X1)));  // every control operable
        QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
        rig->widget(SW_POWER).setFocus();
        const QList<int> rows = {SW_HOLD, SW_MODE, SW_ZERO, SW_TRIGGER, SW_RECORD,
                                 NUM_RECORD_CYCLE, CHECK_TRIG_ONLY, SW_OPEN_DATA,
                                 CHECK_JUDGMENT, NUM_MIN, NUM_MAX, OPTION_POLARITY, OPTION_MAGNITUDE,
                                 SW_POWER};
        QCOMPARE(rig->tabWalk(rows.size()), rows);
        rig->press(Qt::Key_Backtab);
        QCOMPARE(rig->focusedControl(), int{OPTION_MAGNITUDE});

        // In AC the polarity boxes only show their state: Tab passes them by.
        rig->receive(test::statusFrame(test::onFlags(MODE_AC_X10)));
        rig->widget(NUM_MAX).setFocus();
        QCOMPARE(rig->tabWalk(1), QList<int>{SW_POWER});
    }

    void spaceLeavesABoxThatBecameAnIndicatorAsItIs_data() {
        QTest::addColumn<int>("focused");
        QTest::newRow("+(N),-(S)") << int{OPTION_POLARITY};
        QTest::newRow("None") << int{OPTION_MAGNITUDE};
    }
    void spaceLeavesABoxThatBecameAnIndicatorAsItIs() {
        QFETCH(int, focused);
        rig->receive(test::statusFrame(test::onFlags(MODE_DC_X1)));
        QVERIFY(QTest::qWaitForWindowActive(&rig->window()));
        rig->box(focused).setFocus();
        QVERIFY(rig->box(focused).hasFocus());

        rig->receive(test::statusFrame(test::onFlags(MODE_AC_X10)));  // the meter switched to AC
        rig->press(Qt::Key_Space);

        QVERIFY(!rig->box(OPTION_POLARITY).isChecked());
        QVERIFY(rig->box(OPTION_MAGNITUDE).isChecked());
        QVERIFY(!rig->box(focused).hasFocus());
        for (int id : {OPTION_POLARITY, OPTION_MAGNITUDE}) QCOMPARE(rig->recorder.count({id, EVENT_COMMIT, 0}), 0);
    }

    void aClickOnABoxsLabelIsAClickOnTheBox_data() {
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("clicked");
        for (int id : {CHECK_TRIG_ONLY, CHECK_JUDGMENT, OPTION_POLARITY, OPTION_MAGNITUDE})
            QTest::addRow("%s", find_control(id)->constant) << id << "operable" << true;
        QTest::newRow("indicator") << int{OPTION_POLARITY} << "indicator" << false;
        QTest::newRow("dimmed") << int{CHECK_JUDGMENT} << "dimmed" << false;
    }
    void aClickOnABoxsLabelIsAClickOnTheBox() {
        QFETCH(int, control);
        QFETCH(QString, state);
        QFETCH(bool, clicked);
        if (state == "indicator") rig->ui.setAttribute(control, ATTR_CONTROL_MODE, CONTROL_INDICATOR);
        if (state == "dimmed") rig->ui.setAttribute(control, ATTR_DIMMED, 1);
        QAbstractButton& box = rig->box(control);
        rig->ui.setValue(control, 0);

        rig->click(Qt::LeftButton, rig->ui.label(control)->geometry().center());

        QCOMPARE(box.isChecked(), clicked);
        QCOMPARE(rig->recorder.count({control, EVENT_COMMIT, 0}), clicked ? 1 : 0);
    }

    void timerTicksOnlyWhileEnabled() {
        rig->ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
        QTRY_VERIFY(rig->recorder.count({TICK_TIMER, EVENT_TIMER_TICK, 0}) >= 2);
        rig->ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 0);
        int enabled = -1;
        rig->ui.getAttribute(TICK_TIMER, ATTR_ENABLED, enabled);
        QCOMPARE(enabled, 0);
        QVERIFY(!rig->ui.timerActive());
    }

    void closingTheWindowRunsTheCloseSequenceAndEndsTheLoop() {
        rig->ui.setAttribute(TICK_TIMER, ATTR_ENABLED, 1);
        QTimer::singleShot(0, &rig->window(), [this] { rig->window().close(); });
        rig->ui.runEventLoop();
        QCOMPARE(rig->recorder.count({0, EVENT_CLOSE, 0}), 1);
        QVERIFY(!rig->ui.timerActive());
        const std::vector<std::string> portSteps = {"drain", "flushInput", "close"};
        QCOMPARE(rig->log.entries, portSteps);
        // Qt did not close the window by itself: it goes with discardWindow.
        QVERIFY(rig->window().isVisible());
        rig->ui.discardWindow();
        QCOMPARE(rig->ui.window(), nullptr);
    }
};

}  // namespace vx

QTEST_MAIN(vx::WindowLookTest)
#include "window_look_test.moc"
