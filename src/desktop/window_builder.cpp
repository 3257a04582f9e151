#include "desktop/window_builder.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "desktop/box_label.h"
#include "desktop/numeric_field.h"
#include "desktop/panel_frame.h"
#include "desktop/picture_button.h"

namespace vx {
namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
constexpr int kDefaultSize = 12;

// The sizes are those of a 72-dpi layout: as pixels they keep the texts in
// the fixed pixel places of the window whatever the screen's resolution.
QFont font_of(int size) {
    QFont font(kFontFamily);
    font.setPixelSize(size > 0 ? size : kDefaultSize);
    return font;
}

void paint_foreground(QWidget& widget, int rgb) {
    QPalette palette = widget.palette();
    const QColor color = QColor::fromRgb(static_cast<QRgb>(rgb));
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget.setPalette(palette);
}

QLabel* dress_label(QLabel* label, int pointSize, int color) {
    label->setFont(font_of(pointSize));
    if (color != kNoColor) paint_foreground(*label, color);
    return label;
}

QLabel* place_label(QLabel* label, int top, int left, int pointSize, int color) {
    dress_label(label, pointSize, color)->adjustSize();
    label->move(left, top);
    return label;
}

QWidget* make_text(QWidget& window, const ControlDef& d) {
    auto* label = new QLabel(d.text, &window);
    // A text of fixed size is not measured: the font of an empty one is not
    // even loaded before it shows a text.
    if (d.width > 0) dress_label(label, d.pointSize, d.textColor)->setGeometry(d.left, d.top, d.width, d.height);
    else place_label(label, d.top, d.left, d.pointSize, d.textColor);
    if (d.kind == Kind::Title) label->setAlignment(Qt::AlignCenter);
    // Captions let clicks through to the button under them.
    if (d.kind == Kind::Caption) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* make_decoration(QWidget& window, const ControlDef& d) {
    auto* frame = new PanelFrame(&window, QColor::fromRgb(static_cast<QRgb>(d.fillColor)));
    frame->setGeometry(d.left, d.top, d.width, d.height);
    return frame;
}

QWidget* make_picture(QWidget& window, const ControlDef& d) {
    auto* picture = new QLabel(&window);
    picture->setScaledContents(true);
    picture->setGeometry(d.left, d.top, d.width, d.height);
    return picture;
}

QWidget* make_button(QWidget& window, const ControlDef& d, const CommitFn& commit) {
    auto* button = new PictureButton(&window);
    button->setGeometry(d.left, d.top, d.width, d.height);
    QObject::connect(button, &QPushButton::clicked, button, [commit, id = d.id] { commit(id); });
    return button;
}

QWidget* make_box(QWidget& window, const ControlDef& d, const CommitFn& commit) {
    QAbstractButton* box = nullptr;
    if (d.kind == Kind::OptionBox) {
        auto* option = new QRadioButton(&window);
        // One of a pair the program keeps exclusive: a click always checks.
        option->setAutoExclusive(false);
        QObject::connect(option, &QRadioButton::clicked, option, [option] { option->setChecked(true); });
        box = option;
    } else {
        box = new QCheckBox(&window);
    }
    box->setChecked(d.boxValue != 0);
    box->adjustSize();
    box->move(d.left, d.top);
    QObject::connect(box, &QAbstractButton::clicked, box, [commit, id = d.id] { commit(id); });
    return box;
}

QWidget* make_numeric(QWidget& window, const ControlDef& d, const CommitFn& commit) {
    const auto& n = d.numeric;
    auto* field = new NumericField(&window, n.minimum, n.maximum, n.increment, n.digits);
    field->setValue(n.initial);
    field->setGeometry(d.left, d.top, d.width, d.height);
    field->onCommit = [commit, id = d.id] { commit(id); };
    return field;
}

QWidget* make_widget(QWidget& window, const ControlDef& d, const CommitFn& commit) {
    switch (d.kind) {
    case Kind::Timer: return nullptr;
    case Kind::PictureButton: return make_button(window, d, commit);
    case Kind::NumericField: return make_numeric(window, d, commit);
    case Kind::CheckBox:
    case Kind::OptionBox: return make_box(window, d, commit);
    case Kind::Picture: return make_picture(window, d);
    case Kind::Decoration: return make_decoration(window, d);
    default: return make_text(window, d);
    }
}

bool is_box(const ControlDef& d) { return d.kind == Kind::CheckBox || d.kind == Kind::OptionBox; }

bool has_own_label(const ControlDef& d) { return (d.kind == Kind::NumericField || is_box(d)) && *d.text; }

// The separate label of a box or field; a box's label clicks its box.
QLabel* make_own_label(QWidget& window, const ControlDef& d, QWidget& widget) {
    QLabel* label = is_box(d) ? new BoxLabel(d.text, &window, static_cast<QAbstractButton&>(widget))
                              : new QLabel(d.text, &window);
    return place_label(label, d.labelTop, d.labelLeft, 0, d.textColor);
}

void stack(std::map<int, QtControl>& controls) {
    std::vector<QWidget*> decorations;
    for (auto& [id, c] : controls) {
        if (c.def->kind == Kind::Decoration) decorations.push_back(c.widget);
        if (c.def->kind == Kind::Caption) c.widget->raise();
    }
    // The larger boxes under the smaller ones they hold.
    std::sort(decorations.begin(), decorations.end(), [](QWidget* a, QWidget* b) {
        return a->width() * a->height() < b->width() * b->height();
    });
    for (QWidget* frame : decorations) frame->lower();
}

bool same_colour(const QWidget& a, const QWidget& b, QPalette::ColorRole role) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (a.palette().color(group, a.backgroundRole()) != b.palette().color(group, role)) return false;
    return true;
}

// A text of fixed size that lies within the plain inside of a box of its own
// background colour fills its background itself: its changes repaint the text
// alone, not the box and its frame under it, and show the same pixels.
void fill_texts_on_plain_boxes(std::map<int, QtControl>& controls) {
    for (auto& [id, c] : controls) {
        auto* label = qobject_cast<QLabel*>(c.widget);
        if (!label || c.label || c.def->width == 0 || c.def->kind == Kind::Picture) continue;
        const QObjectList& stacked = label->parentWidget()->children();
        // The first widget under the text decides what shows through it.
        for (auto below = stacked.indexOf(label) - 1; below >= 0; --below) {
            auto* widget = qobject_cast<QWidget*>(stacked[below]);
            if (!widget || !widget->geometry().intersects(label->geometry())) continue;
            auto* box = dynamic_cast<PanelFrame*>(widget);
            const bool plainBox = box && box->contentsRect().translated(box->pos()).contains(label->geometry()) &&
                                  same_colour(*label, *box, box->backgroundRole());
            if (plainBox) label->setAutoFillBackground(true);
            break;
        }
    }
}

// A right-aligned text stays in its box, clear of what stands beside it: a
// text too wide for the box at the table's size is drawn smaller. Every change
// of the reading comes here: the geometry is set only when it moves (setting
// it makes the next repaint work out again which widgets cover others), and
// the font is measured from one kept at the table's size.
void fit_into_home(const QtControl& control, QLabel& label) {
    if (label.geometry() != control.home) label.setGeometry(control.home);
    const int room = label.contentsRect().width();
    QFont font = control.homeFont;
    while (font.pixelSize() > 1 && QFontMetrics(font).horizontalAdvance(label.text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    label.setFont(font);
}

}  // namespace

std::map<int, QtControl> build_controls(QWidget& window, const CommitFn& commit) {
    std::map<int, QtControl> controls;
    for (const auto& d : window_table()) {
        QtControl c;
        c.def = &d;
        c.textColor = d.textColor;
        c.widget = make_widget(window, d, commit);
        if (has_own_label(d)) c.label = make_own_label(window, d, *c.widget);
        for (QWidget* part : {c.widget, static_cast<QWidget*>(c.label)})
            if (part) part->setToolTip(QString::fromUtf8(d.toolTip));
        if (c.widget) {
            c.home = c.widget->geometry();
            c.widget->setEnabled(!d.dimmedAtLoad);
        }
        controls[d.id] = c;
        if (d.rightAligned) set_right_aligned(controls[d.id]);
    }
    stack(controls);
    fill_texts_on_plain_boxes(controls);
    return controls;
}

namespace {

// Auto-sized texts fit their text, right-aligned ones stay in their box.
void fit_text(QtControl& control, QLabel& label) {
    if (label.alignment() & Qt::AlignRight) fit_into_home(control, label);
    else if (control.def->width == 0) label.adjustSize();
}

}  // namespace

void set_text(QtControl& control, const QString& text) {
    auto* label = qobject_cast<QLabel*>(control.widget);
    // The tick sets the same texts again and again: only a change repaints.
    if (!label || label->text() == text) return;
    label->setText(text);
    fit_text(control, *label);
}

void set_text_color(QtControl& control, int rgb) {
    if (control.textColor == rgb) return;
    control.textColor = rgb;
    if (control.label) return paint_foreground(*control.label, rgb);
    if (auto* field = dynamic_cast<NumericField*>(control.widget)) return field->setTextColor(rgb);
    if (control.widget) paint_foreground(*control.widget, rgb);
}

void set_right_aligned(QtControl& control) {
    if (auto* label = qobject_cast<QLabel*>(control.widget)) {
        control.homeFont = font_of(control.def->pointSize);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fit_text(control, *label);
    }
}

}  // namespace vx
