#pragma once
// Builds the widgets of the main window from the window table.
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <map>

#include "window/ui.h"
#include "window/window_table.h"

class QLabel;
class QWidget;

namespace vx {

struct QtControl {
    const ControlDef* def = nullptr;
    QWidget* widget = nullptr;  // none for the timer
    QLabel* label = nullptr;    // the separate label of a box or field
    QRect home;                 // right-aligned texts stay in it
    QFont homeFont;             // right-aligned texts: the table's font, kept with its engine
    QString imageFile;          // the image file shown, once one was read
    int textColor = kNoColor;
    int mode = CONTROL_OPERABLE;
};

using CommitFn = std::function<void(int control)>;

// Every control of the table on `window`, stacked so that decorations lie
// under everything and captions over their buttons. `commit` receives the
// user's commits.
std::map<int, QtControl> build_controls(QWidget& window, const CommitFn& commit);

// A text's new content: auto-sized texts fit it, right-aligned ones keep their
// box and a smaller font when the text is too wide for it.
void set_text(QtControl& control, const QString& text);
void set_text_color(QtControl& control, int rgb);
void set_right_aligned(QtControl& control);

}  // namespace vx
